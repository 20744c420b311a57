// Key names for test messages: a failed comparison of key events says "Alt up", not 18.
#pragma once

#include <string>
#include <utility>

#include "backends/backend.h"

namespace tastra::testing {

// Tries the table, then characters, then function keys; a code that fits none still gets a text
// with its number, so a message never lacks a name.
inline std::string KeyName(int vk) {
  using platform::Key;
  static const std::pair<Key, const char*> kNames[] = {
      {Key::Backspace, "Backspace"},
      {Key::Tab, "Tab"},
      {Key::Clear, "Clear"},
      {Key::Enter, "Enter"},
      {Key::Shift, "Shift"},
      {Key::Ctrl, "Ctrl"},
      {Key::Alt, "Alt"},
      {Key::CapsLock, "CapsLock"},
      {Key::Escape, "Escape"},
      {Key::Space, "Space"},
      {Key::PageUp, "PageUp"},
      {Key::PageDown, "PageDown"},
      {Key::End, "End"},
      {Key::Home, "Home"},
      {Key::Left, "Left"},
      {Key::Up, "Up"},
      {Key::Right, "Right"},
      {Key::Down, "Down"},
      {Key::PrintScreen, "PrintScreen"},
      {Key::Insert, "Insert"},
      {Key::Delete, "Delete"},
      {Key::SuperLeft, "Win"},
      {Key::SuperRight, "RightWin"},
  };
  // A plain search from the top, so the first entry with this code wins.
  for (const auto& [key, name] : kNames)
    if (static_cast<int>(key) == vk) return name;
  // Digits and capital letters have their ASCII codes as key codes: 65 gives "A".
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
    return std::string(1, static_cast<char>(vk));
  // Relies on F1 to F16 having consecutive codes: F1 + 4 gives "F5".
  if (vk >= static_cast<int>(Key::F1) && vk <= static_cast<int>(Key::F16))
    return "F" + std::to_string(vk - static_cast<int>(Key::F1) + 1);
  return "key " + std::to_string(vk);
}

}  // namespace tastra::testing
