// The Symbol Pad: its design table, its keys by name, its special keys, and the two halves of
// its event wiring.
#pragma once

#include "core/pad_forms.h"
#include "runtime/forms.h"

namespace tastra {

namespace sympad {

// cmdKey by index.
enum KeyIndex : int {
  BracketLeft = 0, BracketRight = 1, Backslash = 2, Semicolon = 3, Apostrophe = 4, Comma = 5,
  Period = 6, Slash = 7, Tab = 8, Ctrl = 9, Alt = 10, Home = 11, End = 12, Enter = 13,
  Space = 14, Shift = 15, PrintScreen = 16,
};

// What the special keys do; every other key types its tag.
// clang-format off
inline constexpr SpecialKey kSpecialKeys[] = {
    {Ctrl,        KeyRole::Ctrl},
    {Alt,         KeyRole::Alt},
    {Shift,       KeyRole::Shift},
    {PrintScreen, KeyRole::PrintScreen},
};
// clang-format on

}  // namespace sympad

platform::FormDesign SymPadDesign();
// The lblPad pointer handlers.
void InstallSymPadTouch(platform::Form& form);
// Load, Unload, timers, clicks and the window's own pointer events.
void InstallSymPadLife(platform::Form& form);

}  // namespace tastra
