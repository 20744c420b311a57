// autoshow: the strip follows the focus of editable texts, and never goes from under a key
// being held or a latch that is set. The tray icon's Ghost entry.
#include <gtest/gtest.h>

#include "pads/remote_commands.h"
#include "runtime/runtime.h"
#include "tests/pads/pads_scenario.h"

namespace tastra::testing {
namespace {

using platform::RemoteCommand;

void TouchKey(SimProgram& p, int index) {
  const platform::CommandButton& k = cmdKey(FrmkeyPad())(index);
  const double at = p.Now() + kApart;
  p.Tap(FrmkeyPad(), SimProgram::CentreX(k), SimProgram::CentreY(k), at, 0.05);
  p.Run(at + 0.1);
}

constexpr const char* kAutoShow = "autoshow=True\r\nautohidetime=-1\r\n";

TEST(AutoShow, TheStripFollowsTheFocusOfTexts) {
  struct Case {
    const char* name;
    const char* settings;
    bool expandedBefore;
    RemoteCommand command;
    bool collapsedAfter;
  };
  const Case cases[] = {
      {"text focused, collapsed", kAutoShow, false, RemoteCommand::TextFocused, false},
      {"text focused, expanded", kAutoShow, true, RemoteCommand::TextFocused, false},
      {"text left, expanded", kAutoShow, true, RemoteCommand::TextLeft, true},
      {"text left, collapsed", kAutoShow, false, RemoteCommand::TextLeft, true},
      {"no autoshow: text focused", "autohidetime=-1\r\n", false, RemoteCommand::TextFocused,
       true},
      {"no autoshow: text left", "autohidetime=-1\r\n", true, RemoteCommand::TextLeft, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimProgram p(WithSettings(c.settings));
    if (c.expandedBefore) ClickStrip(p, kMin);
    SendCommandAndRun(p, c.command);
    EXPECT_EQ(padState.stripCollapsed, c.collapsedAfter ? -1 : 0);
    EXPECT_EQ(Shown(p, "FrmkeyPad"), !c.collapsedAfter);
    EXPECT_TRUE(Shown(p, "frmTastra"));
  }
}

// The focus moving to a pad is the keyboard in use.
TEST(AutoShow, FocusOnAPadCollapsesNothing) {
  SimProgram p(WithSettings(kAutoShow));
  SendCommandAndRun(p, RemoteCommand::TextFocused);
  p.sim.foreground = FrmkeyPad().Native();
  SendCommandAndRun(p, RemoteCommand::TextLeft);
  EXPECT_EQ(padState.stripCollapsed, 0);
}

// A latched Shift waits for its key: the strip stays until the key has taken it, then goes.
TEST(AutoShow, TextLeftWaitsForALatch) {
  SimProgram p(WithSettings(kAutoShow));
  SendCommandAndRun(p, RemoteCommand::TextFocused);
  TouchKey(p, keypad::ShiftLeft);
  ASSERT_EQ(padState.shiftLatch, 1);
  SendCommandAndRun(p, RemoteCommand::TextLeft);
  EXPECT_EQ(padState.stripCollapsed, 0);
  EXPECT_EQ(padState.shiftLatch, 1);
  EXPECT_TRUE(Shown(p, "FrmkeyPad"));
  TouchKey(p, keypad::Q);
  p.Run(p.Now() + 0.6);
  EXPECT_EQ(padState.shiftLatch, 0);
  EXPECT_EQ(padState.stripCollapsed, -1);
  EXPECT_TRUE(p.sim.InjectedDown().empty());
}

// A held key repeats on through the focus change, and the strip goes when it is let up; unless
// a text took the focus again meanwhile.
TEST(AutoShow, TextLeftWaitsForAHeldKey) {
  for (const bool focusBack : {false, true}) {
    SCOPED_TRACE(focusBack ? "focus back on a text" : "focus stays away");
    SimProgram p(WithSettings(kAutoShow));
    SendCommandAndRun(p, RemoteCommand::TextFocused);
    const platform::CommandButton& q = cmdKey(FrmkeyPad())(keypad::Q);
    const float x = SimProgram::CentreX(q), y = SimProgram::CentreY(q);
    const double down = p.Now() + kApart;
    p.Down(FrmkeyPad(), x, y, down);
    SendCommand(p, RemoteCommand::TextLeft, down + 1);
    if (focusBack) SendCommand(p, RemoteCommand::TextFocused, down + 1.5);
    int collapsedWhileHeld = 0;
    Sample(p, down + 1.9, padState.stripCollapsed, collapsedWhileHeld);
    p.Up(FrmkeyPad(), x, y, down + 2);
    p.Run(down + 3);
    EXPECT_EQ(collapsedWhileHeld, 0);
    int pressesAfterTextLeft = 0;
    for (const platform::sim::KeyEventRecord& e : p.sim.keyEvents)
      if (e.down && e.time > down + 1 && e.time < down + 2) ++pressesAfterTextLeft;
    EXPECT_GT(pressesAfterTextLeft, 4);  // the repeat ran on
    EXPECT_EQ(padState.stripCollapsed, focusBack ? 0 : -1);
    EXPECT_TRUE(p.sim.InjectedDown().empty());
  }
}

TEST(AutoShow, TheTrayMenusGhostEntryTogglesGhostMode) {
  SimProgram p(WithSettings("ghosttrans=40\r\nautohidetime=-1\r\n"));
  ClickStrip(p, kMin);
  SendCommandAndRun(p, RemoteCommand::Ghost);
  EXPECT_EQ(padState.ghostMode, -1);
  EXPECT_EQ(p.Window(FrmkeyPad()).alpha, 40);
  EXPECT_TRUE(ClickThrough(p, FrmkeyPad()));
  SendCommandAndRun(p, RemoteCommand::Ghost);
  EXPECT_EQ(padState.ghostMode, 0);
  EXPECT_FALSE(ClickThrough(p, FrmkeyPad()));
}

}  // namespace
}  // namespace tastra::testing
