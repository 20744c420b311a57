// Scripted touches on the real pads: which key a point hits, what the dispatch around it
// does, and how dispatches nest inside the key sender's wait.
#include "touch/dispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "pads/graphics.h"
#include "runtime/runtime.h"
#include "tests/touch/touch_scenario.h"

namespace tastra::testing {
namespace {

using platform::CommandButton;

struct HitCase {
  const char* name;
  std::int16_t symMode;
  std::function<platform::Form&()> pad;
  float x, y;
  int vk;                // 0: no virtual key
  const char* sequence;  // nullptr: no key sequence
  std::function<void()> setup = [] {};
  const char* settings = nullptr;
};

TEST(DispatchTouch, HitTestIsInclusiveAndTheLowerIndexWins) {
  const HitCase cases[] = {
      {"Bksp right edge", 0, FrmkeyPad, 11535, 400, platform::VK_BACK, nullptr},
      {"just right of Bksp", 0, FrmkeyPad, 11536, 400, 0, nullptr},
      {"Q bottom edge", 0, FrmkeyPad, 1200, 795, 'Q', nullptr},
      {"gap below Q", 0, FrmkeyPad, 1200, 796, 0, nullptr},
      {"Q over W", 0, FrmkeyPad, 1700, 400, 'Q', nullptr},
      {"Q over Tab, Tab lying left", 0, FrmkeyPad, 970, 400, 'Q', nullptr},
      {"Key Pad folded: keys pass", 0, FrmkeyPad, 1200, 400, 0, nullptr,
       [] { padState.keyPadFolded = -1; }},
      {"[ over Tab on its right edge", -1, frmSymPad, 1095, 300, 0, "{[}"},
      {"[ over ; on its bottom edge", -1, frmSymPad, 1200, 615, 0, "{[}"},
      {"Symbol Pad while the Key Pad is chosen", 0, frmSymPad, 1200, 300, 0, nullptr,
       [] { frmSymPad().Show(); }},
      // With three zone columns the middle one lies inside the space bar, which has no
      // corner in it: the zone's keys do not include it.
      {"space bar outside its zones", 0, FrmkeyPad, 5467, 2900, 0, nullptr, [] {},
       "keypadrownum=3\r\n"},
      {"space bar with the default zones", 0, FrmkeyPad, 5467, 2900, platform::VK_SPACE, nullptr},
      {"strip keys 1 and 2 share an edge", 0, frmTastra, 1335, 300, 0, "{`}"},
      {"Del right edge", 0, frmTastra, 10560, 300, platform::VK_DELETE, nullptr},
      {"right of Del", 0, frmTastra, 10561, 300, 0, nullptr},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimOptions options;
    if (c.settings != nullptr) options.settings = c.settings;
    SimProgram p(options);
    ShowWithCompanion(c.symMode);
    c.setup();
    const std::size_t from = p.sim.keyEvents.size();
    p.Tap(c.pad(), c.x, c.y, p.Now() + 0.1);
    p.Run(p.Now() + 1);
    EXPECT_EQ(KeysSince(p.sim, from), (c.vk != 0 ? Press(c.vk) : Keys{}) + kAllFree);
    ASSERT_EQ(p.sim.sequences.size(), c.sequence != nullptr ? 1u : 0u);
    if (c.sequence != nullptr) {
      EXPECT_EQ(p.sim.sequences[0].keys, platform::ParseKeys(c.sequence));
    }
  }
}

class Dispatch : public ::testing::Test {
 protected:
  SimProgram p;
  CommandButton& KeyPadKey(int i) { return cmdKey(FrmkeyPad())(i); }
};

TEST_F(Dispatch, AGapRestoresTheOldKeyResetsIdleAndAppliesTheLatches) {
  ShowWithCompanion(0);
  CommandButton& old = KeyPadKey(keypad::Y);
  old.SetBackColor(kPressedBackground);
  padState.highlightedKey = platform::ButtonRef(old);
  padState.idleTicks = 7;
  padState.ctrlLatch = 1;
  const std::size_t from = p.sim.keyEvents.size();
  const double at = p.Now() + 0.01;
  p.Tap(FrmkeyPad(), 1200, 810, at);
  // Right after the touch, before any tick could count again.
  int afterTouch = -1;
  p.sim.At(at + 0.001, [&] { afterTouch = padState.idleTicks; });
  p.Run(p.Now() + 0.05);

  EXPECT_EQ(old.BackColor(), padState.keyBgdColor);
  EXPECT_EQ(afterTouch, 0);
  EXPECT_EQ(KeysSince(p.sim, from), Up(VK_MENU) + Down(VK_CONTROL) + Up(VK_SHIFT));
  EXPECT_EQ(padState.ctrlLatch, 1);
  EXPECT_TRUE(p.sim.sequences.empty());
  cmdKey(FrmkeyPad()).ForEach([&](CommandButton& k) {
    EXPECT_EQ(k.BackColor(), padState.keyBgdColor) << k.Caption();
  });
}

TEST_F(Dispatch, ATouchWhileFadedDoesNothing) {
  ShowWithCompanion(0);
  CommandButton& old = KeyPadKey(keypad::Y);
  old.SetBackColor(kPressedBackground);
  padState.highlightedKey = platform::ButtonRef(old);
  padState.autoFaded = -1;
  padState.idleTicks = 3;
  const std::size_t from = p.sim.keyEvents.size();
  CommandButton& q = KeyPadKey(keypad::Q);
  p.Down(FrmkeyPad(), SimProgram::CentreX(q), SimProgram::CentreY(q), p.Now() + 0.01);
  std::int16_t heldWhileDown = 0;
  p.sim.At(p.Now() + 0.05, [&] { heldWhileDown = padState.keyHeld; });
  p.Up(FrmkeyPad(), SimProgram::CentreX(q), SimProgram::CentreY(q), p.Now() + 0.1);
  p.Run(p.Now() + 0.2);

  EXPECT_TRUE(KeysSince(p.sim, from).empty());
  EXPECT_EQ(old.BackColor(), kPressedBackground);
  EXPECT_GE(padState.idleTicks, 3);
  EXPECT_EQ(heldWhileDown, -1);
  EXPECT_EQ(padState.keyHeld, 0);
}

// The second touch runs a whole dispatch inside the first key's 0.2 s wait; each key
// stays pressed until its own dispatch ends.
TEST_F(Dispatch, AQuickSecondTapOnAnotherKeyNestsInsideTheFirstWait) {
  ShowWithCompanion(0);
  CommandButton& q = KeyPadKey(keypad::Q);
  CommandButton& w = KeyPadKey(keypad::W);
  const double t = p.Now() + 0.5;
  const std::size_t from = p.sim.keyEvents.size();
  p.TapControl(q, t, 0.05);
  p.TapControl(w, t + 0.1, 0.05);
  platform::Colour qDuring = 0, wDuring = 0;
  p.sim.At(t + 0.12, [&] {
    qDuring = q.BackColor();
    wDuring = w.BackColor();
  });
  p.Run(t + 1);

  EXPECT_EQ(qDuring, kPressedBackground);
  EXPECT_EQ(wDuring, kPressedBackground);
  EXPECT_EQ(KeysSince(p.sim, from), Press('Q') + Press('W') + kAllFree + kAllFree);
  const auto& events = p.sim.keyEvents;
  EXPECT_NEAR(events[from].time, t, 1e-3);
  EXPECT_NEAR(events[from + 2].time, t + 0.1, 1e-3);
  // Both dispatches end when the nested key's first wait does.
  EXPECT_NEAR(events.back().time, t + 0.3, 0.03);
  EXPECT_EQ(q.BackColor(), padState.keyBgdColor);
  EXPECT_EQ(w.BackColor(), padState.keyBgdColor);
  EXPECT_EQ(padState.highlightedKey, platform::ButtonRef(q));
}

TEST_F(Dispatch, AHeldKeyIsPressedUntilReleasedAndTheLatchesClearAfterIt) {
  ShowWithCompanion(0);
  CommandButton& a = KeyPadKey(keypad::A);
  padState.altLatch = 1;
  const double t = p.Now() + 0.5;
  const std::size_t from = p.sim.keyEvents.size();
  p.TapControl(a, t, 0.49);
  platform::Colour during = 0;
  p.sim.At(t + 0.45, [&] { during = a.BackColor(); });
  p.Run(t + 1.5);

  EXPECT_EQ(during, kPressedBackground);
  Keys expected;
  for (int i = 0; i < 7; ++i) expected = expected + Press('A');  // 0, 0.2, 0.4, 0.42 ... 0.48
  EXPECT_EQ(KeysSince(p.sim, from), expected + kAllFree);
  EXPECT_EQ(padState.altLatch, 0);
  EXPECT_EQ(a.BackColor(), padState.keyBgdColor);
}

// A latched Alt and Tab open a shell's window switcher, whose grab swallows the release: the
// pointer taken away ends the hold as the release would, and Alt goes up with the latches.
TEST_F(Dispatch, APointerTakenAwayEndsAHeldKeyAndItsLatches) {
  ShowWithCompanion(0);
  CommandButton& tab = KeyPadKey(keypad::Tab);
  padState.altLatch = 1;
  const double t = p.Now() + 0.5;
  const std::size_t from = p.sim.keyEvents.size();
  p.Down(FrmkeyPad(), SimProgram::CentreX(tab), SimProgram::CentreY(tab), t);
  p.sim.PointerTakenAway(t + 0.45, p.Win(FrmkeyPad()));
  p.Run(t + 3);

  Keys expected;
  for (int i = 0; i < 5; ++i) expected = expected + Press(platform::VK_TAB);  // 0 ... 0.44
  EXPECT_EQ(KeysSince(p.sim, from), expected + kAllFree);
  EXPECT_EQ(padState.keyHeld, 0);
  EXPECT_EQ(padState.altLatch, 0);
  EXPECT_EQ(tab.BackColor(), padState.keyBgdColor);
  EXPECT_TRUE(p.sim.InjectedDown().empty());
}

TEST_F(Dispatch, GhostModeStopsKeysButNotTheControlStrip) {
  ShowWithCompanion(0);
  padState.ghostMode = -1;
  padState.shiftLatch = 1;
  const std::size_t from = p.sim.keyEvents.size();
  p.TapControl(KeyPadKey(keypad::Q), p.Now() + 0.1);
  p.Run(p.Now() + 0.5);
  EXPECT_TRUE(KeysSince(p.sim, from).empty());
  EXPECT_EQ(padState.shiftLatch, 1);

  // "Gh" switches ghost mode off; that dispatch runs to its end with the latch cleared.
  p.TapControl(cmdEx(FrmkeyPad())(1), p.Now() + 0.1);
  p.Run(p.Now() + 0.5);
  EXPECT_EQ(padState.ghostMode, 0);
  EXPECT_EQ(padState.shiftLatch, 0);
  EXPECT_EQ(KeysSince(p.sim, from), kAllFree);
}

// On a display the strip is click-through in ghost mode and the Symbol Pad is not; what
// reaches the dispatcher from either is ignored, but the Symbol Pad's double tap re-sends.
TEST_F(Dispatch, GhostModeIgnoresStripAndSymbolPadTouchesButNotTheDoubleTap) {
  // The tick ends a ghost mode whose ghost button does not show, as beside the Symbol Pad:
  // the dispatcher alone here.
  frmTastra().Timers("Timer1").SetEnabled(false);
  ShowWithCompanion(-1);
  padState.ghostMode = -1;
  padState.lastKeyText = "q";
  const std::size_t from = p.sim.keyEvents.size();
  struct Touch {
    const char* name;
    CommandButton& key;
  };
  const Touch touches[] = {{"strip key 1", cmdKey(frmTastra())(2)},
                           {"strip Del", cmdKey(frmTastra())(16)},
                           {"Symbol Pad [", cmdKey(frmSymPad())(sympad::BracketLeft)},
                           {"Symbol Pad Shift", cmdKey(frmSymPad())(sympad::Shift)}};
  for (const Touch& t : touches) {
    SCOPED_TRACE(t.name);
    const double at = p.Now() + 0.6;  // beyond the double-click time
    p.TapControl(t.key, at, 0.05);
    p.Run(at + 0.3);
    EXPECT_TRUE(KeysSince(p.sim, from).empty());
    EXPECT_TRUE(p.sim.sequences.empty());
    EXPECT_EQ(padState.shiftLatch, 0);
  }
  CommandButton& bracket = cmdKey(frmSymPad())(sympad::BracketLeft);
  const double at = p.Now() + 0.6;
  p.TapControl(bracket, at, 0.04);
  p.TapControl(bracket, at + 0.15, 0.04);
  p.Run(at + 1);
  ASSERT_EQ(p.sim.sequences.size(), 1u);
  EXPECT_EQ(p.sim.sequences[0].keys, platform::ParseKeys("{q}"));
  EXPECT_TRUE(KeysSince(p.sim, from).empty());
  EXPECT_EQ(padState.ghostMode, -1);
}

TEST_F(Dispatch, AQuickDoubleTapOnTheGhostButtonSwitchesGhostModeOnce) {
  ShowWithCompanion(0);
  platform::Form& ghost = frmGhostButton();
  CommandButton& key = cmdEx(ghost)(0);
  p.TapControl(key, p.Now() + 0.1, 0.05);
  p.TapControl(key, p.Now() + 0.25, 0.05);
  p.Run(p.Now() + 1);
  EXPECT_EQ(padState.ghostMode, -1);
  EXPECT_EQ(padState.keyHeld, 0);
}

TEST(TouchCoordinate, RoundsHalfToEvenAndClampsToSixteenBits) {
  EXPECT_EQ(TouchCoordinate(2.5f), 2);
  EXPECT_EQ(TouchCoordinate(3.5f), 4);
  EXPECT_EQ(TouchCoordinate(-0.5f), 0);
  EXPECT_EQ(TouchCoordinate(40000.f), 32767);
  EXPECT_EQ(TouchCoordinate(-40000.f), -32768);
}

}  // namespace
}  // namespace tastra::testing
