// The keys through XTest, on the X11 backend's connection: its keymap, spare keycodes and
// key guardian serve the sender, and its event loop gives the spare keycodes back.
#pragma once

#include "backends/key_output.h"

namespace platform::x11 {

class X11Backend;

class XTestKeys : public KeyOutput {
 public:
  explicit XTestKeys(X11Backend& x) : x_(x) {}
  void InjectKey(const KeyEvent& e) override;
  bool SendKeySequence(const std::vector<KeyStroke>& keys) override;
  KeyState OwnKeyState(Key k) override;
  void ReleaseAll() override;
  KeyRoute Route() const override { return KeyRoute::XTest; }

 private:
  X11Backend& x_;
};

}  // namespace platform::x11
