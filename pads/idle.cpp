// The strip's 250 ms tick: target tracking, idle auto-hide, the Shift watcher; and the
// wake-up from an idle fade.
#include "pads/idle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/key_sender.h"
#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/graphics.h"
#include "pads/remote_commands.h"
#include "pads/switching.h"
#include "runtime/runtime.h"
#include "runtime/winapi.h"
#include "touch/latches.h"
#include "touch/shifted_legends.h"

namespace tastra {

using namespace platform;

namespace {

constexpr double kWakeSeconds = 0.2;
constexpr int kNeverTicks = std::numeric_limits<std::int32_t>::max() / 2;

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

enum class HideAction { Ghost, Collapse, Fade };

HideAction ChosenHideAction() {
  switch (padState.autoHideMode) {
    case 1:
      // Without the ghost button shown (the Symbol Pad showing, or a closed Key Pad made
      // again hidden) ghost mode would have no way back: the strip is click-through. Fade
      // instead; movement wakes it. A switch clicks where the pointer rests, not on the
      // ghost button: scanning fades too.
      return GhostButtonShown() && padState.scanMode == 0 ? HideAction::Ghost : HideAction::Fade;
    case 2:
      return HideAction::Collapse;
    default:
      return HideAction::Fade;
  }
}

void AutoHide() {
  switch (ChosenHideAction()) {
    case HideAction::Ghost:
      padState.ghostMode = -1;
      SetGhostMode(-1, padState.autoTrans);
      // As when a touch switches it on: the user types on the application now, and
      // latched modifiers must not stay pressed for it.
      ClearLatches();
      ApplyModifierLatches();
      break;
    case HideAction::Fade:
      padState.autoFaded = -1;
      SetPadsAlpha(padState.autoTrans);
      break;
    case HideAction::Collapse:
      padState.stripCollapsed = -1;
      SetStripCollapsed(-1);
      break;
  }
}

// Whether auto-hide, if it fired now, would leave everything as it is: a fade again at the
// level the pads already have.
bool AutoHideChangesNothing() {
  if (ChosenHideAction() != HideAction::Fade || padState.autoFaded != -1) return false;
  for (Form* f : {&FrmkeyPad(), &frmTastra(), &frmSymPad()}) {
    std::uint8_t alpha = 0;
    if (!GetLayeredWindowAttributes(f->hWnd(), nullptr, &alpha, nullptr) ||
        alpha != padState.autoTrans)
      return false;
  }
  return true;
}

bool Counting() {
  // A negative time switches auto-hide off.
  return padState.stripCollapsed == 0 && padState.ghostMode == 0 && padState.autoHideTime >= 0;
}

// The counted tick on which auto-hide fires: threshold <= idleTicks.
std::int32_t ThresholdTicks() {
  const double ticksPerSecond = 1000.0 / frmTastra().Timers("Timer1").Interval();
  const double threshold = std::ceil(ticksPerSecond * padState.autoHideTime);
  return static_cast<std::int32_t>(std::clamp<double>(threshold, 1, kNeverTicks));
}

void CountIdleTime() {
  if (!Counting()) return;
  if (padState.idleTicks < std::numeric_limits<std::int32_t>::max()) ++padState.idleTicks;
  if (ThresholdTicks() <= padState.idleTicks) {
    AutoHide();
    padState.idleTicks = 0;
  }
}

// How many of the coming ticks would do nothing but count, if nothing happens meanwhile:
// the foreground stays, every pad stays loaded, the Shift keys stay as they are.
int TicksThatWouldOnlyCount() {
  if (!ShiftWatcherSettled()) return 0;
  if (!Counting() || AutoHideChangesNothing()) return kNeverTicks;
  // The tick that reaches the threshold acts.
  return std::max(0, ThresholdTicks() - padState.idleTicks - 1);
}

// What those ticks did: count, and fade again at the same level each time they reached it.
void CountLapsedTicks(int ticks) {
  if (!Counting() || ticks <= 0) return;
  const std::int64_t threshold = ThresholdTicks();
  const std::int64_t first = std::max<std::int64_t>(1, threshold - padState.idleTicks);
  padState.idleTicks = ticks < first ? padState.idleTicks + ticks
                                     : static_cast<std::int32_t>((ticks - first) % threshold);
}

bool waking = false;
double lastRestore = 0;

}  // namespace

void Timer1Tick() {
  CollapseIfTextLeftAndFree();
  TrackTarget();
  CountIdleTime();
  WatchShiftKey();
  frmTastra().Timers("Timer1").LetLapse(TicksThatWouldOnlyCount());
}

void Timer1Lapsed(int ticks) { CountLapsedTicks(ticks); }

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
