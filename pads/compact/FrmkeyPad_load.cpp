// The compact Key Pad's own part of its life: one touch zone and its place. Unlike the full
// Key Pad it places the ghost button when it loads but does not show it (pads/pad_life.cpp).
#include "pads/FrmkeyPad/FrmkeyPad.h"
#include "pads/pad_life.h"
#include "touch/zones.h"

namespace tastra {

using namespace platform;

namespace {

constexpr double kCompactLeftShift = 100;

}  // namespace

void BuildKeyPadZones(Form& keyPad) {
  StretchTouchLabel(keyPad);
  BuildZoneMap();
}

void PlaceKeyPad(Form& keyPad, float width, float height) {
  PlaceAtBottom(keyPad, kCompactLeftShift, width, height);
}

}  // namespace tastra
