// The desktop's work area changed under the pads.
#pragma once

namespace tastra {

// Each pad, shown or hidden, that no longer lies wholly inside the work area goes back to the
// place its Load gives it, collapsed or folded as it was; the ghost button follows the Key
// Pad. Pads still inside stay where the user put them.
void PlacePadsInWorkArea();

}  // namespace tastra
