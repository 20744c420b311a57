// Steps that the pads' Load and Unload events share.
#pragma once

#include "runtime/forms.h"

namespace tastra {

// Background keyBgdColor and legend colour keyFgdColor for elements from..to.
void ColourButtons(platform::ControlArray<platform::CommandButton>& buttons, int from, int to);
// The keys of a pad as they work at run time: coloured, visible, drawn only (disabled);
// with lowerCaseTags the key text becomes the designed caption in lower case.
void PrepareKeys(platform::ControlArray<platform::CommandButton>& keys, bool lowerCaseTags);
void ReleaseButtons(platform::ControlArray<platform::CommandButton>& buttons, int from, int to);
// Both Key Pads' unload: their buttons' legend colouring, then the ghost button.
void ReleaseKeyPad(platform::Form& keyPad);
// lblPad(0) over the whole window, outer size.
void StretchTouchLabel(platform::Form& form);
void KeepOnTop(platform::Form& form);
// Centred on the work area, moved leftShift twips to the left, on its bottom edge
// (shifted down by the work area's top); as if the form had the given size, or its own.
void PlaceAtBottom(platform::Form& form, double leftShift, float width, float height);
void PlaceAtBottom(platform::Form& form, double leftShift);
// The place each one's Load gives it: the strip for its expanded width, the Key Pad (each
// deliverable's own) for the size given.
void PlaceStrip(platform::Form& strip);
void PlaceKeyPad(platform::Form& keyPad, float width, float height);

}  // namespace tastra
