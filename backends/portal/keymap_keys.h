// Where a character lives in the compositor's keymap: the evdev key code and the modifiers its
// level needs, in the group in use. The portal takes key codes: keysyms alone are dropped or
// misread by some compositors when they are not on the layout's base level.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "backends/unix/key_levels.h"

struct xkb_keymap;

namespace platform::portal {

using unix_shared::Chord;
using unix_shared::TypingState;

class KeymapKeys {
 public:
  // Takes a reference of its own on the keymap.
  explicit KeymapKeys(xkb_keymap* keymap);
  ~KeymapKeys();
  KeymapKeys(const KeymapKeys&) = delete;
  KeymapKeys& operator=(const KeymapKeys&) = delete;

  // The taps that type keysym in that state (evdev key codes); none when the layout has no
  // way. A keysym that is a character is also found under another keysym typing it.
  std::vector<Chord> Find(std::uint32_t keysym, const TypingState& state) const;
  // The keys that give Shift and AltGr; 0 when the layout has none.
  int ShiftKeycode() const { return shiftKeycode_; }
  int Level3Keycode() const { return level3Keycode_; }
  std::uint32_t ShiftMask() const { return table_.shift; }
  std::uint32_t Level3Mask() const { return table_.level3; }
  std::uint32_t LockMask() const { return lockMask_; }
  // Ctrl, Alt and the Win keys: what makes a key a shortcut.
  std::uint32_t ShortcutMask() const { return shortcutMask_; }
  // What holding the key sets; 0 for a key that is no modifier.
  std::uint32_t HeldMods(int keycode);
  // The keysym at a key's base level, 0 when none.
  std::uint32_t BaseKeysym(int keycode) const;
  int Groups() const { return table_.groups; }

 private:
  // The modifier bits a key sets when it is held, 0 when it sets none.
  std::uint32_t ModsOfKey(std::uint32_t xkbKeycode) const;
  // The modifier bits a modifier key sets when it is held, 0 when the layout lacks the key.
  std::uint32_t ModifierKey(std::uint32_t keysym, int* keycode) const;
  void ReadLevels();

  xkb_keymap* keymap_;
  unix_shared::KeyTable table_;
  std::uint32_t lockMask_ = 0, shortcutMask_ = 0;
  int shiftKeycode_ = 0, level3Keycode_ = 0;
  std::map<int, std::uint32_t> heldMods_;
};

// The compositor's current keymap.
class KeymapProvider {
 public:
  virtual ~KeymapProvider() = default;
  // Reads what changed without waiting; true when the keymap is a new one.
  virtual bool Refresh() = 0;
  virtual xkb_keymap* keymap() const = 0;
  // The group in use as the compositor last said; -1 when it has not said.
  virtual int group() const { return -1; }
};

// A keymap from layout names, for tools and tests that have no compositor to ask.
xkb_keymap* KeymapFromNames(const std::string& layout, const std::string& variant);

}  // namespace platform::portal
