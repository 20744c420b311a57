// From a touch on a pad to the key it hits: the pads' ids, the hit test, and the pointer
// handlers every pad's touch label installs.
#pragma once

#include <cstdint>

#include "runtime/forms.h"

namespace tastra {

enum PadId : std::int16_t { kStrip = 1, kKeyPad = 2, kSymPad = 3, kGhostButton = 4 };
constexpr std::int32_t kPressedBackground = 0xC0C0C0;

void DispatchTouch(std::int16_t padId, std::int16_t x, std::int16_t y, std::int16_t offsetX,
                   std::int16_t offsetY, std::int16_t zoneIndex);
// Twips from a pointer event to a 16-bit whole number, half to even.
std::int16_t TouchCoordinate(float twips);
// The pointer handlers every pad's lblPad shares (the ghost button adds its own MouseUp).
void TouchDown(std::int16_t padId, float x, float y, float offsetX, float offsetY,
               std::int16_t zoneIndex);
void TouchUp();
// The touch label handlers of a pad whose one label covers the whole window.
void InstallPadTouch(platform::Form& form, std::int16_t padId);

}  // namespace tastra
