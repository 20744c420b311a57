// The compact Key Pad's life: one touch zone, its keys, its place. Unlike the full Key
// Pad it places the ghost button when it loads but does not show it.
#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/FrmkeyPad/FrmkeyPad.h"
#include "pads/graphics.h"
#include "pads/pad_life.h"
#include "touch/zones.h"

namespace tastra {

using namespace platform;

namespace {

constexpr double kCompactLeftShift = 100;

void LoadCompactKeyPad(Form& keyPad) {
  // Created at its designed size: a Key Pad closed while folded comes back unfolded,
  // and its keys must work again.
  padState.keyPadFolded = 0;
  StretchTouchLabel(keyPad);
  BuildZoneMap();
  PrepareKeys(cmdKey(keyPad), true);
  ColourButtons(cmdEx(keyPad), 0, cmdEx(keyPad).Count() - 1);
  SetWindowAlpha(keyPad.hWnd(), padState.normalTrans);
  KeepOnTop(keyPad);
  PlaceKeyPad(keyPad, keyPad.Width(), keyPad.Height());
  // Over "Gh" from the start: left where new windows open, it would take the touches meant
  // for whatever lies there.
  PlaceGhostButton();
}

}  // namespace

void PlaceKeyPad(Form& keyPad, float width, float height) {
  PlaceAtBottom(keyPad, kCompactLeftShift, width, height);
}

void InstallKeyPadLife(Form& form) {
  form.OnLoad = [&form] { LoadCompactKeyPad(form); };
  form.OnUnload = [&form] { ReleaseKeyPad(form); };
  form.OnMouseMove = [](int, int, float, float) { PlaceGhostButton(); };
  // Dragged by its caption, the pad would leave the ghost button over whatever lies there.
  form.OnMoved = [] { PlaceGhostButton(); };
}

}  // namespace tastra
