// The window effects: a window's alpha, the pads' common alpha, and ghost mode with its
// ghost button.
#pragma once

#include <cstdint>

#include "runtime/winapi.h"

namespace tastra {

void SetWindowAlpha(platform::HWND window, std::int16_t alpha);
void SetPadsAlpha(std::int16_t alpha);
void SetGhostMode(std::int16_t on, std::int16_t alpha);
void ToggleGhostMode();
void PlaceGhostButton();

}  // namespace tastra
