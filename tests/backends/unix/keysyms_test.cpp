// The keysym tables both Unix senders type by, and the X11 sender's choice of spare keycodes:
// tables in, answers out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "backends/unix/key_levels.h"
#include "backends/unix/keysyms.h"

namespace platform::unix_shared {
namespace {

TEST(Keysyms, KeysNamesAndCharacters) {
  const struct {
    Key key;
    std::uint32_t want;
  } keys[] = {{Key::A, 'a'},         {Key::Z, 'z'},          {Key::Digit0, '0'},
              {Key::Space, ' '},     {Key::Enter, 0xff0d},   {Key::Shift, 0xffe1},
              {Key::F1, 0xffbe},     {Key::F16, 0xffcd},     {Key::SuperLeft, 0xffeb},
              {Key::PrintScreen, 0xff61}, {Key::None, kNoKeysym}};
  for (auto k : keys) EXPECT_EQ(KeyKeysym(k.key), k.want) << static_cast<int>(k.key);

  // Each text goes to both lookups, and at most one of them answers: "F" is a character and "F12"
  // a name. Names match in either case. Characters up to é keep their own code, while the euro is
  // 0x1000000 + 0x20ac.
  const struct {
    const char* text;
    std::uint32_t named, character;
  } texts[] = {
      {"ENTER", 0xff0d, kNoKeysym}, {"bksp", 0xff08, kNoKeysym}, {"F12", 0xffc9, kNoKeysym},
      {"F17", kNoKeysym, kNoKeysym}, {"F", kNoKeysym, 'F'},      {"=", kNoKeysym, '='},
      {"é", kNoKeysym, 0xe9},       {"€", kNoKeysym, 0x10020ac}, {"\t", kNoKeysym, 0xff09},
      {"ab", kNoKeysym, kNoKeysym}, {"", kNoKeysym, kNoKeysym},  {"\x7f", kNoKeysym, kNoKeysym},
  };
  for (auto t : texts) {
    EXPECT_EQ(NamedKeysym(t.text), t.named) << t.text;
    EXPECT_EQ(CharKeysym(t.text), t.character) << t.text;
  }
  // The comparison covers the order as well as the contents.
  EXPECT_EQ(KeyKeysyms(Key::Alt), (std::vector<std::uint32_t>{0xffe9, 0xffea, 0xffe7, 0xffe8}));
}

TEST(Keysyms, WhatALegendTypesWithShiftAndCapsLock) {
  // Caps Lock acts on letters only, and Shift undoes it there, so q with both stays q. A keysym
  // with no shifted partner, such as * or 0xff0d, comes back unchanged.
  const struct {
    std::uint32_t keysym;
    bool shifted, caps;
    std::uint32_t want;
  } cases[] = {
      {'q', false, false, 'q'}, {'q', true, false, 'Q'}, {'q', false, true, 'Q'},
      {'q', true, true, 'q'},   {'2', true, false, '@'}, {'2', false, true, '2'},
      {'`', true, false, '~'},  {'\\', true, false, '|'}, {'\'', true, false, '"'},
      {'*', true, false, '*'},  {0xff0d, true, false, 0xff0d},
  };
  for (auto c : cases)
    EXPECT_EQ(LegendKeysym(c.keysym, c.shifted, c.caps), c.want)
        << c.keysym << " shift " << c.shifted << " caps " << c.caps;
}

TEST(Keysyms, DeadKeysAndCharacters) {
  EXPECT_EQ(DeadKeyFor('`'), 0xfe50u);
  EXPECT_EQ(DeadKeyFor('^'), 0xfe52u);
  EXPECT_EQ(DeadKeyFor('~'), 0xfe53u);
  EXPECT_EQ(DeadKeyFor('a'), kNoKeysym);
  // The reverse of CharKeysym where a character exists: 0x10020ac loses its 0x1000000 and gives
  // 0x20ac. A result of 0 means no character.
  const std::pair<std::uint32_t, std::uint32_t> chars[] = {
      {'a', 'a'}, {0xe9, 0xe9}, {0x20ac, 0x20ac}, {0x10020ac, 0x20ac}, {0xff0d, 0}, {0x6c1, 0}};
  for (auto [keysym, want] : chars) EXPECT_EQ(KeysymCharacter(keysym), want) << keysym;
}

TEST(SpareKeycodes, TheHighestEmptyKeycodesAfterTheOnesKept) {
  // Keycodes 8 to 15, two keysyms each: 9, 12, 14 and 15 are empty, 13 has one keysym left.
  const std::vector<std::uint32_t> map = {'a', 'A', 0, 0,   'b', 'B', 'c', 'C',
                                          0,   0,   0, 'd', 0,   0,   0,   0};
  // The arguments are the table, its first keycode, the keysyms per keycode, the keycodes kept and
  // the number wanted. Keycode k starts at index (k - 8) * 2, so 13 starts at 10 and its second
  // entry, 'd', rules it out.
  EXPECT_EQ(SpareKeycodes(map, 8, 2, {}, 4), (std::vector<int>{15, 14, 12, 9}));
  EXPECT_EQ(SpareKeycodes(map, 8, 2, {}, 2), (std::vector<int>{15, 14}));
  // A borrowed keycode stays first, and is not counted twice.
  EXPECT_EQ(SpareKeycodes(map, 8, 2, {14}, 3), (std::vector<int>{14, 15, 12}));
  // Zero keysyms per keycode gives an empty list, since the table cannot be split into keycodes.
  EXPECT_EQ(SpareKeycodes(map, 8, 0, {}, 4), std::vector<int>{});
  // With every keycode in use the list comes back shorter than asked for, here empty, so a caller
  // cannot count on getting 4.
  EXPECT_EQ(SpareKeycodes({'a', 'b'}, 8, 1, {}, 4), std::vector<int>{});
}

}  // namespace
}  // namespace platform::unix_shared
