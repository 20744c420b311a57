// The keys as the program and every key output number them, shared by the window backends
// (the keyboard's state) and the key outputs (backends/key_output.h).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A key, numbered as the pads number keys (the VK_* of winapi.h, so Win32 passes it on as it
// stands): a letter or digit by its upper-case character, F1 to F16 from 112 on, the rest as
// named here. A backend maps the number to one of its own keys.
enum class Key : std::uint8_t {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Clear = 12,
  Enter = 13,
  Shift = 16,
  Ctrl = 17,
  Alt = 18,
  CapsLock = 20,
  Escape = 27,
  Space = 32,
  PageUp = 33,
  PageDown = 34,
  End = 35,
  Home = 36,
  Left = 37,
  Up = 38,
  Right = 39,
  Down = 40,
  PrintScreen = 44,
  Insert = 45,
  Delete = 46,
  Digit0 = '0',
  Digit9 = '9',
  A = 'A',
  Z = 'Z',
  SuperLeft = 91,
  SuperRight = 92,
  F1 = 112,
  F16 = 127,
};

// One key going down or up, as if typed on the keyboard.
struct KeyEvent {
  Key key = Key::None;
  bool down = true;
  // Carried on by a system whose key events have room for them (Win32); others ignore them.
  std::uint8_t scanHint = 0;  // a hardware scan code; 0: the system's own
  std::uintptr_t tag = 0;     // tells the program's own keys from the user's to input hooks
  bool operator==(const KeyEvent&) const = default;
};

// A key's state when asked.
struct KeyState {
  bool down = false;
  bool pressedSinceLastAsked = false;  // went down (and maybe up) since the last question
  bool operator==(const KeyState&) const = default;
};

// One element of a key sequence: a character (UTF-8, one code point) or a named key.
// Names arrive in one canonical spelling: BACKSPACE, BREAK, CAPSLOCK, DELETE, DOWN, END,
// ENTER, ESC, HELP, HOME, INSERT, LEFT, NUMLOCK, PGDN, PGUP, PRTSC, RIGHT, SCROLLLOCK, TAB,
// UP, F1 to F16.
struct KeyStroke {
  enum class Kind { Character, Named } kind = Kind::Character;
  std::string text;  // the character, or the key name
  int modifiers = 0;  // held while the key is typed: kShift | kCtrl | kAlt
  static constexpr int kShift = 1, kCtrl = 2, kAlt = 4;
  bool operator==(const KeyStroke&) const = default;
};

}  // namespace platform
