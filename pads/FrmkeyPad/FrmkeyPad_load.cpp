// The full Key Pad's life: its touch-zone grid, its keys, its place, its ghost button.
#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/FrmkeyPad/FrmkeyPad.h"
#include "pads/graphics.h"
#include "pads/pad_life.h"
#include "touch/zones.h"

namespace tastra {

using namespace platform;

namespace {

constexpr double kKeyPadLeftShift = 200;

void LoadKeyPad(Form& keyPad) {
  // Created at its designed size: a Key Pad closed while folded comes back unfolded,
  // and its keys must work again.
  padState.keyPadFolded = 0;
  BuildZoneGrid();
  PrepareKeys(cmdKey(keyPad), true);
  ColourButtons(cmdEx(keyPad), 0, cmdEx(keyPad).Count() - 1);
  SetWindowAlpha(keyPad.hWnd(), padState.normalTrans);
  KeepOnTop(keyPad);
  PlaceKeyPad(keyPad, keyPad.Width(), keyPad.Height());
  // Over "Gh" from the start: left where new windows open, it would take the touches meant
  // for whatever lies there.
  PlaceGhostButton();
  frmGhostButton().Show();
}

}  // namespace

void PlaceKeyPad(Form& keyPad, float width, float height) {
  PlaceAtBottom(keyPad, kKeyPadLeftShift, width, height);
}

void InstallKeyPadLife(Form& form) {
  form.OnLoad = [&form] { LoadKeyPad(form); };
  form.OnUnload = [&form] { ReleaseKeyPad(form); };
  form.OnMouseMove = [](int, int, float, float) { PlaceGhostButton(); };
  // Dragged by its caption, the pad would leave the ghost button over whatever lies there.
  form.OnMoved = [] { PlaceGhostButton(); };
}

}  // namespace tastra
