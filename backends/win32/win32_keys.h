// The keys through the system's input queue.
#pragma once

#include <map>

#include "backends/key_output.h"

namespace platform::win32 {

class SendInputKeys : public KeyOutput {
 public:
  void InjectKey(const KeyEvent& e) override;
  bool SendKeySequence(const std::vector<KeyStroke>& keys) override;
  KeyState OwnKeyState(Key k) override;
  void ReleaseAll() override;
  KeyRoute Route() const override { return KeyRoute::SendInput; }

 private:
  std::map<Key, bool> held_;  // by InjectKey; a sequence lets go of all it presses
};

}  // namespace platform::win32
