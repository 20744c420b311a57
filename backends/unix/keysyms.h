// Keysyms for what the program types: keys, key names and characters. Both Unix backends
// speak keysyms (X11's, which xkbcommon shares).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backends/backend.h"

namespace platform::unix_shared {

inline constexpr std::uint32_t kNoKeysym = 0;

std::uint32_t KeyKeysym(Key key);
// Every keysym that counts as the key when its state is asked.
std::vector<std::uint32_t> KeyKeysyms(Key key);
// A key name as SendKeys spells it (ENTER, F5); kNoKeysym when unknown.
std::uint32_t NamedKeysym(const std::string& text);
// The keysym of one character (UTF-8); kNoKeysym when the text is not exactly one.
std::uint32_t CharKeysym(const std::string& text);

}  // namespace platform::unix_shared
