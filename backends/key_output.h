// How the program's keys reach the applications: one sender per mechanism (XTest, a Wayland
// virtual keyboard, the desktop portal, SendInput, the headless record), each in a file of its
// own and chosen at start-up beside the window backend (system_backend.cpp).
#pragma once

#include <functional>
#include <vector>

#include "backends/keys.h"

namespace platform {

class KeyOutput {
 public:
  virtual ~KeyOutput() = default;
  virtual void InjectKey(const KeyEvent& e) = 0;                        // one key down or up
  virtual bool SendKeySequence(const std::vector<KeyStroke>& keys) = 0; // false: not typed
  virtual KeyState OwnKeyState(Key k) = 0;  // what our own injected keys hold down
  virtual void ReleaseAll() = 0;            // every key we hold goes up (exit, crash path)
  virtual const char* Name() const = 0;     // "XTest", "virtual keyboard", ... for the one line

  // Set by the runtime: a sender calls it when the Shift it holds goes down, or up from down,
  // so that a window backend that cannot see injected keys hears of it.
  std::function<void()> shiftChanged;

 protected:
  void NoteShift() {
    if (shiftChanged) shiftChanged();
  }
};

}  // namespace platform
