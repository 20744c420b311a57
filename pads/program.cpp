#include <exception>
#include <string>

#include "core/common.h"
#include "core/pad_forms.h"
#include "pads/pads.h"
#include "runtime/runtime.h"
#include "touch/latches.h"

namespace tastra {

namespace {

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
