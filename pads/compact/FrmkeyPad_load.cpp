// The compact Key Pad's life: one touch zone, its keys, its place. Unlike the full Key
// Pad it places the ghost button when it loads but does not show it.
#include "pads/FrmkeyPad/FrmkeyPad.h"
#include "pads/pad_life.h"
#include "touch/zones.h"

namespace tastra {

using namespace platform;

namespace {

constexpr double kCompactLeftShift = 100;

void BuildTouchZone(Form& keyPad) {
  StretchTouchLabel(keyPad);
  BuildZoneMap();
}

}  // namespace

void PlaceKeyPad(Form& keyPad, float width, float height) {
  PlaceAtBottom(keyPad, kCompactLeftShift, width, height);
}

void InstallKeyPadLife(Form& form) {
  InstallKeyPadEvents(form, BuildTouchZone, /*showGhostButton*/ false);
}

}  // namespace tastra
