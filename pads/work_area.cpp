#include "pads/work_area.h"

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/keypad/FrmkeyPad.h"
#include "pads/graphics.h"
#include "pads/pad_life.h"
#include "pads/screen_module.h"
#include "pads/switching.h"

namespace tastra {

using namespace platform;

namespace {

// A hidden pad counts too: shown later where it was, it would come up outside. A closed one
// is not loaded for this; its Load places it when it is made again.
bool Loaded(Form& form) { return form.IsLoaded(); }

bool Inside(Form& form, const WorkArea& area) {
  return form.Left() >= area.left && form.Top() >= area.top &&
         form.Left() + form.Width() <= area.right && form.Top() + form.Height() <= area.bottom;
}

}  // namespace

void PlacePadsInWorkArea() {
  const WorkArea area = GetWorkArea();
  Form& strip = frmTastra();
  if (Loaded(strip) && !Inside(strip, area)) PlaceStrip(strip);
  Form& symPad = frmSymPad();
  if (Loaded(symPad) && !Inside(symPad, area)) PlaceAtBottom(symPad, 0);
  Form& keyPad = FrmkeyPad();
  bool keyPadPlaced = false;
  if (Loaded(keyPad) && !Inside(keyPad, area)) {
    // Folded, it goes where a Key Pad placed unfolded and then folded would be: "Mi" keeps
    // the top left corner, so unfolding it there fills the work area's bottom edge again.
    if (padState.keyPadFolded != 0)
      PlaceKeyPad(keyPad, keypad::kUnfoldedWidth, keypad::kUnfoldedHeight);
    else
      PlaceKeyPad(keyPad, keyPad.Width(), keyPad.Height());
    keyPadPlaced = true;
  }
  Form& ghost = frmGhostButton();
  if (Loaded(ghost) && (keyPadPlaced || !Inside(ghost, area))) PlaceGhostButton();
}

}  // namespace tastra
