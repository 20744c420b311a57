// One touch label at the window's origin: every touch is zone 0, offsets 0.
#include "pads/idle.h"
#include "pads/keypad/FrmkeyPad.h"
#include "touch/dispatcher.h"

namespace tastra {

void InstallKeyPadTouch(platform::Form& form) { InstallPadTouch(form, kKeyPad, WakeFromFade); }

}  // namespace tastra
