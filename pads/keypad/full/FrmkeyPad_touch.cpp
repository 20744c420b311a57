// One touch label per touch zone; a touch is dispatched in the Key Pad's own
// coordinates with the zone it fell in.
#include "core/pad_forms.h"
#include "pads/idle.h"
#include "pads/keypad/FrmkeyPad.h"
#include "touch/dispatcher.h"

namespace tastra {

void InstallKeyPadTouch(platform::Form& form) {
  InstallPadTouch(form, kKeyPad, WakeFromFade);
  form.Events("lblPad").MouseDown = [&form](int index, int, int, float x, float y) {
    const platform::Label& zone = lblPad(form)(index);
    TouchDown(kKeyPad, x, y, zone.Left(), zone.Top(), static_cast<std::int16_t>(index));
  };
}

}  // namespace tastra
