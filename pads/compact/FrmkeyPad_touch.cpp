// One touch label at the window's origin: every touch is zone 0, offsets 0.
#include "core/key_sender.h"
#include "pads/FrmkeyPad/FrmkeyPad.h"
#include "pads/idle.h"
#include "touch/dispatcher.h"

namespace tastra {

void InstallKeyPadTouch(platform::Form& form) {
  platform::ArrayEvents& pad = form.Events("lblPad");
  pad.MouseDown = [](int, int, int, float x, float y) { TouchDown(kKeyPad, x, y, 0, 0, 0); };
  pad.MouseUp = [](int, int, int, float, float) { TouchUp(); };
  pad.MouseMove = [](int, int, int, float, float) { WakeFromFade(); };
  pad.DblClick = [](int) { ResendLastKey(); };
}

}  // namespace tastra
