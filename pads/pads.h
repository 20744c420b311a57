// The four windows. Each accessor returns the form object; using it loads the window.
#pragma once

#include <string>

#include "platform/forms.h"

namespace tastra {

platform::Form& frmTastra();
platform::Form& FrmkeyPad();  // the full Key Pad in tastra3, the compact one in tastra
platform::Form& frmSymPad();
platform::Form& frmGhostButton();

// Short hands for the arrays the Parts name.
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

// Starts the program on the installed backend and runs it until the strip unloads.
int RunProgram();
// Loads the strip (the start-up) without entering the message loop (tests).
void StartProgram();

}  // namespace tastra
