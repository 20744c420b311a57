// The four windows, reachable from every layer: each accessor returns the form object, and
// using it loads the window. Each pad defines its own accessor beside its layout table.
#pragma once

#include <span>

#include "runtime/forms.h"

namespace tastra {

platform::Form& frmTastra();
platform::Form& FrmkeyPad();  // the full Key Pad in tastra3, the compact one in tastra
platform::Form& frmSymPad();
platform::Form& frmGhostButton();

// Short hands for the control arrays every pad's keys live in.
inline platform::ControlArray<platform::CommandButton>& cmdKey(platform::Form& f) {
  return f.Buttons("cmdKey");
}
inline platform::ControlArray<platform::CommandButton>& cmdEx(platform::Form& f) {
  return f.Buttons("cmdEx");
}
inline platform::ControlArray<platform::Label>& lblPad(platform::Form& f) {
  return f.Labels("lblPad");
}

// Whether this build's Key Pad is the compact one.
bool CompactKeyPad();

// What a special key does instead of typing its tag.
enum class KeyRole { Shift, Ctrl, Alt, CapsLock, PrintScreen, Desktop, Explorer };
struct SpecialKey {
  int index;  // in the pad's cmdKey
  KeyRole role;
};
// Each pad's special keys, the Symbol Pad's beside its layout table, the Key Pad's beside its
// key names (both Key Pads share them); every other key types its tag.
std::span<const SpecialKey> SymPadSpecialKeys();
std::span<const SpecialKey> KeyPadSpecialKeys();

}  // namespace tastra
