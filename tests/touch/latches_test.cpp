// Shift, Ctrl and Alt latch one-shot; CapsLock, Print Screen and the Windows shortcuts
// inject their own events; every completed dispatch re-applies the latches.
#include "touch/latches.h"

#include <gtest/gtest.h>

#include "platform/runtime.h"
#include "tests/touch/touch_scenario.h"

namespace tastra::testing {
namespace {

using platform::CommandButton;

class Latches : public ::testing::Test {
 protected:
  SimProgram p;
  std::size_t mark = 0;

  CommandButton& KeyPadKey(int i) { return cmdKey(FrmkeyPad())(i); }
  CommandButton& SymPadKey(int i) { return cmdKey(frmSymPad())(i); }
  // Taps the key and returns the key events of that touch.
  Keys Touch(CommandButton& key, double hold = 0.05) {
    mark = p.sim.keyEvents.size();
    const double t = p.Now() + 0.6;  // clear of a double tap
    p.TapControl(key, t, hold);
    p.Run(t + 0.5);
    return KeysSince(p.sim, mark);
  }
  platform::COLORREF Free() const { return padState.keyFgdColor; }
  platform::COLORREF Latched() const { return padState.keyFgdPressedColor; }
};

TEST_F(Latches, ShiftTwiceLatchesThenUnlatches) {
  ShowWithCompanion(0);
  ASSERT_NE(Free(), Latched());
  EXPECT_EQ(Touch(KeyPadKey(32)), Up(18) + Up(17) + Down(16));
  EXPECT_EQ(padState.shiftLatch, 1);
  EXPECT_EQ(LegendColour(KeyPadKey(32)), Latched());
  EXPECT_EQ(LegendColour(KeyPadKey(41)), Latched());
  EXPECT_EQ(LegendColour(SymPadKey(15)), Free());  // only the touched pad's key
  EXPECT_EQ(cmdKey(frmTastra())(2).Caption(), "!");
  EXPECT_EQ(KeyPadKey(35).Caption(), ">");
  const auto* shown = ShownLegend(p, KeyPadKey(41));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text, "Shift");
  EXPECT_EQ(shown->colour, Latched());

  EXPECT_EQ(Touch(KeyPadKey(41)), kAllFree);
  EXPECT_EQ(padState.shiftLatch, 0);
  EXPECT_EQ(LegendColour(KeyPadKey(32)), Free());
  EXPECT_EQ(LegendColour(KeyPadKey(41)), Free());
  EXPECT_EQ(cmdKey(frmTastra())(2).Caption(), "1");
  EXPECT_EQ(KeyPadKey(35).Caption(), ".");
}

TEST_F(Latches, ALetterAfterShiftGoesOutWithShiftDownThenAllAreReleased) {
  ShowWithCompanion(0);
  padState.altLatch = 1;
  Touch(KeyPadKey(32));
  EXPECT_EQ(Touch(KeyPadKey(13)), Press(65) + Up(18) + Up(17) + Up(16));
  EXPECT_EQ(padState.shiftLatch, 0);
  EXPECT_EQ(padState.altLatch, 0);
  EXPECT_EQ(KeyPadKey(13).Tag(), "a");
  EXPECT_EQ(cmdKey(frmTastra())(2).Caption(), "1");
  EXPECT_EQ(LegendColour(KeyPadKey(32)), Free());
  EXPECT_TRUE(p.sim.InjectedDown().empty());
}

TEST_F(Latches, KeyPadPrintScreenKeepsCtrlLatchedSymbolPadPrintScreenClearsIt) {
  ShowWithCompanion(0);
  EXPECT_EQ(Touch(KeyPadKey(40)), Up(18) + Down(17) + Up(16));
  EXPECT_EQ(LegendColour(KeyPadKey(40)), Latched());
  const Keys printScreen = {{44, 0, 0, 1}, {44, 1, 2, 1}};
  EXPECT_EQ(Touch(KeyPadKey(42)), printScreen + Up(18) + Down(17) + Up(16));
  EXPECT_EQ(padState.ctrlLatch, 1);
  EXPECT_EQ(LegendColour(KeyPadKey(40)), Latched());

  Touch(KeyPadKey(40));  // unlatch before moving to the Symbol Pad
  ShowWithCompanion(-1);
  EXPECT_EQ(Touch(SymPadKey(9)), Up(18) + Down(17) + Up(16));
  EXPECT_EQ(LegendColour(SymPadKey(9)), Latched());
  EXPECT_EQ(LegendColour(KeyPadKey(40)), Free());
  EXPECT_EQ(Touch(SymPadKey(16)), printScreen + kAllFree);
  EXPECT_EQ(padState.ctrlLatch, 0);
  EXPECT_EQ(LegendColour(SymPadKey(9)), Free());
}

TEST_F(Latches, SymbolPadModifiersLatchByIndexNotByTag) {
  ShowWithCompanion(-1);
  EXPECT_EQ(Touch(SymPadKey(10)), Down(18) + Up(17) + Up(16));
  EXPECT_EQ(LegendColour(SymPadKey(10)), Latched());
  EXPECT_EQ(Touch(SymPadKey(15)), Down(18) + Up(17) + Down(16));
  EXPECT_EQ(cmdKey(frmSymPad())(0).Caption(), "{");
  EXPECT_TRUE(p.sim.sequences.empty());  // "%" and "+" are never sent
  // An ordinary key is typed with both held, then both are let go.
  EXPECT_EQ(Touch(SymPadKey(3)), Up(18) + Up(17) + Up(16));
  ASSERT_EQ(p.sim.sequences.size(), 1u);
  EXPECT_EQ(p.sim.sequences[0].keys, platform::ParseKeys("{;}"));
  EXPECT_EQ(LegendColour(SymPadKey(10)), Free());
  EXPECT_EQ(LegendColour(SymPadKey(15)), Free());
}

TEST_F(Latches, CapsLockThreeTimesTogglesItsLegendAndLeavesTheLatches) {
  ShowWithCompanion(0);
  Touch(KeyPadKey(43));  // Alt latched: CapsLock must not clear it
  const platform::COLORREF expected[] = {Latched(), Free(), Latched()};
  for (platform::COLORREF colour : expected) {
    EXPECT_EQ(Touch(KeyPadKey(45)), Press(20) + Down(18) + Up(17) + Up(16));
    EXPECT_EQ(LegendColour(KeyPadKey(45)), colour);
  }
  EXPECT_EQ(padState.capsLatch, 1);
  EXPECT_EQ(padState.altLatch, 1);
}

TEST_F(Latches, WindowsShortcutsLetTheWindowsKeyGoFirstAndKeepCtrl) {
  ShowWithCompanion(0);
  Touch(KeyPadKey(40));
  const struct { int index, letter; } cases[] = {{39, 68}, {48, 69}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(Touch(KeyPadKey(c.index)),
              Down(91) + Down(c.letter) + Up(91) + Up(c.letter) + Up(18) + Down(17) + Up(16));
    EXPECT_EQ(padState.ctrlLatch, 1);
  }
}

TEST_F(Latches, ATapInAGapReappliesEveryLatch) {
  ShowWithCompanion(0);
  padState.altLatch = 1;
  padState.shiftLatch = 1;
  mark = p.sim.keyEvents.size();
  p.Tap(FrmkeyPad(), 1200, 810, p.Now() + 0.6);
  p.Run(p.Now() + 1.2);
  EXPECT_EQ(KeysSince(p.sim, mark), Down(18) + Up(17) + Down(16));
  EXPECT_EQ(cmdKey(frmSymPad())(1).Caption(), "}");  // the hidden pad follows too
}

TEST_F(Latches, ReleaseAtExitLetsGoOfEveryModifierWhateverTheLatches) {
  padState.shiftLatch = 1;
  mark = p.sim.keyEvents.size();
  ReleaseModifiersAtExit();
  EXPECT_EQ(KeysSince(p.sim, mark), Up(18) + Up(17) + Up(16) + Up(20));
}

}  // namespace
}  // namespace tastra::testing
