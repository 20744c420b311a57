/*
 * Ties each pad's pointer events to dwell and scanning, and resolves a point on a pad to the key
 * that a press there would act on.
 */
#include "pads/dwell_scan.h"

#include "core/pad_state.h"
#include "runtime/runtime.h"
#include "touch/dispatcher.h"

namespace tastra {

std::optional<PadId> PadOf(platform::Form& f) {
  for (PadId pad : {kStrip, kKeyPad, kSymPad, kGhostButton})
    if (&PadForm(pad) == &f) return pad;
  return std::nullopt;
}

platform::CommandButton* KeyUnder(platform::Form& f, PadId pad, float x, float y) {
  if (platform::CommandButton* b = f.EnabledButtonAt(x, y)) return b;
  platform::Label* l = f.LabelUnder(x, y);
  if (l == nullptr || l->ArrayName() != "lblPad") return nullptr;
  // KeyAt takes offsets from the label's corner: with the label at (720, 240), point (1000, 300)
  // becomes (280, 60).
  return KeyAt(pad, *l, x - l->Left(), y - l->Top());
}

void StartDwellAndScanning() {
  StartDwell();
  StartScanning();
  const bool dwell = padState.dwellTime > 0, scanning = padState.scanMode != 0;
  if (!dwell && !scanning) return;
  platform::WatchPointer(
      [dwell, scanning](platform::Form& pad, const platform::BackendEvent& e, float x, float y) {
        // Dwell goes first; scanning gets the event only if dwell returns false.
        if (dwell && DwellSees(pad, e, x, y)) return true;
        return scanning && ScanningSees(pad, e, x, y);
      });
}

}  // namespace tastra
