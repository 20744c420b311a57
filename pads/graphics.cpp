// Translucency, the non-activating style and ghost mode.
#include "pads/graphics.h"

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/dwell_scan.h"
#include "pads/keypad/FrmkeyPad.h"
#include "runtime/runtime.h"

namespace tastra {

using namespace platform;

namespace {

constexpr COLORREF kUnusedColourKey = 0xFF0000;

void SetExStyleBits(HWND window, LONG bits, bool on) {
  LONG_PTR style = GetWindowLongA(window, GWL_EXSTYLE);
  style = on ? (style | bits) : (style & ~static_cast<LONG_PTR>(bits));
  SetWindowLongA(window, GWL_EXSTYLE, style);
}

}  // namespace

void SetWindowAlpha(HWND window, std::int16_t alpha) {
  try {
    SetExStyleBits(window, WS_EX_NOACTIVATE | WS_EX_LAYERED, true);
    std::uint8_t alphaByte = CByte(alpha);
    SetLayeredWindowAttributes(window, kUnusedColourKey, alphaByte, LWA_ALPHA);
  } catch (const RuntimeError& e) {
    // The one failure the program reports; the caller goes on with its next window.
    Err().Set(e);
    MsgBox(Err().Description + " Source : " + Err().Source);
  }
}

void SetPadsAlpha(std::int16_t alpha) {
  SetWindowAlpha(FrmkeyPad().hWnd(), alpha);
  SetWindowAlpha(frmTastra().hWnd(), alpha);
  SetWindowAlpha(frmSymPad().hWnd(), alpha);
}

void SetGhostMode(std::int16_t on, std::int16_t alpha) {
  if (alpha == -1) alpha = padState.ghostTrans;
  if (on == -1) {
    SetExStyleBits(FrmkeyPad().hWnd(), WS_EX_TRANSPARENT, true);
    SetExStyleBits(frmTastra().hWnd(), WS_EX_TRANSPARENT, true);
    PlaceGhostButton();
    SetPadsAlpha(alpha);
    SetWindowAlpha(frmGhostButton().hWnd(), padState.normalTrans);
  } else {
    SetExStyleBits(FrmkeyPad().hWnd(), WS_EX_TRANSPARENT, false);
    SetExStyleBits(frmTastra().hWnd(), WS_EX_TRANSPARENT, false);
    // Not 0: the ghost button must stay touchable.
    SetWindowAlpha(frmGhostButton().hWnd(), 1);
    SetPadsAlpha(padState.normalTrans);
  }
  // Click-through pads take no switch: their highlight goes out, and comes back from the
  // first row.
  ScanPadsChanged();
}

void ToggleGhostMode() {
  padState.ghostMode = Not(padState.ghostMode);
  SetGhostMode(padState.ghostMode, -1);
}

void PlaceGhostButton() {
  Form& ghost = frmGhostButton();
  Form& keyPad = FrmkeyPad();
  CommandButton& ghostKey = cmdEx(ghost)(0);
  CommandButton& keyPadGh = cmdEx(keyPad)(keypad::Gh);
  ghostKey.SetWidth(keyPadGh.Width());
  ghostKey.SetHeight(keyPadGh.Height());
  ghost.SetWidth(ghostKey.Width());
  ghost.SetHeight(ghostKey.Height());
  // 300 and 40 stand in for the Key Pad's caption bar and frame, which are not measured.
  ghost.SetTop(keyPadGh.Top() + keyPad.Top() + 300.0f);
  ghost.SetLeft(keyPadGh.Left() + keyPad.Left() + 40.0f);
}

}  // namespace tastra
