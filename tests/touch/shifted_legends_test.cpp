// The shifting keys' legends on all three keyboard pads, set by the latches and by the
// physical Shift key, on a hidden pad as on a shown one.
#include "touch/shifted_legends.h"

#include <gtest/gtest.h>

#include <functional>

#include "runtime/runtime.h"
#include "tests/touch/touch_scenario.h"

namespace tastra::testing {
namespace {

struct LegendCase {
  platform::Form& (*pad)();
  int index;
  const char* unshifted;
  const char* shifted;
};

// clang-format off
const LegendCase kLegends[] = {
    {frmTastra, 1, "`", "~"},  {frmTastra, 2, "1", "!"},  {frmTastra, 3, "2", "@"},
    {frmTastra, 4, "3", "#"},  {frmTastra, 5, "4", "$"},  {frmTastra, 6, "5", "%"},
    {frmTastra, 7, "6", "^"},  {frmTastra, 8, "7", "&"},  {frmTastra, 9, "8", "*"},
    {frmTastra, 10, "9", "("}, {frmTastra, 11, "0", ")"}, {frmTastra, 12, "-", "_"},
    {frmTastra, 13, "=", "+"}, {frmTastra, 14, "/", "?"}, {frmTastra, 15, "*", "*"},
    {frmTastra, 16, "Del", "Del"},
    {frmSymPad, 0, "[", "{"},  {frmSymPad, 1, "]", "}"},  {frmSymPad, 2, "\\", "|"},
    {frmSymPad, 3, ";", ":"},  {frmSymPad, 4, "'", "\""}, {frmSymPad, 5, ",", "<"},
    {frmSymPad, 6, ".", ">"},  {frmSymPad, 7, "/", "?"},
    {FrmkeyPad, 10, "[", "{"}, {FrmkeyPad, 11, "]", "}"}, {FrmkeyPad, 12, "\\", "|"},
    {FrmkeyPad, 38, ";", ":"}, {FrmkeyPad, 37, "'", "\""}, {FrmkeyPad, 36, ",", "<"},
    {FrmkeyPad, 35, ".", ">"}, {FrmkeyPad, 30, "/", "?"},
};
// clang-format on

void ExpectLegends(bool shifted) {
  for (const LegendCase& c : kLegends) {
    platform::CommandButton& key = cmdKey(c.pad())(c.index);
    EXPECT_EQ(key.Caption(), shifted ? c.shifted : c.unshifted) << c.pad().Name() << " " << c.index;
  }
}

TEST(ShiftedLegends, BothColumnsReachEveryPadHiddenOrNot) {
  SimProgram p;  // after start-up only the collapsed strip is shown
  ASSERT_FALSE(FrmkeyPad().Visible());
  ASSERT_FALSE(frmSymPad().Visible());
  ExpectLegends(false);
  SetShiftedLegends(true);
  ExpectLegends(true);
  SetShiftedLegends(false);
  ExpectLegends(false);
  // Only captions change: the key texts stay unshifted.
  EXPECT_EQ(cmdKey(FrmkeyPad())(keypad::Period).Tag(), ".");
  EXPECT_EQ(cmdKey(frmTastra())(2).Tag(), "1");
}

TEST(ShiftedLegends, TheWatcherFollowsThePhysicalShiftKeyWithinATick) {
  SimProgram p;
  const double t = p.Now() + 1;
  p.sim.SetPhysicalShift(t, true);
  p.sim.SetPhysicalShift(t + 1, false);
  p.Run(t + 0.26);
  ExpectLegends(true);
  EXPECT_EQ(padState.shiftLegends, 1);
  p.Run(t + 1.26);
  ExpectLegends(false);
  EXPECT_EQ(padState.shiftLegends, 0);
}

// A dispatch that ends with Shift free lets Shift up and writes the unshifted legends,
// though the finger is still on the physical key; the watcher shows the shifted ones again
// only after it has seen the key up once.
TEST(ShiftedLegends, ATouchWhilePhysicalShiftIsHeldUnshiftsUntilTheKeyIsSeenUp) {
  SimProgram p;
  ShowWithCompanion(0);
  const double t = p.Now() + 1;
  p.sim.SetPhysicalShift(t, true);
  p.Run(t + 0.3);
  ASSERT_EQ(padState.shiftLegends, 1);
  const std::size_t from = p.sim.keyEvents.size();
  p.Tap(FrmkeyPad(), 1200, 810, t + 0.31, 0.02);  // a gap: the dispatch still completes
  p.Run(t + 0.34);
  EXPECT_EQ(KeysSince(p.sim, from), kAllFree);
  ExpectLegends(false);
  EXPECT_EQ(padState.shiftLegends, 1);
  p.Run(t + 1.3);  // still held: nothing changes
  ExpectLegends(false);
}

TEST(ShiftedLegends, TheWatcherLeavesTheLegendsOfALatchedShiftAlone) {
  SimProgram p;
  ShowWithCompanion(0);
  p.TapControl(cmdKey(FrmkeyPad())(keypad::ShiftLeft), p.Now() + 0.1, 0.05);
  p.Run(p.Now() + 1);
  ASSERT_EQ(padState.shiftLatch, 1);
  ExpectLegends(true);
  EXPECT_EQ(padState.shiftLegends, 0);
  p.Run(p.Now() + 1);  // ticks with the injected Shift down
  ExpectLegends(true);
  EXPECT_EQ(padState.shiftLegends, 0);
}

// The legend is only a caption: under ">" the key still hands "." to the sender, and the
// Shift held with it makes ">" of it in the application.
TEST(ShiftedLegends, TheDotKeySendsItsKeyTextUnderTheShiftedLegend) {
  struct Case {
    const char* name;
    std::function<void(SimProgram&)> shift;
  };
  const Case cases[] = {
      {"Shift latched",
       [](SimProgram& p) {
         p.TapControl(cmdKey(FrmkeyPad())(keypad::ShiftLeft), p.Now() + 0.1, 0.05);
         p.Run(p.Now() + 1);
       }},
      {"physical Shift held",
       [](SimProgram& p) {
         p.sim.SetPhysicalShift(p.Now() + 0.1, true);
         p.Run(p.Now() + 0.5);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimProgram p;
    ShowWithCompanion(0);
    c.shift(p);
    platform::CommandButton& dot = cmdKey(FrmkeyPad())(keypad::Period);
    ASSERT_EQ(dot.Caption(), ">");
    const std::size_t from = p.sim.keyEvents.size();
    p.TapControl(dot, p.Now() + 0.6, 0.05);
    p.Run(p.Now() + 1.5);
    ASSERT_EQ(p.sim.sequences.size(), 1u);
    EXPECT_EQ(p.sim.sequences[0].keys, platform::ParseKeys("{.}"));
    EXPECT_EQ(padState.lastKeyText, ".");
    EXPECT_EQ(KeysSince(p.sim, from), kAllFree);
  }
}

}  // namespace
}  // namespace tastra::testing
