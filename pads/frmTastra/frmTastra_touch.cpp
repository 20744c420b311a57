// The strip's one touch label lies over the whole window.
#include "pads/frmTastra/frmTastra.h"
#include "pads/idle.h"
#include "touch/dispatcher.h"

namespace tastra {

void InstallTastraTouch(platform::Form& form) { InstallPadTouch(form, kStrip, WakeFromFade); }

}  // namespace tastra
