#pragma once

namespace tastra {

// The strip's Timer1: target tracking, idle auto-hide, then the Shift watcher.
void Timer1Tick();
void WakeFromFade();

}  // namespace tastra
