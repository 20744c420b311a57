// Typing without a precise click: dwell (the pointer resting on a key types it).
#pragma once

#include "runtime/forms.h"

namespace tastra {

// After the settings are read: watches the pointer while dwell is switched on, and nothing
// at all while it is off.
void StartDwellAndScanning();
// The strip's timer that runs it.
void DwellTick();

// What it does with a pointer event on a pad; true keeps the event from the pad.
bool DwellSees(platform::Form& pad, const platform::BackendEvent& e, float x, float y);
void ResetDwell();

}  // namespace tastra
