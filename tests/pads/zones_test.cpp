// The full Key Pad's touch-zone grid and which keys each zone hit-tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/pads/pads_scenario.h"
#include "touch/zones.h"

namespace tastra::testing {
namespace {

std::string Grid(int columns, int rows) {
  return "keypadrownum=" + std::to_string(columns) + "\r\nkeypadcolnum=" + std::to_string(rows) +
         "\r\n";
}

bool Mapped(int zone, int key) { return padState.zoneMap[zone][key] == -1; }

std::size_t SpaceBarPresses(SimProgram& p) {
  std::size_t n = 0;
  for (const auto& e : p.sim.keyEvents) n += e.key == 32 && e.down ? 1 : 0;
  return n;
}

std::size_t QPresses(SimProgram& p) {
  std::size_t n = 0;
  for (const auto& e : p.sim.keyEvents) n += e.key == 'Q' && e.down ? 1 : 0;
  return n;
}

TEST(ZoneGrid, DefaultIsFourColumnsByTwoRowsNumberedRowByRow) {
  SimProgram p;
  platform::ControlArray<platform::Label>& zones = lblPad(FrmkeyPad());
  ASSERT_EQ(zones.Count(), 8);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(zones(k).Caption(), std::to_string(k));
    EXPECT_EQ(zones(k).Left(), (k % 4) * 2910);  // outer 11640 / 4
    EXPECT_EQ(zones(k).Top(), (k / 4) * 1845);   // outer 3690 / 2
    EXPECT_EQ(zones(k).Width(), 2910);
    EXPECT_EQ(zones(k).Height(), 1845);
    EXPECT_TRUE(zones(k).Visible());
    EXPECT_TRUE(zones(k).Border());
  }
  // A key is in every zone that holds one of its corners: Q (960..1740, 0..795) in zone 0
  // alone; the space bar (3000..7935, 2520..3315) in zones 5 and 6; M (7320..8745,
  // 1680..2475) crosses both boundaries and is in zones 2, 3, 6 and 7.
  const std::vector<std::pair<int, std::vector<int>>> keyZones = {
      {0, {0}}, {29, {5, 6}}, {16, {2, 3, 6, 7}}};
  for (const auto& [key, inZones] : keyZones) {
    for (int z = 0; z < 8; ++z) {
      const bool expected = std::find(inZones.begin(), inZones.end(), z) != inZones.end();
      EXPECT_EQ(Mapped(z, key), expected) << "key " << key << " zone " << z;
    }
  }
}

TEST(ZoneGrid, ThreeColumnsLeaveTheMiddleOfTheSpaceBarDead) {
  SimProgram p(WithSettings(Grid(3, 2)));
  ASSERT_EQ(lblPad(FrmkeyPad()).Count(), 6);
  // The middle column, 3880..7760, lies inside the space bar, which holds no corner there.
  EXPECT_FALSE(Mapped(4, 29));
  ClickStrip(p, kMin);
  const platform::CommandButton& space = cmdKey(FrmkeyPad())(keypad::Space);
  p.Tap(FrmkeyPad(), SimProgram::CentreX(space), SimProgram::CentreY(space), p.Now() + 0.1);
  p.Run(p.Now() + 0.5);
  EXPECT_EQ(SpaceBarPresses(p), 0u);
  p.Tap(FrmkeyPad(), 3300, SimProgram::CentreY(space), p.Now() + 0.1);
  p.Run(p.Now() + 0.5);
  EXPECT_EQ(SpaceBarPresses(p), 1u);
}

struct GridCase {
  const char* name;
  int columns, rows;
  int zones;
  bool everyZoneMapsAKey = true;
};

TEST(ZoneGrid, StaysWithinTheKeyZoneMap) {
  const GridCase cases[] = {
      {"1 x 1: one zone over the pad", 1, 1, 1},
      {"9 x 3: 27 zones", 9, 3, 27},
      // Columns narrower than the wide keys: some hold no key corner and find nothing.
      {"27 x 1", 27, 1, 27, false},
      {"7 x 4 = 28: the default grid instead", 7, 4, 8},
      {"huge on both axes: the default grid", 32767, 32767, 8},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimProgram p(WithSettings(Grid(c.columns, c.rows)));
    platform::ControlArray<platform::Label>& zones = lblPad(FrmkeyPad());
    ASSERT_EQ(zones.Count(), c.zones);
    bool everyZone = true;
    for (int z = 0; z < c.zones; ++z) {
      bool any = false;
      for (int k = 0; k < 50; ++k) any = any || Mapped(z, k);
      everyZone = everyZone && any;
    }
    EXPECT_EQ(everyZone, c.everyZoneMapsAKey);
    for (int k = 0; k < 50; ++k) {
      bool any = false;
      for (int z = 0; z < c.zones; ++z) any = any || Mapped(z, k);
      EXPECT_TRUE(any) << "key " << k << " is in no zone";
    }
    for (int z = c.zones; z < kZoneCount; ++z)
      for (int k = 0; k < kZoneKeyCount; ++k) ASSERT_FALSE(Mapped(z, k));
    // The settings are kept as read and written back.
    ClickStrip(p, kExit);
    EXPECT_NE(p.ReadSettings().find(Grid(c.columns, c.rows)), std::string::npos);
  }
}

// A key whose bottom edge lies on the boundary of two zone rows is in the zones of both,
// and a touch on it is found from either row.
TEST(ZoneGrid, AKeyOnARowBoundaryIsHitFromBothRows) {
  SimProgram p;
  ClickStrip(p, kMin);
  platform::ControlArray<platform::Label>& zones = lblPad(FrmkeyPad());
  const float boundary = zones(4).Top();
  ASSERT_EQ(boundary, zones(0).Top() + zones(0).Height());
  platform::CommandButton& q = cmdKey(FrmkeyPad())(keypad::Q);
  q.SetTop(boundary - q.Height());
  BuildZoneMap();
  EXPECT_TRUE(Mapped(0, 0));
  EXPECT_TRUE(Mapped(4, 0));
  EXPECT_FALSE(Mapped(1, 0));

  struct Touch {
    const char* name;
    float y;
    int zone;
  };
  const Touch touches[] = {{"upper row, inside the key", boundary - 100, 0},
                           {"lower row, on the key's bottom edge", boundary, 4}};
  const float x = SimProgram::CentreX(q);
  for (const Touch& t : touches) {
    SCOPED_TRACE(t.name);
    // The row's label takes the touch: on the boundary the later label lies on top.
    platform::Label* label = nullptr;
    zones.ForEach([&](platform::Label& l) {
      if (l.Contains(x, t.y)) label = &l;
    });
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->Index(), t.zone);
    const std::size_t before = QPresses(p);
    p.Tap(FrmkeyPad(), x, t.y, p.Now() + kApart, 0.05);
    p.Run(p.Now() + kApart + 0.5);
    EXPECT_EQ(QPresses(p), before + 1);
  }
}

TEST(ZoneGrid, ATouchTestsOnlyTheKeysOfItsZone) {
  SimProgram p;
  ClickStrip(p, kMin);
  // A key unmapped from its zone is passed over even under the touch.
  padState.zoneMap[0][0] = 0;
  const platform::CommandButton& q = cmdKey(FrmkeyPad())(keypad::Q);
  p.Tap(FrmkeyPad(), SimProgram::CentreX(q), SimProgram::CentreY(q), p.Now() + 0.1);
  p.Run(p.Now() + 0.5);
  for (const auto& e : p.sim.keyEvents) EXPECT_NE(e.key, 81);
}

}  // namespace
}  // namespace tastra::testing
