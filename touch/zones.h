#pragma once

namespace tastra {

// The full Key Pad's grid of touch labels, then BuildZoneMap.
void BuildZoneGrid();
void BuildZoneMap();

}  // namespace tastra
