// The four windows, reachable from every layer: each accessor returns the form object, and
// using it loads the window. The pads install them once at start-up (pads/pads.h); the
// layers below reach them only through here.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/forms.h"

namespace tastra {

// The pad a touch came from.
enum PadId : std::int16_t { kStrip = 1, kKeyPad = 2, kSymPad = 3, kGhostButton = 4 };

platform::Form& frmTastra();
platform::Form& FrmkeyPad();  // the full Key Pad in tastra3, the compact one in tastra
platform::Form& frmSymPad();
platform::Form& frmGhostButton();
platform::Form& PadForm(PadId pad);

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

// What a special key does instead of typing its tag.
enum class KeyRole { Shift, Ctrl, Alt, CapsLock, PrintScreen, Desktop, Explorer };
struct SpecialKey {
  int index;  // in the pad's cmdKey
  KeyRole role;
};
// Each pad's special keys, beside its key names (both Key Pads share theirs); every other key
// types its tag.
std::span<const SpecialKey> SymPadSpecialKeys();
std::span<const SpecialKey> KeyPadSpecialKeys();

// What the pads give the layers below them. Each accessor builds its form and wires its
// handlers on its first call.
struct PadWindows {
  platform::Form& (*strip)();
  platform::Form& (*keyPad)();
  platform::Form& (*symPad)();
  platform::Form& (*ghostButton)();
  std::span<const SpecialKey> symPadSpecialKeys;
  std::span<const SpecialKey> keyPadSpecialKeys;
};
void InstallPadWindows(const PadWindows& windows);

}  // namespace tastra
