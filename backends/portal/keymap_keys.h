// Where a keysym lives in the compositor's keymap: the evdev key code and the modifiers its
// level needs. The portal takes key codes: keysyms alone are dropped or misread by some
// compositors when they are not on the layout's base level.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

struct xkb_keymap;

namespace platform::portal {

struct KeyChord {
  int keycode = 0;  // evdev
  bool shift = false;
  bool level3 = false;  // AltGr
  bool operator==(const KeyChord&) const = default;
};

class KeymapKeys {
 public:
  // Takes a reference of its own on the keymap.
  explicit KeymapKeys(xkb_keymap* keymap);
  ~KeymapKeys();
  KeymapKeys(const KeymapKeys&) = delete;
  KeymapKeys& operator=(const KeymapKeys&) = delete;

  // The key typing keysym on the first layout, the plainest level first; a keysym that is
  // a character is also found under another keysym typing the same character.
  std::optional<KeyChord> Find(std::uint32_t keysym);
  // The keys that give Shift and AltGr; 0 when the layout has none.
  int ShiftKeycode() const { return shiftKeycode_; }
  int Level3Keycode() const { return level3Keycode_; }
  // The keysym at a key's base level, 0 when none.
  std::uint32_t BaseKeysym(int keycode) const;

 private:
  std::optional<KeyChord> Search(std::uint32_t keysym, bool byCharacter) const;
  // The modifier bits a modifier key sets when it is held, 0 when the layout lacks the key.
  std::uint32_t ModifierKey(std::uint32_t keysym, int* keycode) const;

  xkb_keymap* keymap_;
  std::uint32_t shiftMask_ = 0, level3Mask_ = 0;
  int shiftKeycode_ = 0, level3Keycode_ = 0;
  std::map<std::uint32_t, std::optional<KeyChord>> cache_;
};

// The compositor's current keymap.
class KeymapProvider {
 public:
  virtual ~KeymapProvider() = default;
  // Reads what changed without waiting; true when the keymap is a new one.
  virtual bool Refresh() = 0;
  virtual xkb_keymap* keymap() const = 0;
};

// A keymap from layout names, for tools and tests that have no compositor to ask.
xkb_keymap* KeymapFromNames(const std::string& layout, const std::string& variant);

}  // namespace platform::portal
