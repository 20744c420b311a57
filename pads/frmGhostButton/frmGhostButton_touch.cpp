// The ghost button has no touch-up and no double tap: its dispatch never waits for a
// release, so it lets go of keyHeld itself, and a quick second tap is swallowed.
#include "core/pad_state.h"
#include "pads/frmGhostButton/frmGhostButton.h"
#include "pads/graphics.h"
#include "pads/idle.h"
#include "touch/dispatcher.h"

namespace tastra {

void InstallGhostButtonTouch(platform::Form& form) {
  platform::ArrayEvents& pad = form.Events("lblPad");
  pad.MouseDown = [&form](int index, int, int, float x, float y) {
    TouchDown(kGhostButton, lblPad(form)(index), x, y);
    padState.keyHeld = 0;
  };
  pad.MouseMove = [](int, int, int, float, float) { WakeFromFade(); };
  // Its one key switches ghost mode, as "Gh" under it does.
  InstallControlButtons(kGhostButton, [](int) { ToggleGhostMode(); });
}

}  // namespace tastra
