// The keys through XTest, on the X11 backend's connection: its keymap, spare keycodes and
// key guardian serve the key output through XTestPort (x11_connect.h), and its event loop
// gives the spare keycodes back.
#pragma once

#include "backends/key_output.h"
#include "backends/x11/x11_connect.h"

namespace platform::x11 {

class XTestKeys : public KeyOutput {
 public:
  explicit XTestKeys(XTestPort& x) : x_(x) {}
  void InjectKey(const KeyEvent& e) override;
  bool SendKeySequence(const std::vector<KeyStroke>& keys) override;
  KeyState OwnKeyState(Key k) override;
  void ReleaseAll() override;
  KeyRoute Route() const override { return KeyRoute::XTest; }

 private:
  XTestPort& x_;
};

}  // namespace platform::x11
