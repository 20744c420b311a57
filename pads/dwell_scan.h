// Typing without a precise click: dwell (the pointer resting on a key types it) and switch
// scanning (the keys are highlighted in turn and a click anywhere on a pad picks).
#pragma once

#include <optional>

#include "core/pad_forms.h"
#include "runtime/forms.h"

namespace tastra {

// After the settings are read: watches the pointer while either is switched on, and
// nothing at all while both are off.
void StartDwellAndScanning();
// The strip's timers that run them.
void DwellTick();
void ScanTick();

// What each does with a pointer event on a pad; true keeps the event from the pad.
bool DwellSees(platform::Form& pad, const platform::BackendEvent& e, float x, float y);
bool ScanningSees(platform::Form& pad, const platform::BackendEvent& e, float x, float y);
void StartDwell();
void StartScanning();
// The strip expanded or collapsed by anything but a switch: the rows again from the first.
void ScanPadsChanged();

// What both share: the pad a form is, and what a press at a point of it (client twips)
// acts on, an enabled button of its own (the strip's "Exit", "Min", "Sym") or the key its
// touch label dispatches to.
std::optional<PadId> PadOf(platform::Form& f);
platform::CommandButton* KeyUnder(platform::Form& f, PadId pad, float x, float y);

}  // namespace tastra
