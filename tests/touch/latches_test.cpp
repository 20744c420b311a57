// Shift, Ctrl and Alt latch one-shot; CapsLock, Print Screen and the Windows shortcuts
// inject their own events; every completed dispatch re-applies the latches.
#include "touch/latches.h"

#include <gtest/gtest.h>

#include "runtime/runtime.h"
#include "tests/touch/touch_scenario.h"

namespace tastra::testing {
namespace {

using platform::CommandButton;

class Latches : public ::testing::Test {
 protected:
  SimProgram p;
  // Index into p.sim.keyEvents where the current check begins. Touch moves it for each tap; tests
  // that tap or call directly set it themselves.
  std::size_t mark = 0;

  CommandButton& KeyPadKey(int i) { return cmdKey(FrmkeyPad())(i); }
  CommandButton& SymPadKey(int i) { return cmdKey(frmSymPad())(i); }
  // Taps the key and returns the key events of that touch.
  Keys Touch(CommandButton& key, double hold = 0.05) {
    // Taken before the tap, so events of earlier touches, such as a modifier already held down,
    // stay out of the result.
    mark = p.sim.keyEvents.size();
    const double t = p.Now() + 0.6;  // clear of a double tap
    p.TapControl(key, t, hold);
    // With the default hold the finger lifts at t + 0.05, so the run to t + 0.5 also covers what
    // is injected after the release.
    p.Run(t + 0.5);
    return KeysSince(p.sim, mark);
  }
  platform::COLORREF Free() const { return padState.keyFgdColor; }
  platform::COLORREF Latched() const { return padState.keyFgdPressedColor; }
};

TEST_F(Latches, ShiftTwiceLatchesThenUnlatches) {
  ShowWithCompanion(0);
  // If both colours were equal, the legend checks in this test could not tell a latched key from a
  // free one.
  ASSERT_NE(Free(), Latched());
  // The Shift key injects nothing itself, it only toggles the latch. These events come from
  // ApplyModifierLatches, which goes through Alt, Ctrl, Shift in that order and sends an up even
  // for a modifier that was not down.
  EXPECT_EQ(Touch(KeyPadKey(keypad::ShiftLeft)), Up(VK_MENU) + Up(VK_CONTROL) + Down(VK_SHIFT));
  EXPECT_EQ(padState.shiftLatch, 1);
  EXPECT_EQ(LegendColour(KeyPadKey(keypad::ShiftLeft)), Latched());
  // Both Shift keys share one role and one latch, so touching either colours both.
  EXPECT_EQ(LegendColour(KeyPadKey(keypad::ShiftRight)), Latched());
  EXPECT_EQ(LegendColour(SymPadKey(sympad::Shift)), Free());  // only the touched pad's key
  EXPECT_EQ(cmdKey(frmTastra())(2).Caption(), "!");
  EXPECT_EQ(KeyPadKey(keypad::Period).Caption(), ">");
  // LegendColour reads the colour stored for the button; this looks at the text last drawn, so it
  // also proves the key was repainted.
  const auto* shown = ShownLegend(p, KeyPadKey(keypad::ShiftRight));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text, "Shift");
  EXPECT_EQ(shown->colour, Latched());

  // The right key undoes the left one's latch: Toggle takes shiftLatch from 1 back to 0 and the
  // closing dispatch sends three ups.
  EXPECT_EQ(Touch(KeyPadKey(keypad::ShiftRight)), kAllFree);
  EXPECT_EQ(padState.shiftLatch, 0);
  EXPECT_EQ(LegendColour(KeyPadKey(keypad::ShiftLeft)), Free());
  EXPECT_EQ(LegendColour(KeyPadKey(keypad::ShiftRight)), Free());
  EXPECT_EQ(cmdKey(frmTastra())(2).Caption(), "1");
  EXPECT_EQ(KeyPadKey(keypad::Period).Caption(), ".");
}

TEST_F(Latches, ALetterAfterShiftGoesOutWithShiftDownThenAllAreReleased) {
  ShowWithCompanion(0);
  padState.altLatch = 1;
  Touch(KeyPadKey(keypad::ShiftLeft));
  // The letter goes out while Alt and Shift are still down from the previous dispatch. Latches are
  // cleared only after SendPadKey returns, so the ups follow the letter.
  EXPECT_EQ(Touch(KeyPadKey(keypad::A)), Press('A') + Up(VK_MENU) + Up(VK_CONTROL) + Up(VK_SHIFT));
  EXPECT_EQ(padState.shiftLatch, 0);
  EXPECT_EQ(padState.altLatch, 0);
  EXPECT_EQ(KeyPadKey(keypad::A).Tag(), "a");
  EXPECT_EQ(cmdKey(frmTastra())(2).Caption(), "1");
  EXPECT_EQ(LegendColour(KeyPadKey(keypad::ShiftLeft)), Free());
  EXPECT_TRUE(p.sim.InjectedDown().empty());
}

TEST_F(Latches, KeyPadPrintScreenKeepsCtrlLatchedSymbolPadPrintScreenClearsIt) {
  ShowWithCompanion(0);
  EXPECT_EQ(Touch(KeyPadKey(keypad::Ctrl)), Up(VK_MENU) + Down(VK_CONTROL) + Up(VK_SHIFT));
  EXPECT_EQ(LegendColour(KeyPadKey(keypad::Ctrl)), Latched());
  // Written out because Down() assumes scan code 1: Print Screen goes down with scan 0 and comes
  // up with scan 1, flag 2 being key up.
  const Keys printScreen = {{VK_SNAPSHOT, 0, 0, 1}, {VK_SNAPSHOT, 1, 2, 1}};
  EXPECT_EQ(Touch(KeyPadKey(keypad::PrintScreen)),
            printScreen + Up(VK_MENU) + Down(VK_CONTROL) + Up(VK_SHIFT));
  EXPECT_EQ(padState.ctrlLatch, 1);
  EXPECT_EQ(LegendColour(KeyPadKey(keypad::Ctrl)), Latched());

  Touch(KeyPadKey(keypad::Ctrl));  // unlatch before moving to the Symbol Pad
  ShowWithCompanion(-1);
  // The pads share ctrlLatch, so had it still been 1, this touch would have toggled it to 0 and
  // sent Ctrl up.
  EXPECT_EQ(Touch(SymPadKey(sympad::Ctrl)), Up(VK_MENU) + Down(VK_CONTROL) + Up(VK_SHIFT));
  EXPECT_EQ(LegendColour(SymPadKey(sympad::Ctrl)), Latched());
  EXPECT_EQ(LegendColour(KeyPadKey(keypad::Ctrl)), Free());
  // Here the latches are cleared before they are re-applied, so Ctrl is let go within the same
  // dispatch.
  EXPECT_EQ(Touch(SymPadKey(sympad::PrintScreen)), printScreen + kAllFree);
  EXPECT_EQ(padState.ctrlLatch, 0);
  EXPECT_EQ(LegendColour(SymPadKey(sympad::Ctrl)), Free());
}

TEST_F(Latches, SymbolPadModifiersLatchByIndexNotByTag) {
  ShowWithCompanion(-1);
  EXPECT_EQ(Touch(SymPadKey(sympad::Alt)), Down(VK_MENU) + Up(VK_CONTROL) + Up(VK_SHIFT));
  EXPECT_EQ(LegendColour(SymPadKey(sympad::Alt)), Latched());
  EXPECT_EQ(Touch(SymPadKey(sympad::Shift)), Down(VK_MENU) + Up(VK_CONTROL) + Down(VK_SHIFT));
  EXPECT_EQ(cmdKey(frmSymPad())(sympad::BracketLeft).Caption(), "{");
  EXPECT_TRUE(p.sim.sequences.empty());  // "%" and "+" are never sent
  // An ordinary key is typed with both held, then both are let go.
  EXPECT_EQ(Touch(SymPadKey(sympad::Semicolon)), Up(VK_MENU) + Up(VK_CONTROL) + Up(VK_SHIFT));
  ASSERT_EQ(p.sim.sequences.size(), 1u);
  // This key leaves as a key sequence, not as key events, which is why the touch above shows only
  // the three ups. The text stays ";" although Shift is latched.
  EXPECT_EQ(p.sim.sequences[0].keys, platform::ParseKeys("{;}"));
  EXPECT_EQ(LegendColour(SymPadKey(sympad::Alt)), Free());
  EXPECT_EQ(LegendColour(SymPadKey(sympad::Shift)), Free());
}

TEST_F(Latches, CapsLockThreeTimesTogglesItsLegendAndLeavesTheLatches) {
  ShowWithCompanion(0);
  Touch(KeyPadKey(keypad::Alt));  // Alt latched: CapsLock must not clear it
  // capsLatch runs 1, 0, 1 over the three touches, so it ends latched.
  const platform::COLORREF expected[] = {Latched(), Free(), Latched()};
  for (platform::COLORREF colour : expected) {
    EXPECT_EQ(Touch(KeyPadKey(keypad::CapsLock)),
              Press(VK_CAPITAL) + Down(VK_MENU) + Up(VK_CONTROL) + Up(VK_SHIFT));
    EXPECT_EQ(LegendColour(KeyPadKey(keypad::CapsLock)), colour);
  }
  EXPECT_EQ(padState.capsLatch, 1);
  EXPECT_EQ(padState.altLatch, 1);
}

TEST_F(Latches, WindowsShortcutsLetTheWindowsKeyGoFirstAndKeepCtrl) {
  ShowWithCompanion(0);
  Touch(KeyPadKey(keypad::Ctrl));
  const struct { int index, letter; } cases[] = {{keypad::Desktop, 'D'}, {keypad::Explorer, 'E'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(Touch(KeyPadKey(c.index)), Down(VK_LWIN) + Down(c.letter) + Up(VK_LWIN) +
                                             Up(c.letter) + Up(VK_MENU) + Down(VK_CONTROL) +
                                             Up(VK_SHIFT));
    EXPECT_EQ(padState.ctrlLatch, 1);
  }
}

// GNOME and KDE bind no Win+D or Win+E: there the sender does what the keys mean, and the
// letter never reaches the application.
TEST_F(Latches, WhereTheSessionTakesTheShortcutsNoKeyOfThemIsSent) {
  ShowWithCompanion(0);
  // The simulated session now accepts the action, so WindowsShortcut returns before its first key
  // down and only the latches' events remain.
  p.sim.sessionDesktopActions = true;
  Touch(KeyPadKey(keypad::Ctrl));
  const struct {
    int index;
    platform::DesktopAction action;
  } cases[] = {{keypad::Desktop, platform::DesktopAction::ShowDesktop},
               {keypad::Explorer, platform::DesktopAction::OpenFileManager}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // Emptied each round so the comparison sees the action of this key alone.
    p.sim.desktopActions.clear();
    EXPECT_EQ(Touch(KeyPadKey(c.index)), Up(VK_MENU) + Down(VK_CONTROL) + Up(VK_SHIFT));
    EXPECT_EQ(p.sim.desktopActions, std::vector<platform::DesktopAction>{c.action});
    EXPECT_EQ(padState.ctrlLatch, 1);
  }
}

TEST_F(Latches, ATapInAGapReappliesEveryLatch) {
  ShowWithCompanion(0);
  padState.altLatch = 1;
  padState.shiftLatch = 1;
  mark = p.sim.keyEvents.size();
  // The point hits no key, so nothing clears the latches, yet the dispatch still runs through to
  // ApplyModifierLatches.
  p.Tap(FrmkeyPad(), 1200, 810, p.Now() + 0.6);
  p.Run(p.Now() + 1.2);
  EXPECT_EQ(KeysSince(p.sim, mark), Down(VK_MENU) + Up(VK_CONTROL) + Down(VK_SHIFT));
  EXPECT_EQ(cmdKey(frmSymPad())(sympad::BracketRight).Caption(),
            "}");  // the hidden pad follows too
}

TEST_F(Latches, ReleaseAtExitLetsGoOfEveryModifierWhateverTheLatches) {
  padState.shiftLatch = 1;
  mark = p.sim.keyEvents.size();
  ReleaseModifiersAtExit();
  // Shift goes up although its latch is 1, where ApplyModifierLatches would press it; CapsLock is
  // released as well, which no ordinary dispatch end does.
  EXPECT_EQ(KeysSince(p.sim, mark), Up(VK_MENU) + Up(VK_CONTROL) + Up(VK_SHIFT) + Up(VK_CAPITAL));
}

}  // namespace
}  // namespace tastra::testing
