// Word of every change the strip's tick watches, so that an idle program can sleep: the
// active window through PropertyNotify on the root, the Shift keys through XInput2's raw
// key events, which arrive whoever has the focus or a grab, injected presses included.
#include "backends/x11/x11_backend.h"

namespace platform::x11 {

bool X11Backend::ReportsChanges() {
  // Without raw events a Shift press is seen only by asking; a window manager that does not
  // keep _NET_ACTIVE_WINDOW leaves the focus to be searched for at every tick.
  return !lost_ && xiOpcode_ >= 0 && WindowManagerKeepsActive();
}

void X11Backend::NoteChange() { unix_shared::QueueNotice(queue_, EventType::Changed, Now()); }

bool X11Backend::IsShiftKeycode(int keycode) const {
  if (keycode < keymap_.minKeycode || keycode > keymap_.maxKeycode) return false;
  const KeySym s = keymap_.At(static_cast<KeyCode>(keycode));
  return s == XK_Shift_L || s == XK_Shift_R;
}

}  // namespace platform::x11
