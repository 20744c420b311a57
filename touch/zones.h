// The Key Pad's touch zones, and for each zone the keys a touch in it is tested against.
#pragma once

namespace tastra {

// The full Key Pad's grid of touch labels, then BuildZoneMap.
void BuildZoneGrid();
void BuildZoneMap();

}  // namespace tastra
