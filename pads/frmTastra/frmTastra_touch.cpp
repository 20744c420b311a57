// The strip's one touch label lies over the whole window.
#include "core/key_sender.h"
#include "pads/frmTastra/frmTastra.h"
#include "pads/idle.h"
#include "touch/dispatcher.h"

namespace tastra {

void InstallTastraTouch(platform::Form& form) {
  platform::ArrayEvents& pad = form.Events("lblPad");
  pad.MouseDown = [](int, int, int, float x, float y) { TouchDown(kStrip, x, y, 0, 0, 0); };
  pad.MouseUp = [](int, int, int, float, float) { TouchUp(); };
  pad.MouseMove = [](int, int, int, float, float) { WakeFromFade(); };
  pad.DblClick = [](int) { ResendLastKey(); };
}

}  // namespace tastra
