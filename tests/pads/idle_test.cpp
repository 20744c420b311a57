// The strip's tick: idle auto-hide in its three modes, the limits of the idle count, and
// the wake-up from a fade.
#include "pads/idle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "runtime/runtime.h"
#include "tests/pads/pads_scenario.h"

namespace tastra::testing {
namespace {

// Expanded at 0.1 s, so the ticks at 0.25, 0.5, ... count and the 20th is at 5.0 s.
void Expand(SimProgram& p) {
  ClickStrip(p, kMin);
  ASSERT_EQ(padState.stripCollapsed, 0);
  ASSERT_LT(p.Now(), 0.25);
}

void ExpectPadsAlpha(SimProgram& p, int alpha) {
  for (platform::Form* f : {&FrmkeyPad(), &frmTastra(), &frmSymPad()})
    EXPECT_EQ(p.Window(*f).alpha, alpha) << f->Name();
}

std::size_t KeyEventsFor(SimProgram& p, int vk) {
  std::size_t n = 0;
  for (const auto& e : p.sim.keyEvents) n += e.key == vk ? 1 : 0;
  return n;
}

void TouchQ(SimProgram& p, double at) {
  const platform::CommandButton& q = cmdKey(FrmkeyPad())(keypad::Q);
  p.Tap(FrmkeyPad(), SimProgram::CentreX(q), SimProgram::CentreY(q), at, 0.05);
}

TEST(IdleFade, TheTwentiethCountedTickFadesAndTheWakingTouchTypesNothing) {
  SimProgram p(WithSettings("autotrans=9\r\n"));
  Expand(p);
  // Clicks on the strip's buttons reach the buttons, not a touch label: no reset.
  p.Run(2.0);
  ClickStrip(p, kSym);
  ClickStrip(p, kSym);
  p.Run(4.9);
  EXPECT_EQ(padState.idleTicks, 19);
  EXPECT_EQ(padState.autoFaded, 0);
  ExpectPadsAlpha(p, 100);
  p.Run(5.0);
  EXPECT_EQ(padState.autoFaded, -1);
  EXPECT_EQ(padState.idleTicks, 0);
  ExpectPadsAlpha(p, 9);
  EXPECT_EQ(p.Window(frmGhostButton()).alpha, 1);
  EXPECT_EQ(padState.stripCollapsed, 0);

  const std::size_t before = p.sim.keyEvents.size();
  p.Move(FrmkeyPad(), 1200, 400, 6.0);
  TouchQ(p, 6.05);  // inside the 0.2 s after the restore: swallowed whole
  int fadedLate = 0, fadedAfter = 0;
  Sample(p, 6.19, padState.autoFaded, fadedLate);
  Sample(p, 6.21, padState.autoFaded, fadedAfter);
  p.Run(6.5);
  ExpectPadsAlpha(p, 100);
  EXPECT_EQ(fadedLate, -1);
  EXPECT_EQ(fadedAfter, 0);
  EXPECT_EQ(p.sim.keyEvents.size(), before);
  TouchQ(p, 6.05 + kApart);
  p.Run(7.5);
  EXPECT_EQ(KeyEventsFor(p, 81), 2u);
}

TEST(IdleFade, MovementDuringTheWakeKeepsTouchesIgnoredUntilTheLastRestore) {
  SimProgram p;
  Expand(p);
  p.Run(5.0);
  ASSERT_EQ(padState.autoFaded, -1);
  // A long stroke over the strip: 400 moves, one every millisecond. Each lands inside the
  // wake's wait; none may start a wait of its own.
  int deepest = 0;
  for (int i = 0; i < 400; ++i) {
    p.Move(frmTastra(), 3000 + i, 300, 6.0 + i * 0.001);
    p.sim.At(6.0005 + i * 0.001,
             [&deepest] { deepest = std::max(deepest, platform::DispatchDepth()); });
  }
  const double last = 6.399;
  TouchQ(p, last + 0.15);
  int fadedLate = 0, fadedAfter = 0;
  Sample(p, last + 0.19, padState.autoFaded, fadedLate);
  Sample(p, last + 0.21, padState.autoFaded, fadedAfter);
  p.Run(7.0);
  EXPECT_EQ(fadedLate, -1);
  EXPECT_EQ(fadedAfter, 0);
  EXPECT_EQ(KeyEventsFor(p, 81), 0u);
  ExpectPadsAlpha(p, 100);
  EXPECT_GE(deepest, 1);
  EXPECT_LE(deepest, 2);
}

TEST(IdleFade, FadesAgainAfterEveryFurtherIdlePeriod) {
  SimProgram p;
  Expand(p);
  p.Run(5.0);
  p.Move(frmTastra(), 3000, 100, 5.1);
  p.Run(5.4);
  ASSERT_EQ(padState.autoFaded, 0);
  p.Run(10.1);  // 20 ticks from 5.25 on
  EXPECT_EQ(padState.autoFaded, -1);
}

struct ModeCase {
  const char* name;
  const char* settings;
  bool fades, ghosts, collapses;
  bool symPad = false;
};

TEST(IdleAutoHide, ActsByMode) {
  const ModeCase cases[] = {
      {"mode 0 fades", "autohidemode=0\r\n", true, false, false},
      {"mode 7 fades", "autohidemode=7\r\n", true, false, false},
      {"mode -3 fades", "autohidemode=-3\r\n", true, false, false},
      {"mode 1 ghosts beside the Key Pad", "autohidemode=1\r\n", false, true, false},
      // No ghost button and a click-through strip would leave no way back.
      {"mode 1 beside the Symbol Pad fades", "autohidemode=1\r\nsymmode=True\r\n", true, false,
       false, true},
      {"mode 2 collapses", "autohidemode=2\r\n", false, false, true},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimProgram p(WithSettings(std::string(c.settings) + "autotrans=9\r\n"));
    Expand(p);
    p.Run(4.9);
    EXPECT_EQ(padState.idleTicks, 19);
    p.Run(5.0);
    EXPECT_EQ(padState.autoFaded, c.fades ? -1 : 0);
    EXPECT_EQ(padState.ghostMode, c.ghosts ? -1 : 0);
    EXPECT_EQ(padState.stripCollapsed, c.collapses ? -1 : 0);
    EXPECT_EQ(ClickThrough(p, frmTastra()), c.ghosts);
    EXPECT_EQ(p.Window(frmTastra()).alpha, c.collapses ? 100 : 9);
    EXPECT_EQ(p.Window(frmGhostButton()).alpha, c.ghosts ? 100 : 1);
    // A fade goes on counting; ghosted or collapsed, nothing is counted.
    p.Run(7.5);
    EXPECT_EQ(padState.idleTicks, c.fades ? 10 : 0);
    if (c.ghosts) {
      EXPECT_EQ(frmGhostButton().Left(), 11060);  // over "Gh"
      TouchGhostButton(p);
      EXPECT_EQ(padState.ghostMode, 0);
      ExpectPadsAlpha(p, 100);  // normalTrans, not the autoTrans it was entered with
    }
    if (c.fades) {
      p.Move(c.symPad ? frmSymPad() : FrmkeyPad(), 100, 100, p.Now() + 0.1);
      p.Run(p.Now() + 0.5);
      EXPECT_EQ(padState.autoFaded, 0);
      ExpectPadsAlpha(p, 100);
    }
    if (c.collapses) {
      EXPECT_FALSE(Shown(p, "FrmkeyPad"));
      ClickStrip(p, kMin);
      EXPECT_TRUE(Shown(p, "FrmkeyPad"));
    }
  }
}

// Closed through its frame, the Key Pad is made again hidden by the next tick, its ghost
// button hidden with it: ghost mode would leave nothing on screen to touch.
TEST(IdleAutoHide, ModeOneWithTheKeyPadClosedFadesAndWakes) {
  SimProgram p(WithSettings("autohidemode=1\r\nautotrans=9\r\n"));
  Expand(p);
  p.sim.Close(0.3, p.Win(FrmkeyPad()));
  p.Run(0.6);
  ASSERT_TRUE(FrmkeyPad().IsLoaded());
  ASSERT_FALSE(Shown(p, "FrmkeyPad"));
  ASSERT_FALSE(Shown(p, "frmGhostButton"));
  p.Run(5.0);
  EXPECT_EQ(padState.ghostMode, 0);
  EXPECT_EQ(padState.autoFaded, -1);
  EXPECT_FALSE(ClickThrough(p, frmTastra()));
  ExpectPadsAlpha(p, 9);
  EXPECT_EQ(p.Window(frmGhostButton()).alpha, 1);

  p.Move(frmTastra(), 3000, 300, 5.5);
  p.Run(6.0);
  EXPECT_EQ(padState.autoFaded, 0);
  ExpectPadsAlpha(p, 100);
  const platform::CommandButton& one = cmdKey(frmTastra())(2);
  p.Tap(frmTastra(), SimProgram::CentreX(one), SimProgram::CentreY(one), 6.1, 0.05);
  p.Run(6.6);
  EXPECT_EQ(KeyEventsFor(p, '1'), 2u);
}

// Folded to "Mi" the Key Pad hides its ghost button: ghost mode would leave the pad and the
// strip click-through with nothing to touch. It fades instead, and unfolding brings the
// ghost button back as ghost mode's way in.
TEST(IdleAutoHide, ModeOneWithTheKeyPadFoldedFades) {
  SimProgram p(WithSettings("autohidemode=1\r\nautotrans=9\r\n"));
  Expand(p);
  TouchControl(p, kMi);
  ASSERT_EQ(padState.keyPadFolded, -1);
  ASSERT_FALSE(Shown(p, "frmGhostButton"));
  p.Run(p.Now() + 5.5);
  EXPECT_EQ(padState.ghostMode, 0);
  EXPECT_EQ(padState.autoFaded, -1);
  EXPECT_FALSE(ClickThrough(p, FrmkeyPad()));
  EXPECT_FALSE(ClickThrough(p, frmTastra()));
  ExpectPadsAlpha(p, 9);

  p.Move(FrmkeyPad(), 100, 100, p.Now() + 0.1);
  p.Run(p.Now() + 0.5);
  EXPECT_EQ(padState.autoFaded, 0);
  TouchControl(p, kMi);
  ASSERT_EQ(padState.keyPadFolded, 0);
  EXPECT_TRUE(Shown(p, "frmGhostButton"));
  p.Run(p.Now() + 5.5);
  EXPECT_EQ(padState.ghostMode, -1);
}

TEST(IdleAutoHide, ANegativeTimeSwitchesItOff) {
  SimProgram p(WithSettings("autohidetime=-1\r\n"));
  EXPECT_EQ(padState.autoHideTime, -1);  // only 0 becomes 5
  Expand(p);
  p.Run(30.0);
  EXPECT_EQ(padState.autoFaded, 0);
  EXPECT_EQ(padState.idleTicks, 0);
  ExpectPadsAlpha(p, 100);
}

TEST(IdleAutoHide, ALongTimeCountsPastTheSixteenBitRange) {
  SimProgram p(WithSettings("autohidetime=32767\r\n"));
  Expand(p);
  // 4 x 32767 = 131068 ticks; start two ticks short of it.
  padState.idleTicks = 131066;
  p.Run(0.25);
  EXPECT_EQ(padState.idleTicks, 131067);
  EXPECT_EQ(padState.autoFaded, 0);
  p.Run(0.5);
  EXPECT_EQ(padState.autoFaded, -1);
  EXPECT_EQ(padState.idleTicks, 0);
}

TEST(IdleAutoHide, TheCountStandsWhileCollapsedAndGoesOnAfterwards) {
  SimProgram p;
  Expand(p);
  p.Run(2.5);
  ASSERT_EQ(padState.idleTicks, 10);
  ClickStrip(p, kMin);
  p.Run(20.0);
  EXPECT_EQ(padState.idleTicks, 10);
  ClickStrip(p, kMin);
  p.Run(22.4);
  EXPECT_EQ(padState.idleTicks, 19);
  p.Run(22.5);
  EXPECT_EQ(padState.autoFaded, -1);
}

}  // namespace
}  // namespace tastra::testing
