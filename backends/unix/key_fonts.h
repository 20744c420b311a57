// The fonts the keys are drawn with, found through fontconfig.
#pragma once

namespace platform::unix_shared {

// The legend font where the program names none.
inline constexpr const char* kDefaultFace = "DejaVu Sans";
inline constexpr float kDefaultSizePt = 9;

// Before the first font opens: the fontconfig configuration the keys need.
void UseKeyFontConfig();

}  // namespace platform::unix_shared
