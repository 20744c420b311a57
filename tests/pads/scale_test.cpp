// The scale setting: every pad, its keys, legends and touch zones that many times the pixels,
// on top of the screen's DPI, and placed by the same formulas in the scale's twips.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/runtime.h"
#include "tests/pads/pads_scenario.h"

namespace tastra::testing {
namespace {

struct ScaleCase {
  const char* settings;
  double ppi;
  double scale;  // what the pads get: ppi / 1440 times this many pixels a twip
};

int Pixels(double twips, double perTwip) { return static_cast<int>(std::nearbyint(twips * perTwip)); }

// A tap in the pixels of a control's centre at that many pixels a twip, run to its end.
void TapAt(SimProgram& p, platform::Control& c, double perTwip) {
  const int x = Pixels(SimProgram::CentreX(c), perTwip), y = Pixels(SimProgram::CentreY(c), perTwip);
  const double at = p.Now() + kApart;
  p.sim.PointerDown(at, p.Win(c.Parent()), x, y);
  p.sim.PointerUp(at + 0.05, p.Win(c.Parent()), x, y);
  p.Run(at + 0.3);
}

TEST(Scale, EveryPadKeyLegendAndZoneGrowsByTheFactor) {
  const ScaleCase cases[] = {
      {"scale=0.5\r\n", 1440, 0.5},
      {"scale=1.5\r\n", 1440, 1.5},
      {"scale=3\r\n", 1440, 3},
      {"scale=2\r\n", 96, 2},  // on top of the DPI's 15 twips a pixel
      {"", 1440, 1},                  // no key: today's program
      {"scale=0.4\r\n", 1440, 1},     // out of range: the default
      {"scale=3.5\r\n", 1440, 1},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.settings);
    const double k = c.ppi / 1440 * c.scale;
    SimOptions o = WithSettings(c.settings);
    o.configure = [&](platform::sim::SimBackend& s) {
      s.ppi = c.ppi;
      s.screen = {40000, 24000};
      s.workArea = {0, 0, 40000, 24000};
    };
    SimProgram p(o);
    // The formulas in twips of the scaled work area.
    const double right = 40000 / k;
    EXPECT_NEAR(padState.workArea.right, right, 0.5);
    EXPECT_NEAR(frmTastra().Left(), (padState.workArea.right - 10590.0 - 615) / 2 - 50, 0.01);
    EXPECT_EQ(FrmkeyPad().Width(), 11640);
    EXPECT_EQ(FrmkeyPad().Top(), padState.workArea.bottom - 3690);

    TapAt(p, cmdEx(frmTastra())(kMin), k);
    const platform::sim::SimWindow& pad = p.Window(FrmkeyPad());
    EXPECT_EQ(pad.outer.right - pad.outer.left, Pixels(FrmkeyPad().Left() + 11640, k) -
                                                    Pixels(FrmkeyPad().Left(), k));
    EXPECT_EQ(pad.outer.bottom, Pixels(padState.workArea.bottom, k));
    EXPECT_EQ(pad.spec.clientOffsetY, Pixels(315, k));
    EXPECT_EQ(pad.clientWidth, Pixels(11550, k));
    ASSERT_FALSE(pad.texts.empty());
    for (const platform::sim::TextRecord& t : pad.texts)
      EXPECT_FLOAT_EQ(t.font.scale, static_cast<float>(c.scale)) << t.text;

    // A touch in the pixels of a key's centre types that key, through its touch zone.
    TapAt(p, cmdKey(FrmkeyPad())(keypad::W), k);
    ASSERT_FALSE(p.sim.keyEvents.empty());
    EXPECT_EQ(p.sim.keyEvents.front().key, 'W');
  }
}

// Written back as read, and only where the file had it.
TEST(Scale, TheKeyComesBackAsItWas) {
  SimProgram p(WithSettings("scale=1.25\r\n"));
  ClickStrip(p, kExit);
  EXPECT_NE(p.ReadSettings().find("\r\nscale=1.25\r\n"), std::string::npos) << p.ReadSettings();
}

}  // namespace
}  // namespace tastra::testing
