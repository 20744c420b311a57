/*
 * Reaches the pad windows through function pointers that InstallPadWindows stores, so this code
 * needs nothing from whatever builds them. Before that call the form accessors throw, while the
 * special-key spans are merely empty.
 */
#include "core/pad_forms.h"

#include <stdexcept>

namespace tastra {

namespace {

// Value-initialised, so the pointers start null, which is what Use tests for.
PadWindows installed{};

platform::Form& Use(platform::Form& (*accessor)()) {
  if (accessor == nullptr) throw std::logic_error("a pad was used before the pads were installed");
  return accessor();
}

}  // namespace

void InstallPadWindows(const PadWindows& windows) { installed = windows; }

platform::Form& frmTastra() { return Use(installed.strip); }
platform::Form& FrmkeyPad() { return Use(installed.keyPad); }
platform::Form& frmSymPad() { return Use(installed.symPad); }
platform::Form& frmGhostButton() { return Use(installed.ghostButton); }

platform::Form& PadForm(PadId pad) {
  switch (pad) {
    case kStrip:
      return frmTastra();
    case kKeyPad:
      return FrmkeyPad();
    case kSymPad:
      return frmSymPad();
    case kGhostButton:
      break;
  }
  // A value outside the enumerators also ends here, as the ghost button.
  return frmGhostButton();
}

std::span<const SpecialKey> SymPadSpecialKeys() { return installed.symPadSpecialKeys; }
std::span<const SpecialKey> KeyPadSpecialKeys() { return installed.keyPadSpecialKeys; }

}  // namespace tastra
