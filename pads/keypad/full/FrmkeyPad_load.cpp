// The full Key Pad's own part of its life: the touch-zone grid and its place; and the pieces
// that make it this build's Key Pad.
#include "pads/keypad/FrmkeyPad.h"
#include "pads/pad_life.h"
#include "touch/zones.h"

namespace tastra {

using namespace platform;

namespace {

constexpr double kKeyPadLeftShift = 200;

void BuildZones(Form&) { BuildZoneGrid(); }

void Place(Form& keyPad, float width, float height) {
  PlaceAtBottom(keyPad, kKeyPadLeftShift, width, height);
}

}  // namespace

const KeyPadBuild& ThisBuildsKeyPad() {
  static const KeyPadBuild build{FullKeyPadDesign, BuildZones, Place, /*compact*/ false,
                                 kKeyPadLeftShift};
  return build;
}

}  // namespace tastra
