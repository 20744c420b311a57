#include "core/pad_forms.h"
#include "pads/pads.h"
#include "platform/runtime.h"

namespace tastra {

void StartProgram() {
  platform::Form& strip = frmTastra();
  strip.Load();
  // A second instance has closed its strip inside the load.
  if (strip.IsLoaded()) strip.Show();
}

int RunProgram() {
  StartProgram();
  platform::RunMessageLoop();
  return 0;
}

}  // namespace tastra
