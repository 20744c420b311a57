// The Symbol Pad's life: keys coloured and drawn only, placed at the bottom edge.
#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/frmSymPad/frmSymPad.h"
#include "pads/graphics.h"
#include "pads/pad_life.h"
#include "pads/places.h"

namespace tastra {

using namespace platform;

namespace {

void LoadSymPad(Form& symPad) {
  StretchTouchLabel(symPad);
  PrepareKeys(cmdKey(symPad), false);
  SetWindowAlpha(symPad.hWnd(), padState.normalTrans);
  KeepOnTop(symPad);
  PlaceAtBottom(symPad, 0);
}

}  // namespace

void InstallSymPadLife(Form& form) {
  form.OnLoad = [&form] { LoadSymPad(form); };
  form.OnUnload = [&form] { ReleaseButtons(cmdKey(form), 0, cmdKey(form).Count() - 1); };
  form.OnMoved = [&form] { RememberPlace(form); };
}

}  // namespace tastra
