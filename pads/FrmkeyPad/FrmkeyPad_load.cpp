// The full Key Pad's own part of its life: the touch-zone grid and its place.
#include "pads/FrmkeyPad/FrmkeyPad.h"
#include "pads/pad_life.h"
#include "touch/zones.h"

namespace tastra {

using namespace platform;

namespace {

constexpr double kKeyPadLeftShift = 200;

}  // namespace

void BuildKeyPadZones(Form&) { BuildZoneGrid(); }

void PlaceKeyPad(Form& keyPad, float width, float height) {
  PlaceAtBottom(keyPad, kKeyPadLeftShift, width, height);
}

}  // namespace tastra
