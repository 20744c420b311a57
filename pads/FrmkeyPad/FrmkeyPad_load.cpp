// The full Key Pad's life: its touch-zone grid, its keys, its place, its ghost button.
#include "pads/FrmkeyPad/FrmkeyPad.h"
#include "pads/pad_life.h"
#include "touch/zones.h"

namespace tastra {

using namespace platform;

namespace {

constexpr double kKeyPadLeftShift = 200;

void BuildTouchZones(Form&) { BuildZoneGrid(); }

}  // namespace

void PlaceKeyPad(Form& keyPad, float width, float height) {
  PlaceAtBottom(keyPad, kKeyPadLeftShift, width, height);
}

void InstallKeyPadLife(Form& form) {
  InstallKeyPadEvents(form, BuildTouchZones, /*showGhostButton*/ true);
}

}  // namespace tastra
