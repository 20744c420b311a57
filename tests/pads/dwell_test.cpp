// The pointer resting on a key types it: the time, the bar that shows it running, the
// re-arm, the latches and control buttons, and the fade.
#include <gtest/gtest.h>

#include <string>

#include "pads/dwell_scan.h"
#include "runtime/runtime.h"
#include "tests/pads/pads_scenario.h"
#include "tests/touch/touch_scenario.h"
#include "touch/dispatcher.h"

namespace tastra::testing {
namespace {

using platform::CommandButton;

// Expanded with the Key Pad at 0.1 s; dwell 800 ms.
SimOptions Dwelling(const char* app = "tastra3") {
  return WithSettings("dwelltime=800\r\nautohidetime=-1\r\n", app);
}

void Expand(SimProgram& p) {
  ClickStrip(p, kMin);
  ASSERT_EQ(padState.stripCollapsed, 0);
}

CommandButton& Key(int index) { return cmdKey(FrmkeyPad())(index); }

// The pointer comes to rest on the key, dx pixels right of its centre.
void RestOn(SimProgram& p, CommandButton& key, double at, float dx = 0) {
  p.Move(key.Parent(), SimProgram::CentreX(key) + dx, SimProgram::CentreY(key), at);
}

// The key-downs of the keys typed, modifiers left out.
std::string Typed(SimProgram& p) {
  std::string out;
  for (const auto& e : p.sim.keyEvents)
    if (e.down && e.key >= 'A' && e.key <= 'Z') out += static_cast<char>(e.key);
  return out;
}

double TimeOf(SimProgram& p, int vk) {
  for (const auto& e : p.sim.keyEvents)
    if (e.down && e.key == vk) return e.time;
  return -1;
}

// The widest bar drawn along the key's bottom edge, and the fills drawn there in all.
int BarWidth(SimProgram& p, CommandButton& key) {
  int widest = 0;
  for (const auto& f : p.Window(key.Parent()).fills)
    if (f.colour == kPressedBackground && f.rect.left == static_cast<int>(key.Left()) &&
        f.rect.bottom == static_cast<int>(key.Top() + key.Height()) &&
        f.rect.Width() < key.Width())
      widest = std::max(widest, f.rect.Width());
  return widest;
}

TEST(Dwell, RestingTypesOnceAtTheTimeWithTheBarGrowingMeanwhile) {
  SimProgram p(Dwelling());
  Expand(p);
  RestOn(p, Key(keypad::Q), 1.0);
  p.Run(1.45);
  const int halfway = BarWidth(p, Key(keypad::Q));
  EXPECT_GT(halfway, Key(keypad::Q).Width() * 0.45);
  EXPECT_LT(halfway, Key(keypad::Q).Width() * 0.65);
  EXPECT_TRUE(frmTastra().Timers("tmrDwell").Enabled());
  p.Run(4.0);
  EXPECT_EQ(Typed(p), "Q");
  EXPECT_NEAR(TimeOf(p, 'Q'), 1.8, 1e-3);
  EXPECT_EQ(Key(keypad::Q).Fill(), 0);
  // Resting on on the key that typed runs no timer.
  EXPECT_FALSE(frmTastra().Timers("tmrDwell").Enabled());
}

struct Step {
  double at;
  enum { Rest, Leave, Click } what;
  int key;     // on the Key Pad
  float dx;    // pixels right of the key's centre
};

struct DwellCase {
  const char* name;
  std::vector<Step> steps;
  const char* typed;
  double firstAt;  // when the first key goes down, -1: none
};

TEST(Dwell, MovesRestartTheTimeAndAKeyTypesAgainOnlyOnceThePointerLeftIt) {
  using keypad::Q;
  using keypad::W;
  const DwellCase cases[] = {
      {"another key starts again", {{1.0, Step::Rest, Q, 0}, {1.5, Step::Rest, W, 0}}, "W", 2.3},
      {"moves on the same key keep the time",
       {{1.0, Step::Rest, Q, 0}, {1.3, Step::Rest, Q, 20}, {1.6, Step::Rest, Q, -20}}, "Q", 1.8},
      {"a few pixels after typing: no second key",
       {{1.0, Step::Rest, Q, 0}, {2.0, Step::Rest, Q, 5}, {2.5, Step::Rest, Q, -4}}, "Q", 1.8},
      {"more than a few pixels: it types again",
       {{1.0, Step::Rest, Q, 0}, {2.0, Step::Rest, Q, 6}}, "QQ", 1.8},
      {"off the pad and back: it types again",
       {{1.0, Step::Rest, Q, 0}, {2.0, Step::Leave, Q, 0}, {2.5, Step::Rest, Q, 0}}, "QQ", 1.8},
      {"leaving before the time: nothing", {{1.0, Step::Rest, Q, 0}, {1.7, Step::Leave, Q, 0}}, "",
       -1},
      {"a click types it, the rest after it does not", {{1.0, Step::Rest, Q, 0}, {1.2, Step::Click, Q, 0}},
       "Q", 1.2},
  };
  for (const DwellCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimProgram p(Dwelling());
    Expand(p);
    for (const Step& s : c.steps) {
      CommandButton& key = Key(s.key);
      if (s.what == Step::Rest) RestOn(p, key, s.at, s.dx);
      if (s.what == Step::Leave) p.sim.PointerLeave(s.at, p.Win(FrmkeyPad()));
      if (s.what == Step::Click) p.TapControl(key, s.at, 0.05);
    }
    p.Run(6.0);
    EXPECT_EQ(Typed(p), c.typed);
    if (c.firstAt >= 0) {
      EXPECT_NEAR(TimeOf(p, c.typed[0]), c.firstAt, 1e-3);
    }
  }
}

// A sweep along the top row resting a while on each key types every one, however short
// the time is against the rest.
TEST(Dwell, ASweepTypesEveryKeyItRestsOn) {
  using namespace keypad;
  const int row[] = {Q, W, E, R, T, Y, U, I, O, P};
  for (const char* time : {"1", "50", "90", "300"}) {
    SCOPED_TRACE(time);
    SimProgram p(WithSettings(std::string("dwelltime=") + time + "\r\nautohidetime=-1\r\n"));
    Expand(p);
    const double rest = std::atoi(time) < 100 ? 0.1 : 0.4;
    double at = 1.0;
    for (int key : row) {
      RestOn(p, Key(key), at);
      at += rest;
    }
    p.Run(at + 1.0);
    EXPECT_EQ(Typed(p), "QWERTYUIOP");
  }
}

TEST(Dwell, LatchesSpecialKeysAndControlButtonsActAsWhenTouched) {
  SimProgram p(Dwelling());
  Expand(p);
  double at = 1.0;
  const auto dwellOn = [&](CommandButton& key) {
    RestOn(p, key, at);
    at += 1.0;
    p.Run(at - 0.05);
  };
  std::size_t from = p.sim.keyEvents.size();
  dwellOn(Key(keypad::ShiftLeft));
  EXPECT_EQ(padState.shiftLatch, 1);
  dwellOn(Key(keypad::Q));
  EXPECT_EQ(KeysSince(p.sim, from),
            Up(VK_MENU) + Up(VK_CONTROL) + Down(VK_SHIFT) + Press('Q') + kAllFree);
  EXPECT_EQ(padState.shiftLatch, 0);
  dwellOn(cmdEx(FrmkeyPad())(kMi));
  EXPECT_EQ(padState.keyPadFolded, -1);
  // The strip's own buttons take a click of their own.
  dwellOn(cmdEx(frmTastra())(kSym));
  EXPECT_EQ(padState.symMode, -1);
  EXPECT_TRUE(Shown(p, "frmSymPad"));
  from = p.sim.keyEvents.size();
  dwellOn(cmdKey(frmTastra())(2));
  EXPECT_EQ(p.sim.sequences.size(), 0u);
  EXPECT_EQ(KeysSince(p.sim, from), Press('1') + kAllFree);
}

TEST(Dwell, ADwellOnFadedPadsWakesThemAndTypesNothing) {
  SimProgram p(WithSettings("dwelltime=800\r\nautohidetime=1\r\n"));
  Expand(p);
  p.Run(1.5);
  ASSERT_EQ(padState.autoFaded, -1);
  padState.autoHideTime = -1;  // no second fade
  RestOn(p, Key(keypad::Q), 2.0);
  p.Run(2.5);
  EXPECT_EQ(padState.autoFaded, 0);
  p.Run(2.85);
  EXPECT_EQ(Typed(p), "");
  RestOn(p, Key(keypad::W), 2.9);
  p.Run(3.75);
  EXPECT_EQ(Typed(p), "W");
}

// With dwell the pointer is how the user types: a key's time running, or the pointer moving
// over the pads (over the strip's own buttons as well), is no idle time.
TEST(Dwell, RestingOrMovingOnThePadsKeepsThemFromFading) {
  struct {
    const char* name;
    int dwellMs;
    CommandButton& (*key)();
    bool (*acted)(SimProgram&);
  } cases[] = {
      {"a time longer than the idle time", 3000, []() -> CommandButton& { return Key(keypad::Q); },
       [](SimProgram& p) { return Typed(p) == "Q"; }},
      {"a strip's button, after a touch a while ago", 800,
       []() -> CommandButton& { return cmdEx(frmTastra())(kSym); },
       [](SimProgram&) { return padState.symMode == -1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimProgram p(WithSettings("autohidetime=1\r\ndwelltime=" + std::to_string(c.dwellMs) + "\r\n"));
    Expand(p);
    RestOn(p, c.key(), 0.6);
    const double done = 0.6 + c.dwellMs / 1000.0;
    p.Run(done + 0.05);
    EXPECT_TRUE(c.acted(p));
    EXPECT_EQ(padState.autoFaded, 0);
    double at = p.Now();
    for (float dx : {2, -2, 2}) RestOn(p, c.key(), at += 0.5, dx);
    p.Run(done + 2.0);
    EXPECT_EQ(padState.autoFaded, 0);
    // At rest on what it typed, the pointer idles.
    p.Run(done + 3.0);
    EXPECT_EQ(padState.autoFaded, -1);
  }
}

// Hiding the pads (here a second start's --hide) takes the Key Pad from under a resting
// pointer: its time ends on nothing.
TEST(Dwell, AKeyOfAPadHiddenMeanwhileTypesNothing) {
  SimProgram p(WithSettings("dwelltime=3000\r\nautohidetime=-1\r\n"));
  Expand(p);
  RestOn(p, Key(keypad::Q), 1.0);
  SendCommand(p, platform::RemoteCommand::Hide, 2.0);
  p.Run(2.5);
  ASSERT_EQ(padState.stripCollapsed, -1);
  p.Run(5.0);
  EXPECT_EQ(Typed(p), "");
}

TEST(Dwell, OffByDefault) {
  SimProgram p;
  Expand(p);
  RestOn(p, Key(keypad::Q), 1.0);
  p.Run(5.0);
  EXPECT_EQ(Typed(p), "");
  EXPECT_FALSE(frmTastra().Timers("tmrDwell").Enabled());
}

}  // namespace
}  // namespace tastra::testing
