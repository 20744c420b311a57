#include <exception>
#include <string>

#include "core/common.h"
#include "core/pad_forms.h"
#include "pads/frmGhostButton/frmGhostButton.h"
#include "pads/frmSymPad/frmSymPad.h"
#include "pads/frmTastra/frmTastra.h"
#include "pads/keypad/FrmkeyPad.h"
#include "pads/pads.h"
#include "runtime/runtime.h"
#include "touch/latches.h"

namespace tastra {

namespace {

// The one object of a form: built from its design, its handlers installed on first use.
template <platform::FormDesign (*Design)(), void (*Touch)(platform::Form&),
          void (*Life)(platform::Form&)>
platform::Form& WiredForm() {
  static platform::Form form(Design());
  static const bool wired = (Touch(form), Life(form), true);
  (void)wired;
  return form;
}

platform::Form& Strip() { return WiredForm<TastraDesign, InstallTastraTouch, InstallTastraLife>(); }
platform::Form& SymPad() {
  return WiredForm<SymPadDesign, InstallSymPadTouch, InstallSymPadLife>();
}
platform::Form& GhostButton() {
  return WiredForm<GhostButtonDesign, InstallGhostButtonTouch, InstallGhostButtonLife>();
}

// A fault that ends the run still lets go of every modifier the program may hold down. The
// settings file keeps what it had: the state it would be written from may be half changed.
void EndAfterFault(const char* what) {
  SayOnStderr(std::string("ending after an error: ") + what);
  try {
    ReleaseModifiersAtExit();
  } catch (...) {
  }
}

}  // namespace

void InstallPads(const KeyPadBuild& keyPad) {
  InstallKeyPad(keyPad);
  InstallPadWindows(
      {Strip, KeyPadForm, SymPad, GhostButton, sympad::kSpecialKeys, keypad::kSpecialKeys});
}

void StartProgram() {
  platform::Form& strip = frmTastra();
  strip.Load();
  // A second instance has closed its strip inside the load.
  if (strip.IsLoaded())
    strip.Show();
  else if (platform::App::PrevInstance())
    SayOnStderr("already running; this copy ends");
}

int RunProgram() {
  try {
    StartProgram();
    platform::RunMessageLoop();
    return platform::CurrentBackend().ExitStatus();
  } catch (const std::exception& e) {
    EndAfterFault(e.what());
  } catch (...) {
    EndAfterFault("an unknown exception");
  }
  return 1;
}

}  // namespace tastra
