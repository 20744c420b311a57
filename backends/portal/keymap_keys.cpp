/*
 * Translates keysyms into evdev key codes plus Shift and AltGr, using the first layout of an xkb
 * keymap. The constructor first learns which keys set the two modifiers and which mask bits they
 * give; the search then compares those bits with the masks each level needs. Results, misses
 * included, are cached for the object's life, so a changed keymap needs a new object.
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

// With the cap at 255 the highest evdev code handed out is 247.
xkb_keycode_t LastKeycode(xkb_keymap* keymap) {
  return std::min(xkb_keymap_max_keycode(keymap), kLastX11Keycode);
}

}  // namespace

KeymapKeys::KeymapKeys(xkb_keymap* keymap) : keymap_(xkb_keymap_ref(keymap)) {
  // The right Shift is tried only if no left Shift key sets a modifier.
  shiftMask_ = ModifierKey(XKB_KEY_Shift_L, &shiftKeycode_);
  if (shiftMask_ == 0) shiftMask_ = ModifierKey(XKB_KEY_Shift_R, &shiftKeycode_);
  level3Mask_ = ModifierKey(XKB_KEY_ISO_Level3_Shift, &level3Keycode_);
}

KeymapKeys::~KeymapKeys() { xkb_keymap_unref(keymap_); }

std::uint32_t KeymapKeys::ModifierKey(std::uint32_t keysym, int* keycode) const {
  *keycode = 0;
  const xkb_keycode_t min = xkb_keymap_min_keycode(keymap_), max = LastKeycode(keymap_);
  // The first pass takes only real keys, the second only virtual ones, so a virtual key serves as
  // a last resort.
  for (int pass = 0; pass < 2; ++pass) {
    for (xkb_keycode_t kc = min; kc <= max; ++kc) {
      if (IsVirtualKey(keymap_, kc) != (pass == 1)) continue;
      const xkb_keysym_t* syms = nullptr;
      if (xkb_keymap_key_get_syms_by_level(keymap_, kc, 0, 0, &syms) != 1 || syms[0] != keysym)
        continue;
      // What holding the key really sets, whatever the modifier is named in this keymap.
      xkb_state* state = xkb_state_new(keymap_);
      if (state == nullptr) return 0;
      xkb_state_update_key(state, kc, XKB_KEY_DOWN);
      const std::uint32_t mask = xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED);
      xkb_state_unref(state);
      // A key can carry the keysym and yet set nothing here; the search then goes on to the next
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
  return xkb_keymap_key_get_syms_by_level(keymap_, kc, 0, 0, &syms) >= 1 ? syms[0] : 0;
}

std::optional<KeyChord> KeymapKeys::Find(std::uint32_t keysym) {
  auto it = cache_.find(keysym);
  if (it != cache_.end()) return it->second;
  std::optional<KeyChord> chord = Search(keysym, false);
  // The limit keeps control characters out: Return must not be found as another key that also
  // yields 0x0d.
  if (!chord && xkb_keysym_to_utf32(keysym) >= 0x20) chord = Search(keysym, true);
  cache_.emplace(keysym, chord);
  return chord;
}

std::optional<KeyChord> KeymapKeys::Search(std::uint32_t keysym, bool byCharacter) const {
  const std::uint32_t character = xkb_keysym_to_utf32(keysym);
  // The fewer modifiers a level needs, the likelier the application reads it right.
  const std::uint32_t wanted[] = {0, shiftMask_, level3Mask_, shiftMask_ | level3Mask_};
  const int choices = level3Mask_ == 0 ? 2 : 4;
  const xkb_keycode_t min = xkb_keymap_min_keycode(keymap_), max = LastKeycode(keymap_);
  // Modifier sets form the outer loop, so an unmodified level on a late key wins over a shifted
  // one on an early key.
  for (int choice = 0; choice < choices; ++choice) {
    for (xkb_keycode_t kc = min; kc <= max; ++kc) {
      const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap_, kc, 0);
      for (xkb_level_index_t level = 0; level < levels; ++level) {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap_, kc, 0, level, &syms) != 1) continue;
        // By character, 0x010020ac and EuroSign match, as both convert to U+20AC.
        if (byCharacter ? xkb_keysym_to_utf32(syms[0]) != character : syms[0] != keysym) continue;
        xkb_mod_mask_t masks[16];
        const std::size_t n = xkb_keymap_key_get_mods_for_level(keymap_, kc, 0, level, masks, 16);
        for (std::size_t i = 0; i < n; ++i) {
          // Only an exact mask counts: a level reachable solely with some other modifier is passed
          // over.
          if (masks[i] != wanted[choice]) continue;
          return KeyChord{static_cast<int>(kc) - kEvdevOffset, (masks[i] & shiftMask_) != 0,
                          level3Mask_ != 0 && (masks[i] & level3Mask_) != 0};
        }
      }
    }
  }
  return std::nullopt;
}

// The caller owns the returned reference; nullptr means the names did not compile. The keymap
// keeps its context alive by itself.
xkb_keymap* KeymapFromNames(const std::string& layout, const std::string& variant) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context == nullptr) return nullptr;
  xkb_rule_names names{};
  names.layout = layout.c_str();
  names.variant = variant.c_str();
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  xkb_context_unref(context);
  return keymap;
}

}  // namespace platform::portal
