#include "pads/remote_commands.h"

#include "core/pad_state.h"
#include "pads/idle.h"
#include "pads/switching.h"
#include "runtime/runtime.h"

namespace tastra {

using platform::RemoteCommand;

namespace {

void Show() {
  if (padState.stripCollapsed != 0) SetStripCollapsed(0);
  // Counted from now: a keyboard called up must not collapse or fade again at once.
  WakeFromFade();
}

void Hide() {
  if (padState.stripCollapsed != 0) return;
  // The touch that holds the key lies on a pad about to go: its release may never come.
  padState.keyHeld = 0;
  SetStripCollapsed(-1);
}

}  // namespace

void RunRemoteCommand(RemoteCommand command) {
  switch (command) {
    case RemoteCommand::Show:
      Show();
      break;
    case RemoteCommand::Hide:
      Hide();
      break;
    case RemoteCommand::Toggle:
      if (padState.stripCollapsed != 0)
        Show();
      else
        Hide();
      break;
    case RemoteCommand::Exit:
      platform::QuitNow();
      break;
  }
}

}  // namespace tastra
