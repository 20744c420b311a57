// The Symbol Pad's one touch label lies over the whole window.
#include "core/key_sender.h"
#include "pads/frmSymPad/frmSymPad.h"
#include "pads/idle.h"
#include "touch/dispatcher.h"

namespace tastra {

void InstallSymPadTouch(platform::Form& form) {
  platform::ArrayEvents& pad = form.Events("lblPad");
  pad.MouseDown = [](int, int, int, float x, float y) { TouchDown(kSymPad, x, y, 0, 0, 0); };
  pad.MouseUp = [](int, int, int, float, float) { TouchUp(); };
  pad.MouseMove = [](int, int, int, float, float) { WakeFromFade(); };
  pad.DblClick = [](int) { ResendLastKey(); };
}

}  // namespace tastra
