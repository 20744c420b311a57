// clicksound=True: one short click for each key a touch types, whether it repeats or not,
// and none for the control buttons or a touch between keys.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/pads/pads_scenario.h"
#include "tests/touch/touch_scenario.h"

namespace tastra::testing {
namespace {

using platform::CommandButton;

CommandButton& Key(int index) { return cmdKey(FrmkeyPad())(index); }

TEST(ClickSound, OneClickForEachKeyATouchTypes) {
  struct Case {
    const char* name;
    std::function<void(SimProgram&)> touch;  // from 1.0 s on
    // When each click is due, in seconds of simulated time and in order; an empty list means
    // silence.
    std::vector<double> clicks;
  };
  const Case cases[] = {
      {"a key held 0.5 s: one click, not one a repeat",
       [](SimProgram& p) { p.TapControl(Key(keypad::Q), 1.0, 0.5); }, {1.0}},
      {"Shift and CapsLock, which send no key of their own or one",
       [](SimProgram& p) {
         p.TapControl(Key(keypad::ShiftLeft), 1.0, 0.05);
         p.TapControl(Key(keypad::CapsLock), 2.0, 0.05);
       },
       {1.0, 2.0}},
      {"a strip key", [](SimProgram& p) { p.TapControl(cmdKey(frmTastra())(3), 1.0, 0.05); }, {1.0}},
      {"a double tap types the key again, with a click",
       [](SimProgram& p) {
         p.TapControl(Key(keypad::Q), 1.0, 0.05);
         p.TapControl(Key(keypad::Q), 1.3, 0.05);
       },
       {1.0, 1.3}},
      {"Mi, and a touch between keys: no key, no click",
       [](SimProgram& p) {
         p.TapControl(cmdEx(FrmkeyPad())(kMi), 1.0, 0.05);
         p.TapControl(cmdEx(FrmkeyPad())(kMi), 2.0, 0.05);
         p.Tap(FrmkeyPad(), 1200, 796, 3.0, 0.05);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An autohidetime of -1 keeps the pads from fading during the run, since a touch on faded pads
    // only wakes them and types nothing.
    SimProgram p(WithSettings("clicksound=True\r\nautohidetime=-1\r\n"));
    ShowWithCompanion(0);
    c.touch(p);
    // The touches above are only scheduled; they play out here. The last one ends at 3.05 s, so a
    // late or surplus click still gets counted.
    p.Run(4.0);
    // Must stop on a mismatch, because the loop below indexes both lists by the same i.
    ASSERT_EQ(p.sim.sounds.size(), c.clicks.size());
    // Within 1 ms of the touch-down, so a click on release fails: the 0.5 s hold must sound at
    // 1.0, not 1.5.
    for (std::size_t i = 0; i < c.clicks.size(); ++i) EXPECT_NEAR(p.sim.sounds[i], c.clicks[i], 1e-3);
  }
}

TEST(ClickSound, SilentUnlessSwitchedOn) {
  SimProgram p;
  ShowWithCompanion(0);
  p.TapControl(Key(keypad::Q), 1.0, 0.05);
  p.Run(2.0);
  // Proves the tap did type, so the silence checked next is not that of a missed touch.
  ASSERT_FALSE(p.sim.keyEvents.empty());
  EXPECT_TRUE(p.sim.sounds.empty());
}

}  // namespace
}  // namespace tastra::testing
