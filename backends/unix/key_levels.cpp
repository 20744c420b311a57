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

// The chord that gets the key's level with the fewest modifiers changed, then the plainest
// level; the exact keysym before another one typing the same character.
std::optional<Chord> Cheapest(const KeyTable& t, std::uint32_t keysym, std::uint32_t character,
                              int group, const TypingState& s) {
  const std::uint32_t pressable = t.shift | t.level3;
  for (bool byCharacter : {false, true}) {
    std::optional<Chord> best;
    int bestCost = INT_MAX;
    for (const KeyLevel& l : t.levels) {
      if (l.group != GroupOfKey(group, l.groups) || !Types(l, keysym, character, byCharacter))
        continue;
      const std::uint32_t now = s.mods & l.typeMods;
      const std::uint32_t press = l.mods & ~now, lift = now & ~l.mods;
      // A lock, or a modifier the user holds, cannot be changed for the key.
      if ((press & ~pressable) != 0 || (lift & ~s.liftable) != 0) continue;
      const int cost = (std::popcount(press) + std::popcount(lift)) * 256 + l.level;
      if (cost >= bestCost) continue;
      bestCost = cost;
      best = Chord{l.keycode, press, lift};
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
