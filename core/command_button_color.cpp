// Legends in a colour of their own: the parent form's window procedure is replaced so
// that it draws the standard button and then writes the legend again in the button's
// colour.
#include "core/command_button_color.h"

#include "runtime/runtime.h"

namespace tastra {

using platform::ButtonRef;
using platform::CommandButton;
using platform::DRAWITEMSTRUCT;
using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::UINT;
using platform::WNDPROC;
using platform::WPARAM;

platform::Collection<platform::ButtonRef> LegendRegistry;

namespace {

constexpr const char* kColour = "VorlColor";
constexpr const char* kParent = "VorlhWndParent";
constexpr const char* kPreviousProc = "VorllpWndProc";
constexpr UINT kPressedWithFocus = platform::ODS_SELECTED | platform::ODS_FOCUS;

WNDPROC PreviousProc(HWND parent) {
  return reinterpret_cast<WNDPROC>(platform::GetPropA(parent, kPreviousProc));
}

void ForgetButtonProps(HWND button) {
  platform::RemovePropA(button, kColour);
  platform::RemovePropA(button, kParent);
}

// The key is LegendKey of the handle, so the handle can be read back from it even when
// the button itself no longer resolves.
HWND HandleOfKey(const std::string& key) {
  if (key.size() < 2 || key[0] != 'K') platform::Raise(platform::kErrTypeMismatch, "Type mismatch");
  return static_cast<HWND>(std::stoul(key.substr(1)));
}

}  // namespace

std::string LegendKey(HWND handle) {
  // Appended, not "K" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) on the operator+ form.
  std::string key = "K";
  key += std::to_string(handle);
  return key;
}

bool IsLegendRegistered(const std::string& key) { return LegendRegistry.Contains(key); }

bool SetButtonTextColor(CommandButton& button, platform::COLORREF colour) {
  const HWND hwnd = button.hWnd();
  const std::string key = LegendKey(hwnd);
  if (IsLegendRegistered(key)) {
    platform::SetPropA(hwnd, kColour, colour);
    button.Refresh();
    return true;
  }
  const HWND parent = platform::GetParent(hwnd);
  if (parent == 0) return false;
  LegendRegistry.Add(ButtonRef(button), key);
  platform::SetPropA(hwnd, kColour, colour);
  platform::SetPropA(hwnd, kParent, static_cast<platform::LONG_PTR>(parent));
  if (platform::GetPropA(parent, kPreviousProc) == 0) {
    const platform::LONG_PTR previous = platform::SetWindowLongA(
        parent, platform::GWL_WNDPROC, reinterpret_cast<platform::LONG_PTR>(&LegendParentProc));
    platform::SetPropA(parent, kPreviousProc, previous);
  }
  return true;
}

bool ReleaseButtonTextColor(CommandButton& button) {
  const HWND hwnd = button.hWnd();
  const std::string key = LegendKey(hwnd);
  if (!IsLegendRegistered(key)) return false;
  const HWND parent = static_cast<HWND>(platform::GetPropA(hwnd, kParent));
  // The first release of any of a form's buttons gives the form its own procedure back.
  const bool result = RestoreParentProc(parent);
  LegendRegistry.Remove(key);
  ForgetButtonProps(hwnd);
  return result;
}

LRESULT LegendParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == platform::WM_DRAWITEM) {
    auto* record = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    const std::string key = LegendKey(record->hwndItem);
    if (IsLegendRegistered(key)) {
      DrawButtonLegend(window, message, wParam, *record, key);
      return 0;
    }
  }
  const LRESULT result =
      platform::CallWindowProcA(PreviousProc(window), window, message, wParam, lParam);
  if (message == platform::WM_DESTROY) ReleaseParentButtons(window);
  return result;
}

void DrawButtonLegend(HWND parent, UINT message, WPARAM wParam, DRAWITEMSTRUCT& record,
                      const std::string& key) {
  CommandButton* button = LegendRegistry.Item(key).Get();
  if (button == nullptr) {
    platform::CallWindowProcA(PreviousProc(parent), parent, message, wParam,
                              reinterpret_cast<LPARAM>(&record));
    return;
  }
  const std::string text = button->Caption();
  const int length = static_cast<int>(text.size());
  const auto colour = static_cast<platform::COLORREF>(platform::GetPropA(record.hwndItem, kColour));
  const platform::COLORREF previousColour = platform::SetTextColor(record.hDC, colour);
  platform::SIZE size;
  platform::GetTextExtentPoint32A(record.hDC, text.c_str(), length, &size);
  const int w = record.rcItem.right - record.rcItem.left;
  const int h = record.rcItem.bottom - record.rcItem.top;
  int x = (w - size.cx) / 2;
  int y = (h - size.cy) / 2;
  if ((record.itemState & kPressedWithFocus) == kPressedWithFocus) {
    button->SetFocus();
    platform::DoEvents();
    // A click handled in that pump may have closed the form.
    if (!platform::IsWindow(parent) || !IsLegendRegistered(key)) return;
    // One pixel right and down, as a pressed face is drawn.
    x = (w - size.cx + 2) / 2;
    y = (h - size.cy + 2) / 2;
  }
  platform::CallWindowProcA(PreviousProc(parent), parent, message, wParam,
                            reinterpret_cast<LPARAM>(&record));
  platform::TextOutA(record.hDC, x, y, text.c_str(), length);
  platform::SetTextColor(record.hDC, previousColour);
}

bool RestoreParentProc(HWND parent) {
  const platform::LONG_PTR previous = platform::GetPropA(parent, kPreviousProc);
  if (previous == 0) return false;
  platform::SetWindowLongA(parent, platform::GWL_WNDPROC, previous);
  platform::RemovePropA(parent, kPreviousProc);
  return true;
}

void ReleaseParentButtons(HWND parent) {
  RestoreParentProc(parent);
  try {
    for (int position = LegendRegistry.Count(); position >= 1; --position) {
      const HWND button = HandleOfKey(LegendRegistry.Key(position));
      if (static_cast<HWND>(platform::GetPropA(button, kParent)) != parent) continue;
      ForgetButtonProps(button);
      LegendRegistry.Remove(position);
    }
  } catch (const std::exception&) {
    // An entry that cannot be read ends the walk.
  }
}

}  // namespace tastra
