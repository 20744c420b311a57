#include "pads/remote_commands.h"

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/graphics.h"
#include "pads/idle.h"
#include "pads/switching.h"
#include "runtime/runtime.h"
#include "runtime/winapi.h"

namespace tastra {

using namespace platform;

namespace {

void Show() {
  if (padState.stripCollapsed != 0) SetStripCollapsed(0);
  // Counted from now: a keyboard called up must not collapse or fade again at once.
  WakeFromFade();
}

// The focus left text while a key was held or a latch set: the strip goes once both are over.
bool collapseWhenFree = false;

bool KeyHeldOrLatched() {
  return padState.keyHeld != 0 || padState.shiftLatch == 1 || padState.ctrlLatch == 1 ||
         padState.altLatch == 1;
}

bool PadInFront() {
  const platform::NativeWindow front = GetForegroundWindow();
  for (Form* f : {&frmTastra(), &FrmkeyPad(), &frmSymPad(), &frmGhostButton()})
    if (f->IsLoaded() && f->hWnd() == front) return true;
  return false;
}

void TextLeft() {
  // A pad that took the focus is the keyboard in use, not the user gone elsewhere.
  if (padState.stripCollapsed != 0 || PadInFront()) return;
  if (KeyHeldOrLatched()) {
    collapseWhenFree = true;
    return;
  }
  SetStripCollapsed(-1);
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
    case RemoteCommand::Ghost:
      ToggleGhostMode();
      break;
    case RemoteCommand::TextFocused:
      collapseWhenFree = false;
      if (padState.autoShow != 0) Show();
      break;
    case RemoteCommand::TextLeft:
      collapseWhenFree = false;
      if (padState.autoShow != 0) TextLeft();
      break;
  }
}

void CollapseIfTextLeftAndFree() {
  if (!collapseWhenFree || KeyHeldOrLatched()) return;
  collapseWhenFree = false;
  if (padState.stripCollapsed == 0) SetStripCollapsed(-1);
}

void StartDesktopWatches() {
  collapseWhenFree = false;
  if (padState.trayIcon != 0) App::ShowTrayIcon();
  if (padState.autoShow != 0) App::WatchTextFocus();
}

}  // namespace tastra
