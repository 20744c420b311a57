// The strip's "Min" and "Sym", the companion pads, and the Key Pad's control strip.
#include "pads/switching.h"

#include <gtest/gtest.h>

#include "tests/pads/pads_scenario.h"

namespace tastra::testing {
namespace {

TEST(Strip, MinCollapsesAndExpandsWithoutDrift) {
  SimProgram p;
  platform::Form& strip = frmTastra();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ClickStrip(p, kMin);
    EXPECT_EQ(padState.stripCollapsed, 0);
    EXPECT_EQ(strip.Width(), 10590);
    EXPECT_EQ(strip.Height(), 960);
    EXPECT_EQ(cmdEx(strip)(kMin).Height(), 615);
    EXPECT_TRUE(Shown(p, "FrmkeyPad"));
    EXPECT_TRUE(Shown(p, "frmGhostButton"));
    EXPECT_FALSE(Shown(p, "frmSymPad"));
    ClickStrip(p, kMin);
    EXPECT_EQ(padState.stripCollapsed, -1);
    EXPECT_EQ(strip.Width(), 455);
    EXPECT_EQ(strip.Height(), 700);
    EXPECT_EQ(cmdEx(strip)(kMin).Height(), 307.5f);
    EXPECT_FALSE(Shown(p, "FrmkeyPad"));
    EXPECT_FALSE(Shown(p, "frmGhostButton"));
    // The stub stays at the left end of the expanded strip's place.
    EXPECT_EQ(strip.Left(), 8747.5f);
    EXPECT_EQ(strip.Top(), -300);
  }
  // Every click hands the foreground back to the application being typed into.
  EXPECT_EQ(p.sim.foregroundRequests.size(), 6u);
  for (const auto& [time, window] : p.sim.foregroundRequests) EXPECT_EQ(window, p.sim.foreign);
}

TEST(Strip, SymSwitchesCompanionsAndKeepsTheKeyPadFolded) {
  SimProgram p;
  ClickStrip(p, kMin);
  TouchControl(p, kMi);
  ASSERT_EQ(padState.keyPadFolded, -1);
  EXPECT_EQ(FrmkeyPad().Width(), 255);
  EXPECT_EQ(FrmkeyPad().Height(), 310 + 700);
  const platform::sim::SimWindow& ghostBefore = p.Window(frmGhostButton());
  const platform::PixelRect ghostPlace = ghostBefore.outer;

  ClickStrip(p, kSym);
  EXPECT_EQ(padState.symMode, -1);
  EXPECT_TRUE(Shown(p, "frmSymPad"));
  EXPECT_FALSE(Shown(p, "FrmkeyPad"));
  EXPECT_FALSE(Shown(p, "frmGhostButton"));

  ClickStrip(p, kSym);
  EXPECT_EQ(padState.symMode, 0);
  EXPECT_FALSE(Shown(p, "frmSymPad"));
  EXPECT_TRUE(Shown(p, "FrmkeyPad"));
  EXPECT_EQ(FrmkeyPad().Width(), 255);  // still folded
  EXPECT_EQ(padState.keyPadFolded, -1);
  // The folded pad has no "Gh": showing the Key Pad again leaves the ghost button hidden.
  EXPECT_FALSE(Shown(p, "frmGhostButton"));

  TouchControl(p, kMi);
  EXPECT_EQ(padState.keyPadFolded, 0);
  EXPECT_EQ(FrmkeyPad().Width(), 11625);  // not the designed 11640
  EXPECT_EQ(FrmkeyPad().Height(), 3675);
  // Unfolded in place, it is back where it was, above the Key Pad.
  ASSERT_TRUE(Shown(p, "frmGhostButton"));
  EXPECT_GT(p.Window(frmGhostButton()).raisedSeq, p.Window(FrmkeyPad()).raisedSeq);
  EXPECT_EQ(p.Window(frmGhostButton()).outer.left, ghostPlace.left);
  EXPECT_EQ(p.Window(frmGhostButton()).outer.top, ghostPlace.top);
}

TEST(KeyPadControlStrip, TheGhostButtonFollowsFoldsAndDrags) {
  SimProgram p;
  ClickStrip(p, kMin);
  ExpectTheGhostButtonFollowsTheKeyPad(p, {2640, 2520, 375, 795});
}

TEST(KeyPadControlStrip, AKeyPadClosedWhileFoldedComesBackWorking) {
  SimProgram p;
  ClickStrip(p, kMin);
  TouchControl(p, kMi);
  ASSERT_EQ(padState.keyPadFolded, -1);
  p.sim.Close(p.Now() + 0.01, p.Win(FrmkeyPad()));
  p.Run(p.Now() + 0.3);  // the next tick creates it again
  ClickStrip(p, kMin);
  ClickStrip(p, kMin);
  ASSERT_TRUE(Shown(p, "FrmkeyPad"));
  EXPECT_EQ(FrmkeyPad().Width(), 11640);
  EXPECT_EQ(padState.keyPadFolded, 0);
  const platform::CommandButton& q = cmdKey(FrmkeyPad())(keypad::Q);
  p.Tap(FrmkeyPad(), SimProgram::CentreX(q), SimProgram::CentreY(q), p.Now() + kApart);
  p.Run(p.Now() + 1.5);
  int qPresses = 0;
  for (const auto& e : p.sim.keyEvents) qPresses += e.key == 81 && e.down ? 1 : 0;
  EXPECT_EQ(qPresses, 1);
}

TEST(Strip, SymWhileCollapsedShowsTheCompanionAnyway) {
  SimProgram p;
  ClickStrip(p, kSym);
  EXPECT_EQ(padState.stripCollapsed, -1);
  EXPECT_TRUE(Shown(p, "frmSymPad"));
}

struct AlphaCase {
  const char* name;
  std::int16_t ghostMode;
  std::int16_t start;
  int key;
  std::int16_t after;
};

TEST(KeyPadControlStrip, AlphaKeysStepBy20WithinRange) {
  const AlphaCase cases[] = {
      {"up at 235", 0, 235, kUp, 255},       {"up at 240 stays", 0, 240, kUp, 240},
      {"down at 21", 0, 21, kDown, 1},       {"down at 20 stays", 0, 20, kDown, 20},
      {"up in ghost mode", -1, 30, kUp, 50}, {"down in ghost mode at 20", -1, 20, kDown, 20},
  };
  for (const AlphaCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimProgram p;
    ClickStrip(p, kMin);
    if (c.ghostMode != 0) TouchControl(p, kGh);
    std::int16_t& level = c.ghostMode != 0 ? padState.ghostTrans : padState.normalTrans;
    const std::int16_t other = c.ghostMode != 0 ? padState.normalTrans : padState.ghostTrans;
    level = c.start;
    padState.shiftLatch = 1;
    padState.capsLatch = 1;
    TouchControl(p, c.key);
    EXPECT_EQ(level, c.after);
    EXPECT_EQ(c.ghostMode != 0 ? padState.normalTrans : padState.ghostTrans, other);
    // Applied again even when the level did not move; the ghost button is left alone.
    for (platform::Form* f : {&FrmkeyPad(), &frmTastra(), &frmSymPad()})
      EXPECT_EQ(p.Window(*f).alpha, c.after) << f->Name();
    EXPECT_EQ(p.Window(frmGhostButton()).alpha, c.ghostMode != 0 ? 100 : 1);
    EXPECT_EQ(padState.shiftLatch, 0);
    EXPECT_EQ(padState.capsLatch, 1);
    EXPECT_EQ(padState.highlightedKey.Get(), &cmdEx(FrmkeyPad())(c.key));
  }
}

TEST(KeyPadControlStrip, ChangedLevelsAreWrittenAtExit) {
  SimProgram p;
  ClickStrip(p, kMin);
  TouchControl(p, kDown);
  TouchControl(p, kDown);
  ClickStrip(p, kExit);
  EXPECT_NE(p.ReadSettings().find("\r\nnormaltrans=60\r\n"), std::string::npos);
}

TEST(KeyPadControlStrip, DoesNothingWhileTheSymbolPadIsTheCompanion) {
  SimProgram p;
  padState.symMode = -1;
  FrmkeyPad().Show();  // reachable only by a stale window; the dispatcher still refuses
  TouchControl(p, kMi);
  EXPECT_EQ(padState.keyPadFolded, 0);
  EXPECT_EQ(FrmkeyPad().Width(), 11640);
}

}  // namespace
}  // namespace tastra::testing
