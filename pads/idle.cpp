// The strip's 250 ms tick: target tracking, idle auto-hide, the Shift watcher; and the
// wake-up from an idle fade.
#include "pads/idle.h"

#include <cstdint>
#include <limits>

#include "core/key_sender.h"
#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/graphics.h"
#include "pads/switching.h"
#include "platform/runtime.h"
#include "platform/winapi.h"
#include "touch/latches.h"
#include "touch/shifted_legends.h"

namespace tastra {

using namespace platform;

namespace {

constexpr double kWakeSeconds = 0.2;

bool GhostButtonShown() { return frmGhostButton().IsLoaded() && frmGhostButton().Visible(); }

// Reading every pad's handle also creates again, hidden, a pad the user has closed.
void TrackTarget() {
  HWND foreground = GetForegroundWindow();
  HWND strip = frmTastra().hWnd();
  HWND symPad = frmSymPad().hWnd();
  HWND keyPad = FrmkeyPad().hWnd();
  HWND ghost = frmGhostButton().hWnd();
  if (foreground != strip && foreground != symPad && foreground != keyPad && foreground != ghost) {
    padState.targetWindow = foreground;
  }
  // A Key Pad created again shows its ghost button; with the Key Pad hidden that would
  // leave an invisible window that swallows touches.
  if (!FrmkeyPad().Visible() && frmGhostButton().Visible()) frmGhostButton().Hide();
  // The ghost button is ghost mode's one way back. A Key Pad closed through its frame while
  // ghosted takes it along and would leave a click-through strip with nothing to touch.
  if (padState.ghostMode == -1 && !GhostButtonShown()) {
    padState.ghostMode = 0;
    SetGhostMode(0, -1);
  }
}

void AutoHide() {
  switch (padState.autoHideMode) {
    case 1:
      // Without the ghost button shown (the Symbol Pad showing, or a closed Key Pad made
      // again hidden) ghost mode would have no way back: the strip is click-through. Fade
      // instead; movement wakes it.
      if (GhostButtonShown()) {
        padState.ghostMode = -1;
        SetGhostMode(-1, padState.autoTrans);
        // As when a touch switches it on: the user types on the application now, and
        // latched modifiers must not stay pressed for it.
        ClearLatches();
        ApplyModifierLatches();
        break;
      }
      [[fallthrough]];
    default:
      padState.autoFaded = -1;
      SetPadsAlpha(padState.autoTrans);
      break;
    case 2:
      padState.stripCollapsed = -1;
      SetStripCollapsed(-1);
      break;
  }
}

void CountIdleTime() {
  if (padState.stripCollapsed != 0 || padState.ghostMode != 0) return;
  // A negative time switches auto-hide off.
  if (padState.autoHideTime < 0) return;
  if (padState.idleTicks < std::numeric_limits<std::int32_t>::max()) ++padState.idleTicks;
  const double ticksPerSecond = 1000.0 / frmTastra().Timers("Timer1").Interval();
  const double threshold = ticksPerSecond * padState.autoHideTime;
  if (threshold <= padState.idleTicks) {
    AutoHide();
    padState.idleTicks = 0;
  }
}

bool waking = false;
double lastRestore = 0;

}  // namespace

void Timer1Tick() {
  TrackTarget();
  CountIdleTime();
  WatchShiftKey();
}

void WakeFromFade() {
  padState.idleTicks = 0;
  if (padState.autoFaded != -1) return;
  SetPadsAlpha(padState.normalTrans);
  lastRestore = Clock();
  // Movement during the wait lands here again: it only re-applies the level and moves
  // the end of the one running wait, so the nesting stays one deep and touches stay
  // ignored until the pads have been restored for 0.2 s.
  if (waking) return;
  struct Waking {
    Waking() { waking = true; }
    ~Waking() { waking = false; }
  } scope;
  for (double left = kWakeSeconds; left > 0; left = lastRestore + kWakeSeconds - Clock())
    WaitSeconds(static_cast<float>(left));
  padState.autoFaded = 0;
}

}  // namespace tastra
