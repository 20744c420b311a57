// What both Key Pads share at run time: the one form, made from this build's design, and its
// life.
#include "pads/keypad/FrmkeyPad.h"

#include <algorithm>
#include <stdexcept>

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/graphics.h"
#include "pads/idle.h"
#include "pads/pad_life.h"
#include "pads/places.h"
#include "pads/switching.h"
#include "touch/dispatcher.h"

namespace tastra {

using namespace platform;

namespace {

const KeyPadBuild* installed = nullptr;

const KeyPadBuild& Build() {
  if (installed == nullptr) throw std::logic_error("the Key Pad was used before it was installed");
  return *installed;
}

// The Load unfolds the pad, builds its touch zones, readies its keys, places it and puts the
// ghost button over "Gh"; only the full Key Pad shows it from the start.
void InstallKeyPadLife(Form& keyPad) {
  keyPad.OnLoad = [&keyPad] {
    // Created at its designed size: a Key Pad closed while folded comes back unfolded,
    // and its keys must work again.
    padState.keyPadFolded = 0;
    Build().buildZones(keyPad);
    PrepareKeys(cmdKey(keyPad), true);
    ColourButtons(cmdEx(keyPad), 0, cmdEx(keyPad).Count() - 1);
    SetWindowAlpha(keyPad.hWnd(), padState.normalTrans);
    KeepOnTop(keyPad);
    PlaceKeyPad(keyPad, keyPad.Width(), keyPad.Height());
    // Over "Gh" from the start: left where new windows open, it would take the touches meant
    // for whatever lies there.
    PlaceGhostButton();
    if (!CompactKeyPad()) frmGhostButton().Show();
  };
  keyPad.OnUnload = [&keyPad] { ReleaseKeyPad(keyPad); };
  keyPad.OnMouseMove = [](int, int, float, float) { PlaceGhostButton(); };
  // Dragged by its caption, the pad would leave the ghost button over whatever lies there.
  keyPad.OnMoved = [&keyPad] {
    PlaceGhostButton();
    RememberPlace(keyPad);
  };
}

}  // namespace

void InstallKeyPad(const KeyPadBuild& build) { installed = &build; }

// Its touch labels (the full Key Pad's zones, the compact one's one label) and its control
// strip act the same in both.
Form& KeyPadForm() {
  static Form form(Build().design());
  static const bool wired =
      (InstallPadTouch(form, kKeyPad, WakeFromFade), InstallControlButtons(kKeyPad, KeyPadControl),
       InstallKeyPadLife(form), true);
  (void)wired;
  return form;
}

bool CompactKeyPad() { return Build().compact; }

// Placed centred and then moved left, it needs the shift on both sides.
double KeyPadRoomAcross() {
  return std::max(OuterWidth(Build().design()), keypad::kUnfoldedWidth) + 2 * Build().leftShift;
}
double KeyPadRoomDown() { return std::max(OuterHeight(Build().design()), keypad::kUnfoldedHeight); }

void PlaceKeyPad(Form& keyPad, float width, float height) { Build().place(keyPad, width, height); }

}  // namespace tastra
