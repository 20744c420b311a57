// Which keys type a character on a real layout's keymap, in the group in use, with what the
// program holds and locks counted in: the keymaps of xkeyboard-config, no compositor.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/portal/keymap_keys.h"
#include "backends/unix/keysyms.h"

namespace platform::portal {
namespace {

// evdev key codes
constexpr int kAE01 = 2, kAE10 = 11, kAE12 = 13, kAD01 = 16, kAD07 = 21, kAC01 = 30,
              kAC06 = 35, kAB03 = 46, kSpace = 57, kTLDE = 41;

enum Held { kNone = 0, kShift = 1, kCaps = 2, kCtrl = 4 };
enum Mod { kNo = 0, kWithShift = 1, kWithAltGr = 2 };

struct Tap {
  int keycode;
  int press = kNo;  // Mod bits
  int lift = kNo;
};

struct Case {
  const char* layout;
  int group;  // -1: the session does not say
  int held;   // Held bits
  const char* text;
  std::vector<Tap> want;  // none: the layout has no way
};

class Keymap {
 public:
  explicit Keymap(const std::string& layout) {
    xkb_keymap* keymap = KeymapFromNames(layout, "");
    if (keymap == nullptr) return;
    keys = std::make_unique<KeymapKeys>(keymap);
    xkb_keymap_unref(keymap);
  }
  std::uint32_t Mods(int bits) const {
    return ((bits & kWithShift) != 0 ? keys->ShiftMask() : 0) |
           ((bits & kWithAltGr) != 0 ? keys->Level3Mask() : 0);
  }
  TypingState State(int group, int held) const {
    TypingState s;
    s.group = group;
    if ((held & kShift) != 0) s.mods |= keys->ShiftMask();
    if ((held & kCtrl) != 0) s.mods |= keys->ShortcutMask() & ~keys->ShiftMask();
    s.liftable = s.mods;
    if ((held & kCaps) != 0) s.mods |= keys->LockMask();
    s.shortcut = (held & kCtrl) != 0;
    return s;
  }
  std::unique_ptr<KeymapKeys> keys;
};

std::string Show(const std::vector<Chord>& chords) {
  std::string s;
  for (const Chord& c : chords)
    s += std::to_string(c.keycode) + "+" + std::to_string(c.press) + "-" +
         std::to_string(c.lift) + " ";
  return s.empty() ? "none" : s;
}

TEST(KeymapKeys, FindsTheKeyAndLevelOfACharacterInTheGroupInUse) {
  const Case cases[] = {
      {"us", 0, kNone, "a", {{kAC01}}},
      {"us", 0, kNone, "A", {{kAC01, kWithShift}}},
      // A latched Shift is counted in: it gives the capital, and goes up for the small letter.
      {"us", 0, kShift, "A", {{kAC01}}},
      {"us", 0, kShift, "a", {{kAC01, kNo, kWithShift}}},
      // Caps Lock on: the capital is the plain key; Shift on top gives the small letter.
      {"us", 0, kCaps, "A", {{kAC01}}},
      {"us", 0, kCaps, "a", {{kAC01, kWithShift}}},
      {"us", 0, kCaps | kShift, "a", {{kAC01}}},
      // On no level of the layout.
      {"us", 0, kNone, "€", {}},
      // German: on the AltGr level only, and the latched Shift goes up around it.
      {"de", 0, kNone, "@", {{kAD01, kWithAltGr}}},
      {"de", 0, kShift, "@", {{kAD01, kWithAltGr, kWithShift}}},
      {"de", 0, kNone, "z", {{kAD07}}},
      // A dead key (on the Shift level) and a space.
      {"de", 0, kNone, "`", {{kAE12, kWithShift}, {kSpace}}},
      {"de", 0, kShift, "^", {{kTLDE, kNo, kWithShift}, {kSpace}}},
      // French: the digits are on the Shift level, the euro by its character.
      {"fr", 0, kNone, "1", {{kAE01, kWithShift}}},
      {"fr", 0, kShift, "0", {{kAE10}}},
      {"fr", 0, kNone, "é", {{3}}},
      {"fr", 0, kNone, "€", {{18, kWithAltGr}}},
      // Two groups: a letter on the second group only, in either order of the two.
      {"us,ru", 0, kNone, "h", {{kAC06}}},
      {"us,ru", 1, kNone, "h", {}},
      {"us,ru", 1, kNone, "1", {{kAE01}}},
      {"ru,us", 0, kNone, "h", {}},
      {"ru,us", 1, kNone, "h", {{kAC06}}},
      // The session does not say: the first group that has it.
      {"ru,us", -1, kNone, "h", {{kAC06}}},
      // A shortcut goes by the key that carries the letter, changing no modifier.
      {"ru,us", 0, kCtrl, "c", {{kAB03}}},
      {"fr", 0, kCtrl, "1", {{kAE01}}},
  };
  for (const Case& c : cases) {
    Keymap map(c.layout);
    ASSERT_NE(map.keys, nullptr) << c.layout;
    std::vector<Chord> want;
    for (const Tap& t : c.want) want.push_back({t.keycode, map.Mods(t.press), map.Mods(t.lift)});
    const std::uint32_t keysym = unix_shared::CharKeysym(c.text);
    const std::vector<Chord> got = map.keys->Find(keysym, map.State(c.group, c.held));
    EXPECT_EQ(Show(got), Show(want))
        << c.layout << " group " << c.group << " held " << c.held << ": " << c.text;
  }
}

TEST(KeymapKeys, KnowsTheModifierKeysOfTheLayout) {
  Keymap us("us"), de("de");
  ASSERT_NE(us.keys, nullptr);
  ASSERT_NE(de.keys, nullptr);
  EXPECT_EQ(us.keys->ShiftKeycode(), 42);
  EXPECT_EQ(de.keys->Level3Keycode(), 100);  // the right Alt key, not a key no keyboard has
  EXPECT_NE(de.keys->Level3Mask(), 0u);
  EXPECT_EQ(de.keys->HeldMods(42), de.keys->ShiftMask());
  EXPECT_EQ(de.keys->HeldMods(kAC01), 0u);
}

}  // namespace
}  // namespace platform::portal
