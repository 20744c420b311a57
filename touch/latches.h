// The special keys: Shift, Ctrl and Alt latching for the next key, Caps Lock, Print Screen
// and the Windows-key shortcuts.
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
