// Which key, with which modifiers, types a character on the user's keyboard layout: the
// keymap as a table (filled from xkbcommon for the portal, from the X server's XKB map on
// X11) and the choice made from it, all groups searched, the modifiers already in effect
// counted in. Tables in, answers out: no display needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::unix_shared {

// One way one key types one keysym: its group, its level and one modifier set that picks it.
struct KeyLevel {
  int keycode = 0;
  int group = 0;
  int groups = 1;  // how many groups the key has; a group beyond them wraps round
  int level = 0;
  std::uint32_t keysym = 0;
  std::uint32_t character = 0;  // UTF-32, 0 when the keysym types none
  std::uint32_t mods = 0;       // picks the level, among typeMods
  std::uint32_t typeMods = 0;   // the modifiers the key's type reads in this group
};

struct KeyTable {
  std::vector<KeyLevel> levels;  // by keycode, then group and level
  std::uint32_t shift = 0;       // what the Shift key sets
  std::uint32_t level3 = 0;      // what the AltGr key sets; 0 when the layout has none
  int groups = 1;
};

struct TypingState {
  int group = 0;              // the group in use; -1 when the session does not say
  std::uint32_t mods = 0;     // in effect now: held and locked
  std::uint32_t liftable = 0; // of those, held by the program: they may go up around a key
  bool shortcut = false;      // Ctrl, Alt or a Win key held: the key goes by its character
};

// One key to tap, with the modifiers to press around it and the held ones to let go.
struct Chord {
  int keycode = 0;
  std::uint32_t press = 0;
  std::uint32_t lift = 0;
  bool operator==(const Chord&) const = default;
};

// The taps that type keysym (character: its UTF-32, 0 when none): one chord, or a dead key
// and the space after it where that is the only way; none when the layout has no way.
// A shortcut takes the key that carries the character, as the user's keyboard shows it, and
// changes no modifier.
std::vector<Chord> ChooseKeys(const KeyTable& table, std::uint32_t keysym,
                              std::uint32_t character, const TypingState& state);

// The highest keycodes of a core keymap (perKey keysyms for each keycode from first on)
// with no keysym at all, after the ones in keep, up to count in all.
std::vector<int> SpareKeycodes(const std::vector<std::uint32_t>& map, int first, int perKey,
                               const std::vector<int>& keep, std::size_t count);

}  // namespace platform::unix_shared
