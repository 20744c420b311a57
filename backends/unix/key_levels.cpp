#include "backends/unix/key_levels.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <optional>

#include "backends/unix/keysyms.h"

namespace platform::unix_shared {

namespace {

constexpr std::uint32_t kSpaceKeysym = 0x20;

int GroupOfKey(int group, int groups) { return groups > 0 ? group % groups : 0; }

bool Types(const KeyLevel& l, std::uint32_t keysym, std::uint32_t character, bool byCharacter) {
  return byCharacter ? character >= 0x20 && l.character == character : l.keysym == keysym;
}

// The level a key's group gives for the modifiers its type reads: the one a level's set
// matches, else the first.
int LevelFor(const KeyLevel* begin, const KeyLevel* end, std::uint32_t mods) {
  for (const KeyLevel* l = begin; l != end; ++l)
    if (l->mods == mods) return l->level;
  return 0;
}

bool LevelTypes(const KeyLevel* begin, const KeyLevel* end, int level, std::uint32_t keysym,
                std::uint32_t character, bool byCharacter) {
  for (const KeyLevel* l = begin; l != end; ++l)
    if (l->level == level && Types(*l, keysym, character, byCharacter)) return true;
  return false;
}

// The chord that gets the key's level with the fewest modifiers changed, then the plainest
// level; the exact keysym before another one typing the same character. Only Shift and AltGr
// can be pressed, and only what the program holds can go up: a lock stays as it is.
std::optional<Chord> Cheapest(const KeyTable& t, std::uint32_t keysym, std::uint32_t character,
                              int group, const TypingState& s) {
  const std::uint32_t pressable = t.shift | t.level3;
  for (bool byCharacter : {false, true}) {
    std::optional<Chord> best;
    int bestCost = INT_MAX;
    for (auto run = t.levels.begin(); run != t.levels.end();) {
      auto next = run;
      while (next != t.levels.end() && next->keycode == run->keycode && next->group == run->group)
        ++next;
      const KeyLevel* begin = &*run;
      const KeyLevel* end = begin + (next - run);
      run = next;
      if (begin->group != GroupOfKey(group, begin->groups)) continue;
      const std::uint32_t now = s.mods & begin->typeMods;
      const std::uint32_t changeable =
          ((pressable & ~now) | (s.liftable & now)) & begin->typeMods;
      // Every way of changing those bits, none first.
      for (std::uint32_t change = 0;; change = (change - changeable) & changeable) {
        const int level = LevelFor(begin, end, now ^ change);
        const int cost = std::popcount(change) * 256 + level;
        if (cost < bestCost && LevelTypes(begin, end, level, keysym, character, byCharacter)) {
          bestCost = cost;
          best = Chord{begin->keycode, change & ~now, change & now};
        }
        if (change == changeable) break;
      }
    }
    if (best) return best;
  }
  return std::nullopt;
}

// The key that carries the character, at any level: what a shortcut is made with.
std::optional<Chord> Carrier(const KeyTable& t, std::uint32_t keysym, std::uint32_t character,
                             int group) {
  const KeyLevel* best = nullptr;
  for (bool byCharacter : {false, true}) {
    for (const KeyLevel& l : t.levels) {
      if (l.group != GroupOfKey(group, l.groups) || !Types(l, keysym, character, byCharacter))
        continue;
      if (best == nullptr || l.level < best->level) best = &l;
    }
    if (best != nullptr) return Chord{best->keycode, 0, 0};
  }
  return std::nullopt;
}

std::vector<Chord> InGroup(const KeyTable& t, std::uint32_t keysym, std::uint32_t character,
                           int group, const TypingState& s) {
  if (s.shortcut) {
    if (auto c = Carrier(t, keysym, character, group)) return {*c};
    return {};
  }
  if (auto c = Cheapest(t, keysym, character, group, s)) return {*c};
  const std::uint32_t dead = DeadKeyFor(character);
  if (dead == kNoKeysym) return {};
  const auto accent = Cheapest(t, dead, 0, group, s);
  const auto space = Cheapest(t, kSpaceKeysym, kSpaceKeysym, group, s);
  if (!accent || !space) return {};
  return {*accent, *space};
}

}  // namespace

std::vector<Chord> ChooseKeys(const KeyTable& table, std::uint32_t keysym,
                              std::uint32_t character, const TypingState& state) {
  if (state.group >= 0) {
    std::vector<Chord> chords = InGroup(table, keysym, character, state.group, state);
    if (!chords.empty() || !state.shortcut) return chords;
    // A shortcut is read by the key: the one that carries the character in another group,
    // as the keyboard's second legend shows it.
  }
  for (int g = 0; g < table.groups; ++g) {
    std::vector<Chord> chords = InGroup(table, keysym, character, g, state);
    if (!chords.empty()) return chords;
  }
  return {};
}

std::vector<int> SpareKeycodes(const std::vector<std::uint32_t>& map, int first, int perKey,
                               const std::vector<int>& keep, std::size_t count) {
  std::vector<int> spares = keep;
  if (perKey <= 0) return spares;
  const int last = first + static_cast<int>(map.size()) / perKey - 1;
  for (int kc = last; kc >= first && spares.size() < count; --kc) {
    const auto syms = map.begin() + static_cast<std::ptrdiff_t>(kc - first) * perKey;
    if (std::find(spares.begin(), spares.end(), kc) == spares.end() &&
        std::all_of(syms, syms + perKey, [](std::uint32_t s) { return s == 0; }))
      spares.push_back(kc);
  }
  return spares;
}

}  // namespace platform::unix_shared
