#pragma once

namespace tastra {

void SetShiftedLegends(bool shifted);
// The last step of every strip timer tick.
void WatchShiftKey();

}  // namespace tastra
