// The keys through the compositor's virtual keyboard, on the Wayland backend's connection:
// the keymap of our own lives with it.
#pragma once

#include "backends/key_output.h"

namespace platform::wayland {

class WaylandBackend;

class VirtualKeyboardKeys : public KeyOutput {
 public:
  explicit VirtualKeyboardKeys(WaylandBackend& w) : w_(w) {}
  void InjectKey(const KeyEvent& e) override;
  bool SendKeySequence(const std::vector<KeyStroke>& keys) override;
  KeyState OwnKeyState(Key k) override;
  void ReleaseAll() override;
  KeyRoute Route() const override { return KeyRoute::VirtualKeyboard; }

 private:
  WaylandBackend& w_;
};

}  // namespace platform::wayland
