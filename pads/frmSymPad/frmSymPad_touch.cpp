// The Symbol Pad's one touch label lies over the whole window.
#include "touch/dispatcher.h"
#include "pads/frmSymPad/frmSymPad.h"

namespace tastra {

void InstallSymPadTouch(platform::Form& form) { InstallPadTouch(form, kSymPad); }

}  // namespace tastra
