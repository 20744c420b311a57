// The strip's timer: following the application in front, the idle fade, ghost or collapse,
// and waking from it.
#pragma once

namespace tastra {

// The strip's Timer1: target tracking, idle auto-hide, then the Shift watcher.
void Timer1Tick();
// The ticks that passed while the process slept: each would only have counted idle time.
void Timer1Lapsed(int ticks);
void WakeFromFade();

}  // namespace tastra
