// One touch label per touch zone; a touch is dispatched in the Key Pad's own
// coordinates with the zone it fell in.
#include "core/key_sender.h"
#include "pads/FrmkeyPad/FrmkeyPad.h"
#include "pads/idle.h"
#include "pads/pads.h"
#include "touch/dispatcher.h"

namespace tastra {

void InstallKeyPadTouch(platform::Form& form) {
  platform::ArrayEvents& pad = form.Events("lblPad");
  pad.MouseDown = [&form](int index, int, int, float x, float y) {
    const platform::Label& zone = lblPad(form)(index);
    TouchDown(kKeyPad, x, y, zone.Left(), zone.Top(), static_cast<std::int16_t>(index));
  };
  pad.MouseUp = [](int, int, int, float, float) { TouchUp(); };
  pad.MouseMove = [](int, int, int, float, float) { WakeFromFade(); };
  pad.DblClick = [](int) { ResendLastKey(); };
}

}  // namespace tastra
