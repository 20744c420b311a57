// The keys through the compositor's virtual keyboard, on the Wayland backend's connection and
// seat: the virtual keyboard, the keymap of our own and the keys held are all the sender's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "backends/key_output.h"
#include "backends/wayland/wl_connect.h"

struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace platform::wayland {

class VirtualKeyboardKeys : public KeyOutput {
 public:
  VirtualKeyboardKeys(WaylandShare& share, zwp_virtual_keyboard_manager_v1* manager,
                      std::string appName);
  ~VirtualKeyboardKeys() override;
  VirtualKeyboardKeys(const VirtualKeyboardKeys&) = delete;
  VirtualKeyboardKeys& operator=(const VirtualKeyboardKeys&) = delete;

  void InjectKey(const KeyEvent& e) override;
  bool SendKeySequence(const std::vector<KeyStroke>& keys) override;
  KeyState OwnKeyState(Key k) override;
  void ReleaseAll() override;
  KeyRoute Route() const override { return KeyRoute::VirtualKeyboard; }

 private:
  struct KeyEntry {
    std::uint32_t plain, shifted;
  };
  void Start();
  std::string KeymapText() const;
  void ReadModifierBits(const std::string& text);
  void UploadKeymap(const std::string& text);
  int KeycodeFor(std::uint32_t keysym, int* level);
  void SendKey(int keycode, bool down);
  void SendModifiers();
  bool TypeKeysym(std::uint32_t keysym);
  std::string HeldKeyNames() const;

  WaylandShare& share_;
  zwp_virtual_keyboard_manager_v1* manager_;
  std::string appName_;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  std::vector<KeyEntry> keys_;  // keycode - kFirstKeycode
  std::size_t fixedKeys_ = 0;
  std::size_t nextSpare_ = 0;
  std::map<int, bool> keyDown_;  // keycode
  std::uint32_t modsDown_ = 0, modsLocked_ = 0;
  std::uint32_t modShift_ = 1, modLock_ = 2, modControl_ = 4, modAlt_ = 8, modSuper_ = 64;
  std::set<int> pressedSinceQuery_;  // keycodes
};

}  // namespace platform::wayland
