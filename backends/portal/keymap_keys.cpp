/*
 * Answers which keys type a keysym in an xkb keymap and which modifiers a key sets. The
 * constructor finds the Shift and level-3 keys, then ReadLevels flattens the keymap into one table
 * row per key, group, level and modifier set; Find hands that table to ChooseKeys with the
 * caller's typing state. The keymap is walked in xkb's key codes, while the table and the public
 * methods use evdev's. The object keeps its own keymap reference until it is destroyed, as
 * HeldMods and BaseKeysym go on asking the keymap.
 */
#include "backends/portal/keymap_keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstring>

namespace platform::portal {

namespace {

constexpr int kEvdevOffset = 8;  // xkb's key codes are evdev's plus 8
// X programs under XWayland have no key codes beyond the core protocol's.
constexpr xkb_keycode_t kLastX11Keycode = 255;

// The keys some layouts add to hold a level's modifier alone, with no key on any keyboard.
bool IsVirtualKey(xkb_keymap* keymap, xkb_keycode_t kc) {
  const char* name = xkb_keymap_key_get_name(keymap, kc);
  return name != nullptr && (std::strncmp(name, "LVL", 3) == 0 || std::strcmp(name, "MDSW") == 0);
}

xkb_keycode_t LastKeycode(xkb_keymap* keymap) {
  return std::min(xkb_keymap_max_keycode(keymap), kLastX11Keycode);
}

std::uint32_t ModBit(xkb_keymap* keymap, const char* name) {
  const xkb_mod_index_t i = xkb_keymap_mod_get_index(keymap, name);
  // Masks have 32 bits, so a modifier with a higher index counts as absent; 0 adds nothing when
  // masks are combined.
  return i == XKB_MOD_INVALID || i >= 32 ? 0 : 1u << i;
}

}  // namespace

KeymapKeys::KeymapKeys(xkb_keymap* keymap) : keymap_(xkb_keymap_ref(keymap)) {
  table_.shift = ModifierKey(XKB_KEY_Shift_L, &shiftKeycode_);
  // The right Shift is tried only when no left one sets a modifier; shiftKeycode_ then names the
  // key actually found.
  if (table_.shift == 0) table_.shift = ModifierKey(XKB_KEY_Shift_R, &shiftKeycode_);
  table_.level3 = ModifierKey(XKB_KEY_ISO_Level3_Shift, &level3Keycode_);
  lockMask_ = ModBit(keymap_, XKB_MOD_NAME_CAPS);
  shortcutMask_ = ModBit(keymap_, XKB_MOD_NAME_CTRL) | ModBit(keymap_, XKB_MOD_NAME_ALT) |
                  ModBit(keymap_, XKB_MOD_NAME_LOGO);
  ReadLevels();
}

KeymapKeys::~KeymapKeys() { xkb_keymap_unref(keymap_); }

void KeymapKeys::ReadLevels() {
  table_.groups = std::max<int>(1, static_cast<int>(xkb_keymap_num_layouts(keymap_)));
  const xkb_keycode_t min = xkb_keymap_min_keycode(keymap_), max = LastKeycode(keymap_);
  for (xkb_keycode_t kc = min; kc <= max; ++kc) {
    if (IsVirtualKey(keymap_, kc)) continue;
    const int groups = static_cast<int>(xkb_keymap_num_layouts_for_key(keymap_, kc));
    for (int g = 0; g < groups; ++g) {
      const auto group = static_cast<xkb_layout_index_t>(g);
      const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap_, kc, group);
      std::vector<unix_shared::KeyLevel> found;
      std::uint32_t typeMods = 0;
      for (xkb_level_index_t level = 0; level < levels; ++level) {
        const xkb_keysym_t* syms = nullptr;
        xkb_mod_mask_t masks[16];
        const std::size_t n = xkb_keymap_key_get_mods_for_level(keymap_, kc, group, level, masks, 16);
        // Gathered over all the key's levels: with level 0 reached by no modifier and level 1 by
        // Shift, typeMods ends as Shift's bit.
        for (std::size_t i = 0; i < n; ++i) typeMods |= masks[i];
        // A level of no symbol, or of several, types nothing here but still takes its sets.
        const xkb_keysym_t sym =
            xkb_keymap_key_get_syms_by_level(keymap_, kc, group, level, &syms) == 1 ? syms[0] : 0;
        // One row for each set that reaches the level, so a level with two sets gives two rows.
        // typeMods stays 0 until the last level is read.
        for (std::size_t i = 0; i < n; ++i)
          found.push_back({static_cast<int>(kc) - kEvdevOffset, g, groups,
                           static_cast<int>(level), sym, xkb_keysym_to_utf32(sym), masks[i], 0});
      }
      // The type's modifiers are those its levels are picked by.
      for (auto& l : found) l.typeMods = typeMods;
      table_.levels.insert(table_.levels.end(), found.begin(), found.end());
    }
  }
}

std::vector<Chord> KeymapKeys::Find(std::uint32_t keysym, const TypingState& state) const {
  return unix_shared::ChooseKeys(table_, keysym, xkb_keysym_to_utf32(keysym), state);
}

std::uint32_t KeymapKeys::ModsOfKey(std::uint32_t kc) const {
  xkb_state* state = xkb_state_new(keymap_);
  if (state == nullptr) return 0;
  // The state is fresh, with nothing else held, so the mask is this key's own contribution.
  xkb_state_update_key(state, kc, XKB_KEY_DOWN);
  const std::uint32_t mask = xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED);
  xkb_state_unref(state);
  return mask;
}

std::uint32_t KeymapKeys::HeldMods(int keycode) {
  // Results are kept, zeros included, so an ordinary key builds an xkb_state only the first time
  // it is asked about.
  auto it = heldMods_.find(keycode);
  if (it == heldMods_.end())
    it = heldMods_.emplace(keycode, ModsOfKey(static_cast<xkb_keycode_t>(keycode + kEvdevOffset)))
             .first;
  return it->second;
}

std::uint32_t KeymapKeys::ModifierKey(std::uint32_t keysym, int* keycode) const {
  *keycode = 0;
  const xkb_keycode_t min = xkb_keymap_min_keycode(keymap_), max = LastKeycode(keymap_);
  // Pass 0 looks at ordinary keys and pass 1 at virtual ones, so a virtual key is chosen only when
  // no ordinary key serves.
  for (int pass = 0; pass < 2; ++pass) {
    for (xkb_keycode_t kc = min; kc <= max; ++kc) {
      if (IsVirtualKey(keymap_, kc) != (pass == 1)) continue;
      const xkb_keysym_t* syms = nullptr;
      if (xkb_keymap_key_get_syms_by_level(keymap_, kc, 0, 0, &syms) != 1 || syms[0] != keysym)
        continue;
      // What holding the key really sets, whatever the modifier is named in this keymap.
      const std::uint32_t mask = ModsOfKey(kc);
      // A key may carry the symbol and yet set no modifier; the search then goes on to the next
      // one.
      if (mask == 0) continue;
      *keycode = static_cast<int>(kc) - kEvdevOffset;
      return mask;
    }
  }
  return 0;
}

std::uint32_t KeymapKeys::BaseKeysym(int keycode) const {
  const xkb_keysym_t* syms = nullptr;
  const auto kc = static_cast<xkb_keycode_t>(keycode + kEvdevOffset);
  // Takes the first symbol even where the level has several, whereas ModifierKey wants exactly
  // one.
  return xkb_keymap_key_get_syms_by_level(keymap_, kc, 0, 0, &syms) >= 1 ? syms[0] : 0;
}

xkb_keymap* KeymapFromNames(const std::string& layout, const std::string& variant) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context == nullptr) return nullptr;
  xkb_rule_names names{};
  names.layout = layout.c_str();
  names.variant = variant.c_str();
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  // The keymap holds its own reference on the context, so this one can go. The caller owns the
  // returned keymap and must unref it; nullptr means it did not compile.
  xkb_context_unref(context);
  return keymap;
}

}  // namespace platform::portal
