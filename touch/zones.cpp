// The full Key Pad's touch zones and the table of which keys each zone hit-tests.
#include "touch/zones.h"

#include <algorithm>

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "runtime/runtime.h"

namespace tastra {

using namespace platform;

namespace {

constexpr int kDefaultColumns = 4;
constexpr int kDefaultRows = 2;

struct Edges {
  std::int16_t left, top, right, bottom;
};

Edges EdgesOf(const Control& c) {
  return {CInt(c.Left()), CInt(c.Top()), CInt(c.Width() + c.Left()), CInt(c.Height() + c.Top())};
}

bool Within(std::int16_t low, std::int16_t v, std::int16_t high) { return low <= v && v <= high; }

// One of the key's vertical edges within the zone's width and one of its horizontal edges
// within the zone's height: a key is in every zone that holds one of its corners.
bool Overlaps(const Edges& zone, const Edges& key) {
  return (Within(zone.left, key.left, zone.right) || Within(zone.left, key.right, zone.right)) &&
         (Within(zone.top, key.top, zone.bottom) || Within(zone.top, key.bottom, zone.bottom));
}

}  // namespace

void BuildZoneGrid() {
  Form& keyPad = FrmkeyPad();
  ControlArray<Label>& zones = lblPad(keyPad);
  int columns = padState.keypadRowNum;
  int rows = padState.keypadColNum;
  // The key-zone map has room for 27 zones; a larger grid falls back to the default one.
  if (columns < 1 || rows < 1 || columns * rows > kZoneCount) {
    columns = kDefaultColumns;
    rows = kDefaultRows;
  }
  Label& first = zones(0);
  first.SetTop(0);
  first.SetLeft(0);
  first.SetHeight(keyPad.Height() / static_cast<float>(rows));
  first.SetWidth(keyPad.Width() / static_cast<float>(columns));
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      if (i == 0 && j == 0) continue;
      const int n = zones.Count();
      Label& zone = zones.Load(n);
      const float h0 = zones(0).Height();
      const float w0 = zones(0).Width();
      zone.SetTop(static_cast<float>(i) * h0);
      zone.SetLeft(static_cast<float>(j) * w0);
      zone.SetHeight(h0);
      zone.SetWidth(w0);
      zone.SetCaption(Str(n));
      zone.SetVisible(true);
      zone.SetEnabled(true);
    }
  }
  BuildZoneMap();
}

void BuildZoneMap() {
  Form& keyPad = FrmkeyPad();
  ControlArray<Label>& zones = lblPad(keyPad);
  ControlArray<CommandButton>& keys = cmdKey(keyPad);
  const int zoneCount = std::min(zones.Count(), kZoneCount);
  const int keyCount = std::min(keys.Count(), kZoneKeyCount);
  for (int z = 0; z < zoneCount; ++z) {
    const Edges zone = EdgesOf(zones(z));
    for (int k = 0; k < keyCount; ++k) {
      if (Overlaps(zone, EdgesOf(keys(k)))) padState.zoneMap[z][k] = -1;
    }
  }
}

}  // namespace tastra
