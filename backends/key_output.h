// The key outputs: how the program's keys reach the applications, one per mechanism (XTest, a
// Wayland virtual keyboard, the desktop portal, SendInput, the headless record), each in files
// of its own and chosen at start-up beside the window backend (system_backend.cpp). Not to be
// taken for the key sender (core/key_sender.cpp), which decides what a pad's key types and
// when, and hands it to the one key output through the runtime.
#pragma once

#include <functional>
#include <vector>

#include "backends/keys.h"

namespace platform {

// Which way the keys go: what start-up pairs with each window backend, and what the one line
// names when the pairing is not the usual one.
enum class KeyRoute { Nowhere, XTest, VirtualKeyboard, Portal, SendInput, Headless };

// "XTest", "the virtual keyboard", ... as the one line says it.
inline const char* KeyRouteName(KeyRoute r) {
  switch (r) {
    case KeyRoute::XTest: return "XTest";
    case KeyRoute::VirtualKeyboard: return "the virtual keyboard";
    case KeyRoute::Portal: return "the desktop portal";
    case KeyRoute::SendInput: return "SendInput";
    case KeyRoute::Headless: return "the headless record";
    case KeyRoute::Nowhere: break;
  }
  return "no keys";
}

// The Key Pad's "Dsktop" and "Explo": Win+D and Win+E on Windows.
enum class DesktopAction { ShowDesktop, OpenFileManager };

class KeyOutput {
 public:
  virtual ~KeyOutput() = default;
  virtual void InjectKey(const KeyEvent& e) = 0;                        // one key down or up
  virtual bool SendKeySequence(const std::vector<KeyStroke>& keys) = 0; // false: not typed
  virtual KeyState OwnKeyState(Key k) = 0;  // what our own injected keys hold down
  virtual void ReleaseAll() = 0;            // every key we hold goes up (exit, crash path)
  // The way the keys go now: a key output that waits for a grant answers for its fallback.
  virtual KeyRoute Route() const = 0;
  const char* Name() const { return KeyRouteName(Route()); }
  // Where the Windows key makes no such shortcut (GNOME, KDE) a key output does what the key
  // means itself, or nothing, and answers true: the shortcut's keys are then not sent.
  virtual bool TakeDesktopAction(DesktopAction) { return false; }

  // Set by the runtime: a key output calls it when the Shift it holds goes down, or up from down,
  // so that a window backend that cannot see injected keys hears of it.
  std::function<void()> shiftChanged;

 protected:
  void NoteShift() {
    if (shiftChanged) shiftChanged();
  }
};

}  // namespace platform
