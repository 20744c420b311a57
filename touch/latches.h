#pragma once

#include <cstdint>

namespace tastra {

// The special keys by pad and index.
bool IsSpecialKey(std::int16_t padId, int index);
void HandleSpecialKey(std::int16_t padId, int index);
void ClearLatches();
void ApplyModifierLatches();
// Alt, Ctrl, Shift and Caps Lock up, whatever the latches hold.
void ReleaseModifiersAtExit();

}  // namespace tastra
