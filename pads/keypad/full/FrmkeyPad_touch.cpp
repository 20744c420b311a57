// One touch label per touch zone; a touch is dispatched in the Key Pad's own
// coordinates with the zone it fell in.
#include "pads/idle.h"
#include "pads/keypad/FrmkeyPad.h"
#include "touch/dispatcher.h"

namespace tastra {

void InstallKeyPadTouch(platform::Form& form) { InstallPadTouch(form, kKeyPad, WakeFromFade); }

}  // namespace tastra
