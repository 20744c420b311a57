/*
 * Carries out steps that pads share when they load and unload, from colouring buttons to placing
 * the window. Nothing is kept here: colours come from padState, and placing a pad refreshes the
 * work area stored there. Legend colours set by ColourButtons or PrepareKeys are let go through
 * ReleaseButtons, which ReleaseKeyPad runs over both button arrays.
 */
#include "pads/pad_life.h"

#include <cctype>
#include <string>

#include "core/command_button_color.h"
#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/screen_module.h"
#include "runtime/winapi.h"

namespace tastra {

using namespace platform;

namespace {

std::string LowerCase(std::string text) {
  // Without the unsigned cast a negative char would be undefined behaviour in tolower.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void ColourButtons(ControlArray<CommandButton>& buttons, int from, int to) {
  // Both ends count; an empty array gives to = -1 and no pass.
  for (int i = from; i <= to; ++i) {
    buttons(i).SetBackColor(padState.keyBgdColor);
    SetButtonTextColor(buttons(i), padState.keyFgdColor);
  }
}

void PrepareKeys(ControlArray<CommandButton>& keys, bool lowerCaseTags) {
  for (int i = 0; i < keys.Count(); ++i) {
    CommandButton& key = keys(i);
    key.SetBackColor(padState.keyBgdColor);
    SetButtonTextColor(key, padState.keyFgdColor);
    key.SetVisible(true);
    key.SetEnabled(false);
    if (lowerCaseTags) key.SetTag(LowerCase(key.Caption()));
  }
}

void ReleaseButtons(ControlArray<CommandButton>& buttons, int from, int to) {
  for (int i = from; i <= to; ++i) ReleaseButtonTextColor(buttons(i));
}

void ReleaseKeyPad(Form& keyPad) {
  ReleaseButtons(cmdEx(keyPad), 0, cmdEx(keyPad).Count() - 1);
  ReleaseButtons(cmdKey(keyPad), 0, cmdKey(keyPad).Count() - 1);
  frmGhostButton().Unload();
}

void StretchTouchLabel(Form& form) {
  Label& label = lblPad(form)(0);
  label.SetTop(0);
  label.SetLeft(0);
  label.SetHeight(form.Height());
  label.SetWidth(form.Width());
}

void KeepOnTop(Form& form) {
  // The flags make the zeros ignored, and showing the pad on top takes no focus from the
  // application.
  SetWindowPos(form.hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void PlaceAtBottom(Form& form, double leftShift) {
  PlaceAtBottom(form, leftShift, form.Width(), form.Height());
}

void PlaceAtBottom(Form& form, double leftShift, float width, float height) {
  padState.workArea = GetWorkArea();
  const WorkArea& area = padState.workArea;
  // For an area from 0 to 15360, width 11625 and shift 200: 1867.5 - 200 = 1667.5.
  const double left = (static_cast<double>(area.right) + area.left - width) / 2 - leftShift;
  // The lower edge on the work area's lower edge, whatever lies above the work area.
  const double top = static_cast<double>(area.bottom) - height;
  form.SetLeft(static_cast<float>(left));
  form.SetTop(static_cast<float>(top));
}

}  // namespace tastra
