// The compact Key Pad's own part of its life: one touch zone and its place; and the pieces
// that make it this build's Key Pad. Unlike the full Key Pad it places the ghost button when
// it loads but does not show it (pads/keypad/FrmkeyPad.cpp).
#include "pads/keypad/FrmkeyPad.h"
#include "pads/pad_life.h"
#include "touch/zones.h"

namespace tastra {

using namespace platform;

namespace {

constexpr double kCompactLeftShift = 100;

void BuildZones(Form& keyPad) {
  StretchTouchLabel(keyPad);
  BuildZoneMap();
}

void Place(Form& keyPad, float width, float height) {
  PlaceAtBottom(keyPad, kCompactLeftShift, width, height);
}

}  // namespace

const KeyPadBuild& ThisBuildsKeyPad() {
  static const KeyPadBuild build{CompactKeyPadDesign, BuildZones, Place, /*compact*/ true,
                                 kCompactLeftShift};
  return build;
}

}  // namespace tastra
