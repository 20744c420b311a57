// The tastra build: its compact Key Pad with one touch zone, on the headless backend.
#include <gtest/gtest.h>

#include <string>

#include "pads/pad_life.h"
#include "runtime/runtime.h"
#include "tests/pads/pads_scenario.h"

namespace tastra::testing {
namespace {

// Leaves the pads as they start: the strip is never expanded here, so these are the values the Key
// Pad has from loading alone.
TEST(CompactKeyPad, IsTheKeyPadOfThisBuild) {
  SimProgram p(Build("tastra"));
  EXPECT_TRUE(CompactKeyPad());
  EXPECT_EQ(cmdKey(FrmkeyPad()).Count(), 49);
  EXPECT_EQ(FrmkeyPad().Width(), 11295 + 90);
  // On the 28800 wide work area, (28800 - 11385) / 2 - 100 = 8607.5. A float holds the half
  // exactly, so plain equality is enough.
  EXPECT_EQ(FrmkeyPad().Height(), 3315 + 360);
  // Centred less 100 twips, on the work area's bottom edge.
  EXPECT_EQ(FrmkeyPad().Left(), 8607.5f);
  EXPECT_EQ(FrmkeyPad().Top(), 15600 - 3675);
  EXPECT_EQ(cmdKey(FrmkeyPad())(keypad::CapsLock).Tag(), "capslock");
  EXPECT_EQ(cmdKey(FrmkeyPad())(keypad::Backslash).Tag(), "\\");
  // The key is disabled, yet a tap on it types: touches arrive through the label laid over the
  // keys and are matched by zone.
  EXPECT_FALSE(cmdKey(FrmkeyPad())(keypad::Q).Enabled());
  EXPECT_EQ(p.Window(FrmkeyPad()).alpha, 100);
  EXPECT_TRUE(p.Window(FrmkeyPad()).topmost);
}

TEST(CompactKeyPad, HasOneZoneWhateverTheSettingsSay) {
  SimProgram p(WithSettings("keypadrownum=9\r\nkeypadcolnum=3\r\n", "tastra"));
  platform::ControlArray<platform::Label>& zones = lblPad(FrmkeyPad());
  ASSERT_EQ(zones.Count(), 1);
  EXPECT_EQ(zones(0).Left(), 0);
  EXPECT_EQ(zones(0).Top(), 0);
  EXPECT_EQ(zones(0).Width(), 11385);
  EXPECT_EQ(zones(0).Height(), 3675);
  // Zone 0 marks the 49 keys with -1. What follows them in its row, and the whole of the other
  // rows, must stay 0, hence the second loop's start at 49 for zone 0 only.
  for (int k = 0; k < 49; ++k) EXPECT_EQ(padState.zoneMap[0][k], -1) << k;
  for (int z = 0; z < kZoneCount; ++z)
    for (int k = z == 0 ? 49 : 0; k < kZoneKeyCount; ++k) ASSERT_EQ(padState.zoneMap[z][k], 0);
}

struct TouchCase {
  const char* name;
  float x, y;
  std::vector<int> pressed;  // virtual keys pressed, in order
};

TEST(CompactKeyPad, EveryCornerOfThePadReachesItsKeyThroughZoneZero) {
  const TouchCase cases[] = {
      {"Q, top left", 1400, 400, {81}},
      {"Bksp, top right", 11200, 400, {8}},
      {"Ctrl, bottom left: latched", 300, 3000, {17}},
      {"Prt Sn, bottom right", 10900, 3000, {44}},
      {"Q over W: the lower index", 1850, 400, {81}},
  };
  // Each case gets a program of its own, since the latched Ctrl would otherwise carry over into
  // the next one.
  for (const TouchCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimProgram p(Build("tastra"));
    ClickStrip(p, kMin);
    p.Tap(FrmkeyPad(), c.x, c.y, p.Now() + 0.1);
    p.Run(p.Now() + 0.5);
    std::vector<int> pressed;
    for (const auto& e : p.sim.keyEvents)
      if (e.down) pressed.push_back(e.key);
    EXPECT_EQ(pressed, c.pressed);
  }
}

TEST(CompactKeyPad, ControlStripWinsItsOverlapAndFoldsThePad) {
  SimProgram p(Build("tastra"));
  ClickStrip(p, kMin);
  // "Gh" (0..255) overlaps CapsLock (240..1215) from 240 to 255: the control key wins.
  p.Tap(FrmkeyPad(), 250, 1200, p.Now() + 0.1);
  p.Run(p.Now() + 0.5);
  // -1 is on. The latch still at 0 shows that the touch at 250 went to "Gh" alone and not to
  // CapsLock as well.
  EXPECT_EQ(padState.ghostMode, -1);
  EXPECT_EQ(padState.capsLatch, 0);
  // Ghost mode has to end first: it makes the pad click-through, so the touches on "Mi" below
  // would not reach it.
  TouchGhostButton(p);
  EXPECT_EQ(padState.ghostMode, 0);
  // Over "Gh" at 0, 840 of the Key Pad: 8607.5 + 40, 11925 + 300.
  EXPECT_EQ(frmGhostButton().Left(), 8647.5f);
  EXPECT_EQ(frmGhostButton().Top(), 13065);
  EXPECT_EQ(frmGhostButton().Width(), 255);

  TouchControl(p, kMi);
  EXPECT_EQ(FrmkeyPad().Width(), 255);
  TouchControl(p, kMi);
  // Unfolding does not return to the 11385 of loading but to 240 more; the height stays the same.
  EXPECT_EQ(FrmkeyPad().Width(), 11625);
  EXPECT_EQ(FrmkeyPad().Height(), 3675);
}

TEST(CompactKeyPad, TheGhostButtonFollowsFoldsAndDrags) {
  SimProgram p(Build("tastra"));
  ClickStrip(p, kMin);
  ExpectTheGhostButtonFollowsTheKeyPad(p, {0, 840, 255, 795});
}

TEST(CompactKeyPad, TheUncoveredBandOfAnUnfoldedPadPlacesTheGhostButton) {
  SimProgram p(Build("tastra"));
  ClickStrip(p, kMin);
  // Folded and unfolded first, because the pad as loaded is only 11385 wide and has no band beyond
  // its label. Unfolded, 11625 less the 90 of frame gives the 11535.
  TouchControl(p, kMi);
  TouchControl(p, kMi);
  FrmkeyPad().SetLeft(2000);
  // The touch label ends at 11385; the unfolded client area reaches 11535.
  p.Move(FrmkeyPad(), 11450, 1000, p.Now() + 0.1);
  p.Run(p.Now() + 0.3);
  EXPECT_EQ(frmGhostButton().Left(), 2000 + 40);
}

TEST(CompactKeyPad, LoadPlacesTheGhostButtonOverGhWithoutShowingIt) {
  SimProgram p(Build("tastra", false));
  FrmkeyPad().Load();
  EXPECT_FALSE(Shown(p, "frmGhostButton"));
  // "Gh" at 0, 840 of the Key Pad at 8607.5, 11925.
  EXPECT_EQ(frmGhostButton().Left(), 8607.5f + 40);
  EXPECT_EQ(frmGhostButton().Top(), 11925 + 840 + 300);
  EXPECT_EQ(frmGhostButton().Width(), 255);
  EXPECT_EQ(frmGhostButton().Height(), 795);
  // Checks the window itself and not just the form's properties; at this resolution its pixels and
  // the form's twips are the same numbers.
  EXPECT_EQ(p.Window(frmGhostButton()).outer.top, 13065);
}

TEST(CompactKeyPad, StartsCollapsedAndReloadsWithItsColours) {
  SimProgram p(WithSettings("keybgdcolor=255\r\nkeyfgdcolor=65280\r\n", "tastra"));
  EXPECT_TRUE(Shown(p, "frmTastra"));
  EXPECT_FALSE(Shown(p, "FrmkeyPad"));
  EXPECT_FALSE(Shown(p, "frmGhostButton"));
  // Closed at 0.3, the pad is made again by the tick at 0.5, so the run to 0.6 sees the new one.
  // It must come back hidden, with the colours of the settings applied again.
  p.sim.Close(0.3, p.Win(FrmkeyPad()));
  p.Run(0.6);
  ASSERT_NE(p.sim.Find("FrmkeyPad"), nullptr);
  EXPECT_FALSE(Shown(p, "FrmkeyPad"));
  for (int k = 0; k < 49; ++k) {
    platform::CommandButton& key = cmdKey(FrmkeyPad())(k);
    EXPECT_EQ(key.BackColor(), 255);
    EXPECT_EQ(platform::GetPropA(key.hWnd(), "VorlColor"), 65280);
  }
  ClickStrip(p, kExit);
  EXPECT_EQ(p.sim.keyEvents.size(), 4u);
}

// Its room is the unfolded 11625 twips and 100 on each side: at 1280 pixels of 96 dpi, 1.62 of
// the asked 2; folded and unfolded, it lies inside.
TEST(CompactKeyPad, ALargerScaleIsLoweredUntilItFits) {
  // 1280 pixels at 96 dpi are 19200 twips, and 19200 / (11625 + 200) is 1.623. At 1.63 the room
  // needed would be 19275, too much.
  SimOptions o = WithSettings("scale=2\r\n", "tastra");
  o.configure = [](platform::sim::SimBackend& s) {
    s.ppi = 96;
    s.screen = {1280, 800};
    s.workArea = {0, 0, 1280, 800};
  };
  ::testing::internal::CaptureStderr();
  SimProgram p(o);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tastra: scale=2 does not fit the 1280x800 work area; the pads are drawn at 1.62\n");
  EXPECT_DOUBLE_EQ(platform::Screen::Scale(), 1.62);
  const float right = padState.workArea.right;
  // Both widths are tried: the one the pad loads with and the wider one it takes after unfolding,
  // which is the one that limits the scale.
  for (const float width : {11385.0f, keypad::kUnfoldedWidth}) {
    PlaceKeyPad(FrmkeyPad(), width, keypad::kUnfoldedHeight);
    EXPECT_GE(FrmkeyPad().Left(), 0) << width;
    EXPECT_LE(FrmkeyPad().Left() + width, right) << width;
  }
}

}  // namespace
}  // namespace tastra::testing
