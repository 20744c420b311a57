// The strip's tick slept through: where the backend reports every change of the foreground
// and of Shift, the ticks that would only count idle time pass without waking the process,
// and everything the program does happens at the same virtual time as when it ticks.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "tests/pads/pads_scenario.h"

namespace tastra::testing {
namespace {

constexpr platform::NativeWindow kEditor = 0x7100, kBrowser = 0x7200;

std::string AlphaOf(SimProgram& p, const char* form) {
  const platform::sim::SimWindow* w = Live(p, form);
  return w == nullptr ? "-" : std::to_string(w->alpha);
}

// Everything a tick can change, without loading anything.
std::string Snapshot(SimProgram& p) {
  std::ostringstream o;
  o << p.Now() << ": idle " << padState.idleTicks << " faded " << padState.autoFaded
    << " ghost " << padState.ghostMode << " collapsed " << padState.stripCollapsed
    << " shift " << padState.shiftLegends << " target " << padState.targetWindow
    << " legend " << cmdKey(frmTastra())(2).Caption() << " alpha " << AlphaOf(p, "frmTastra")
    << "/" << AlphaOf(p, "FrmkeyPad") << "/" << AlphaOf(p, "frmSymPad") << "/"
    << AlphaOf(p, "frmGhostButton") << " loaded " << FrmkeyPad().IsLoaded()
    << frmSymPad().IsLoaded() << frmGhostButton().IsLoaded() << " shown "
    << Shown(p, "FrmkeyPad") << Shown(p, "frmSymPad") << Shown(p, "frmGhostButton");
  return o.str();
}

// A user who comes and goes: Shift held and tapped between two ticks, other programs
// and a pad taking the focus, pads closed through their frame, pointer movement that wakes
// a fade, a touch that types, and long idle stretches in between.
struct Record {
  std::vector<std::string> snapshots;  // every 50 ms
  std::vector<platform::sim::KeyEventRecord> keys;
};

Record Scenario(const char* settings, bool sleeping) {
  SimProgram p(WithSettings(settings));
  p.sim.reportsChanges = sleeping;
  platform::sim::SimBackend& sim = p.sim;
  const platform::NativeWindow strip = p.Win(frmTastra());
  const platform::NativeWindow symPad = p.Win(frmSymPad());
  const platform::NativeWindow keyPad = p.Win(FrmkeyPad());
  p.TapControl(cmdEx(frmTastra())(kMin), 0.1, 0.05);
  sim.SetPhysicalShift(3.3, true);
  sim.SetPhysicalShift(3.9, false);
  sim.SetPhysicalShift(4.1, true);  // down and up between the ticks at 4.0 and 4.25
  sim.SetPhysicalShift(4.15, false);
  sim.SetForegroundAt(6.0, kEditor);
  p.Move(FrmkeyPad(), 1200, 400, 7.3);
  sim.SetForegroundAt(9.0, strip);
  sim.SetForegroundAt(9.6, kBrowser);
  sim.Close(11.0, symPad);
  const platform::CommandButton& q = cmdKey(FrmkeyPad())(keypad::Q);
  p.Tap(FrmkeyPad(), SimProgram::CentreX(q), SimProgram::CentreY(q), 0.5, 0.05);
  p.Tap(FrmkeyPad(), SimProgram::CentreX(q), SimProgram::CentreY(q), 15.0, 0.05);
  p.Move(frmTastra(), 3000, 100, 20.05);
  sim.Close(33.1, keyPad);
  sim.SetPhysicalShift(40.0, true);  // held over a long stretch
  sim.SetPhysicalShift(47.3, false);
  sim.SetForegroundAt(52.2, kEditor);

  Record out;
  for (int step = 1; step <= 60 * 20; ++step) {
    p.Run(step * 0.05);
    out.snapshots.push_back(Snapshot(p));
  }
  out.keys = sim.keyEvents;
  return out;
}

TEST(IdleSleep, EverythingHappensAtTheSameTimeAsWithTheTick) {
  struct Case {
    const char* name;
    const char* settings;
  };
  const Case cases[] = {
      {"fade", ""},
      {"fade after 1 s", "autohidetime=1\r\n"},
      {"ghost", "autohidemode=1\r\n"},
      {"ghost beside the Symbol Pad", "autohidemode=1\r\nsymmode=True\r\n"},
      {"collapse", "autohidemode=2\r\n"},
      {"auto-hide off", "autohidetime=-1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Record ticking = Scenario(c.settings, false);
    const Record sleeping = Scenario(c.settings, true);
    ASSERT_EQ(ticking.snapshots.size(), sleeping.snapshots.size());
    for (std::size_t i = 0; i < ticking.snapshots.size(); ++i)
      ASSERT_EQ(ticking.snapshots[i], sleeping.snapshots[i]);
    EXPECT_FALSE(ticking.keys.empty());
    EXPECT_TRUE(ticking.keys == sleeping.keys);
  }
}

TEST(IdleSleep, AnIdleProcessDoesNotWake) {
  struct Case {
    const char* name;
    const char* settings;
    bool sleeping;
    int shownWaits, hiddenWaits;  // -1: at least one a tick
    int idleAfterMove;
  };
  const Case cases[] = {
      // The tick after the click, then straight to the one that hides the pads; no more.
      {"fade", "", true, 2, 1, 1},
      {"ghost", "autohidemode=1\r\n", true, 2, 1, 0},
      {"collapse", "autohidemode=2\r\n", true, 2, 1, 0},
      {"auto-hide off", "autohidetime=-1\r\n", true, 2, 1, 0},
      {"a backend that cannot tell of changes", "", false, -1, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimProgram p(WithSettings(c.settings));
    p.sim.reportsChanges = c.sleeping;
    ClickStrip(p, kMin);
    ASSERT_LT(p.Now(), 0.25);
    const int start = p.sim.waits;
    p.Run(5.0);  // the pads shown, until the 20th tick hides them
    const int shown = p.sim.waits - start;
    p.Run(65.0);  // hidden: a minute
    const int hidden = p.sim.waits - start - shown;
    if (c.shownWaits < 0) {
      EXPECT_GE(shown, 19);
      EXPECT_GE(hidden, 240);
    } else {
      EXPECT_EQ(shown, c.shownWaits);
      EXPECT_EQ(hidden, c.hiddenWaits);
    }
    // It still wakes for what happens: movement over a pad, then the next tick counts.
    p.Move(frmTastra(), 3000, 100, 66.1);
    p.Run(66.3);
    EXPECT_EQ(padState.autoFaded, 0);
    EXPECT_EQ(padState.idleTicks, c.idleAfterMove);
  }
}

TEST(IdleSleep, FadingAgainAtTheSameLevelSendsNothing) {
  SimProgram p(WithSettings("autotrans=9\r\n"));
  ClickStrip(p, kMin);
  p.Run(5.0);
  ASSERT_EQ(padState.autoFaded, -1);
  const int sent = p.Window(frmTastra()).opacityChanges;
  p.Run(30.0);  // five more fades, each at 9 again
  EXPECT_EQ(p.Window(frmTastra()).alpha, 9);
  EXPECT_EQ(p.Window(frmTastra()).opacityChanges, sent);
  p.Move(frmTastra(), 3000, 100, 30.1);
  p.Run(30.5);
  EXPECT_EQ(p.Window(frmTastra()).alpha, 100);
  EXPECT_EQ(p.Window(frmTastra()).opacityChanges, sent + 1);
}

}  // namespace
}  // namespace tastra::testing
