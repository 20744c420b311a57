// What a second start's --show, --hide, --toggle and --exit do to the running copy.
#include "pads/remote_commands.h"

#include <gtest/gtest.h>

#include "runtime/runtime.h"
#include "tests/pads/pads_scenario.h"

namespace tastra::testing {
namespace {

using platform::RemoteCommand;

enum class Before { Collapsed, Expanded, Faded };

struct CommandCase {
  const char* name;
  Before before;
  RemoteCommand command;
  bool collapsedAfter;
};

TEST(RemoteCommands, ShowHideAndToggleActOnTheStrip) {
  const CommandCase cases[] = {
      {"show collapsed", Before::Collapsed, RemoteCommand::Show, false},
      {"show expanded", Before::Expanded, RemoteCommand::Show, false},
      {"show faded", Before::Faded, RemoteCommand::Show, false},
      {"hide expanded", Before::Expanded, RemoteCommand::Hide, true},
      {"hide collapsed", Before::Collapsed, RemoteCommand::Hide, true},
      {"hide faded", Before::Faded, RemoteCommand::Hide, true},
      {"toggle collapsed", Before::Collapsed, RemoteCommand::Toggle, false},
      {"toggle expanded", Before::Expanded, RemoteCommand::Toggle, true},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimProgram p(WithSettings("autohidetime=2\r\nautotrans=7\r\nnormaltrans=150\r\n"));
    if (c.before != Before::Collapsed) ClickStrip(p, kMin);
    if (c.before == Before::Faded) {
      p.Run(p.Now() + 2.5);
      ASSERT_EQ(padState.autoFaded, -1);
    }
    SendCommandAndRun(p, c.command);
    EXPECT_EQ(padState.stripCollapsed, c.collapsedAfter ? -1 : 0);
    EXPECT_EQ(Shown(p, "FrmkeyPad"), !c.collapsedAfter);
    EXPECT_EQ(Shown(p, "frmGhostButton"), !c.collapsedAfter);
    EXPECT_TRUE(Shown(p, "frmTastra"));
    if (!c.collapsedAfter) {
      EXPECT_EQ(padState.autoFaded, 0);
      EXPECT_EQ(p.Window(frmTastra()).alpha, 150);
      EXPECT_EQ(p.Window(FrmkeyPad()).alpha, 150);
    }
    // A command is no click: the application in front keeps the foreground untouched.
    EXPECT_EQ(p.sim.foregroundRequests.size(), c.before == Before::Collapsed ? 0u : 1u);
  }
}

// The idle time counts from the command: a keyboard called up stays up for all of it.
TEST(RemoteCommands, ShowStartsTheIdleTimeAgain) {
  SimProgram p(WithSettings("autohidetime=1\r\nautohidemode=2\r\n"));
  ClickStrip(p, kMin);
  const double shown = p.Now() + 0.7;
  SendCommand(p, RemoteCommand::Show, shown);
  p.Run(shown + 0.7);
  EXPECT_EQ(padState.stripCollapsed, 0);
  p.Run(shown + 1.4);
  EXPECT_EQ(padState.stripCollapsed, -1);
}

// The finger that holds the key lies on a pad that goes: the repeat ends with the hide and
// the key is let up, not typed on until a release that may come much later or never.
TEST(RemoteCommands, HideEndsAKeyRepeat) {
  SimProgram p;
  ClickStrip(p, kMin);
  const platform::CommandButton& q = cmdKey(FrmkeyPad())(keypad::Q);
  const float x = SimProgram::CentreX(q), y = SimProgram::CentreY(q);
  const double down = p.Now() + kApart;
  p.Down(FrmkeyPad(), x, y, down);
  SendCommand(p, RemoteCommand::Hide, down + 1);
  p.Up(FrmkeyPad(), x, y, down + 2);
  p.Run(down + 3);
  EXPECT_EQ(padState.stripCollapsed, -1);
  int pressesBefore = 0, pressesAfter = 0;
  for (const platform::sim::KeyEventRecord& e : p.sim.keyEvents)
    if (e.down) ++(e.time <= down + 1 ? pressesBefore : pressesAfter);
  EXPECT_GT(pressesBefore, 4);  // it had been repeating
  EXPECT_EQ(pressesAfter, 0);
  EXPECT_TRUE(p.sim.InjectedDown().empty());
}

TEST(RemoteCommands, ExitEndsTheProgramAsExitDoes) {
  SimProgram p(WithSettings("normaltrans=180\r\n"));
  ClickStrip(p, kMin);
  TouchControl(p, kUp);
  SendCommandAndRun(p, RemoteCommand::Exit);
  EXPECT_FALSE(frmTastra().IsLoaded());
  EXPECT_FALSE(FrmkeyPad().IsLoaded());
  EXPECT_NE(p.ReadSettings().find("normaltrans=200\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tastra::testing
