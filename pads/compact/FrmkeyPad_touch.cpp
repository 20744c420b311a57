// One touch label at the window's origin: every touch is zone 0, offsets 0.
#include "pads/FrmkeyPad/FrmkeyPad.h"
#include "touch/dispatcher.h"

namespace tastra {

void InstallKeyPadTouch(platform::Form& form) { InstallPadTouch(form, kKeyPad); }

}  // namespace tastra
