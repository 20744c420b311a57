// The ghost button's life. The Key Pad's load places it over its "Gh" key, ghost mode
// and the Key Pad's own pointer move place it again.
#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/frmGhostButton/frmGhostButton.h"
#include "pads/graphics.h"
#include "pads/pad_life.h"

namespace tastra {

using namespace platform;

namespace {

void LoadGhostButton(Form& ghost) {
  ColourButtons(cmdEx(ghost), 0, 0);
  StretchTouchLabel(ghost);
  // All but invisible until ghost mode raises it, yet still touchable.
  SetWindowAlpha(ghost.hWnd(), 1);
  KeepOnTop(ghost);
}

}  // namespace

void InstallGhostButtonLife(Form& form) {
  form.OnLoad = [&form] { LoadGhostButton(form); };
  form.OnUnload = [&form] { ReleaseButtons(cmdEx(form), 0, 0); };
}

}  // namespace tastra
