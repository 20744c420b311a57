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

// What a printable key types as its legend shows it: a letter in the case Shift and Caps Lock
// give it, another character of the pads with Shift as its shifted legend (a US keyboard's).
std::uint32_t LegendKeysym(std::uint32_t keysym, bool shifted, bool capsOn);
// The dead key that, followed by a space, types the character; kNoKeysym when none does.
std::uint32_t DeadKeyFor(std::uint32_t character);
// The character a keysym types, for the keysyms of Latin-1, Unicode and the euro; 0 otherwise.
std::uint32_t KeysymCharacter(std::uint32_t keysym);

}  // namespace platform::unix_shared
