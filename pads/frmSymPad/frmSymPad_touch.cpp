// The Symbol Pad's one touch label lies over the whole window.
#include "pads/frmSymPad/frmSymPad.h"
#include "pads/idle.h"
#include "touch/dispatcher.h"

namespace tastra {

void InstallSymPadTouch(platform::Form& form) { InstallPadTouch(form, kSymPad, WakeFromFade); }

}  // namespace tastra
