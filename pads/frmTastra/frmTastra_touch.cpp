// The strip's one touch label lies over the whole window.
#include "touch/dispatcher.h"
#include "pads/frmTastra/frmTastra.h"

namespace tastra {

void InstallTastraTouch(platform::Form& form) { InstallPadTouch(form, kStrip); }

}  // namespace tastra
