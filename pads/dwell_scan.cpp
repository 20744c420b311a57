#include "pads/dwell_scan.h"

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "runtime/runtime.h"

namespace tastra {

void StartDwellAndScanning() {
  ResetDwell();
  if (padState.dwellTime <= 0) return;
  frmTastra().OnTimer("tmrDwell") = [] { DwellTick(); };
  platform::WatchPointer([](platform::Form& pad, const platform::BackendEvent& e, float x, float y) {
    return DwellSees(pad, e, x, y);
  });
}

}  // namespace tastra
