// The desktop's work area changed under the pads, and the scale they are drawn at for it.
#pragma once

namespace tastra {

// Each pad, shown or hidden, that no longer lies wholly inside the work area goes back to the
// place its Load gives it, collapsed or folded as it was; the ghost button follows the Key
// Pad. Pads still inside stay where the user put them.
void PlacePadsInWorkArea();

// The factor the pads are drawn at for the scale asked: that one, or the largest below it, in
// hundredths, at which every pad placed where its Load puts it lies inside the work area
// (the strip's caption bar may lie above it). Never below 1: the fitting takes back only the
// enlargement asked for, and a scale of 1 or less is used as it stands.
double ScaleThatFits(double asked);

// Draws the pads at the factor that fits the work area for the scale in the settings; the
// first time in a run it is lower than asked, says so with the numbers. True when the factor
// changed.
bool FitScaleToWorkArea();

// The work area changed: at a new factor every pad goes to the place its Load gives it, else
// as PlacePadsInWorkArea.
void FollowWorkArea();

}  // namespace tastra
