// The Shift legends: the pads' keys show their shifted captions while Shift is latched, and
// follow the physical Shift key between touches.
#pragma once

namespace tastra {

void SetShiftedLegends(bool shifted);
// The last step of every strip timer tick.
void WatchShiftKey();
// True when the next watch changes nothing unless the Shift keys change state meanwhile.
bool ShiftWatcherSettled();

}  // namespace tastra
