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

// Every pad's window lies inside the work area; the strip's caption bar may lie above it. A
// window's position and its size are each rounded to the pixel, so an edge placed on the
// area's may land one pixel past it.
void ExpectEveryPadInside(SimProgram& p, const platform::PixelRect& a) {
  for (platform::Form* f : {&frmTastra(), &FrmkeyPad(), &frmSymPad()}) {
    SCOPED_TRACE(f->Name());
    const platform::PixelRect& w = p.Window(*f).outer;
    EXPECT_GE(w.left, a.left - 1);
    EXPECT_LE(w.right, a.right + 1);
    EXPECT_GE(w.top, f == &frmTastra() ? a.top - Pixels(300, platform::Screen::Scale() / 15) - 1
                                       : a.top - 1);
    EXPECT_LE(w.bottom, a.bottom + 1);
  }
}

SimOptions On96DpiArea(const char* settings, platform::PixelRect area) {
  SimOptions o = WithSettings(settings);
  o.configure = [area](platform::sim::SimBackend& s) {
    s.ppi = 96;
    s.screen = {area.right, area.bottom};
    s.workArea = area;
  };
  return o;
}

struct FitCase {
  const char* settings;
  platform::PixelRect area;  // 96 dpi pixels
  double drawnAt;
  const char* said;
};

// Room the full Key Pad needs: 11640 twips and 200 on each side across, 3690 down.
TEST(Scale, ALargerScaleIsLoweredUntilEveryPadFitsTheWorkArea) {
  const FitCase cases[] = {
      {"scale=2\r\n", {0, 0, 1920, 1040}, 2, ""},
      {"scale=1.5\r\n", {0, 0, 1280, 800}, 1.5, ""},
      {"scale=2\r\n", {0, 0, 1280, 800}, 1.59,
       "scale=2 does not fit the 1280x800 work area; the pads are drawn at 1.59"},
      {"scale=3\r\n", {0, 40, 1920, 1080}, 2.39,
       "scale=3 does not fit the 1920x1040 work area; the pads are drawn at 2.39"},
      {"scale=2.5\r\n", {0, 0, 1920, 400}, 1.62,  // too low: 6000 twips down
       "scale=2.5 does not fit the 1920x400 work area; the pads are drawn at 1.62"},
      // Never below 1, and 1 or less stands: the pads run past the edges as they do at 1.
      {"scale=2\r\n", {0, 0, 800, 600}, 1,
       "scale=2 does not fit the 800x600 work area; the pads are drawn at 1"},
      {"scale=0.75\r\n", {0, 0, 600, 400}, 0.75, ""},
      {"", {0, 0, 1280, 800}, 1, ""},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + " on " + std::to_string(c.area.right));
    ::testing::internal::CaptureStderr();
    SimProgram p(On96DpiArea(c.settings, c.area));
    TapAt(p, cmdEx(frmTastra())(kMin), platform::Screen::Scale() / 15);
    ASSERT_EQ(padState.stripCollapsed, 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_DOUBLE_EQ(platform::Screen::Scale(), c.drawnAt);
    EXPECT_EQ(said, *c.said ? "tastra3: " + std::string(c.said) + "\n" : "");
    if (c.drawnAt > 1) ExpectEveryPadInside(p, c.area);
    // The placement formulas, in the twips of the factor drawn at.
    EXPECT_EQ(FrmkeyPad().Top(), padState.workArea.bottom - 3690);
    EXPECT_NEAR(FrmkeyPad().Left(), (padState.workArea.right - 11640.0) / 2 - 200, 0.01);
  }
}

// Worked out again when the work area or the chosen monitor changes, and said only once.
TEST(Scale, TheFactorFollowsTheWorkAreaAndTheChosenMonitor) {
  const platform::PixelRect wide{0, 0, 1920, 1040}, narrow{0, 0, 1280, 800};
  ::testing::internal::CaptureStderr();
  SimProgram p(On96DpiArea("scale=2\r\nmonitor=SIDE\r\nnormaltrans=200\r\n", wide));
  TapAt(p, cmdEx(frmTastra())(kMin), 2.0 / 15);
  ASSERT_EQ(padState.stripCollapsed, 0);
  struct Step {
    platform::PixelRect area;
    bool monitor;  // the chosen monitor comes with that area, else it goes and the area is the usual one's
    double drawnAt;
  };
  const Step steps[] = {
      {narrow, false, 1.59}, {wide, false, 2}, {narrow, true, 1.59}, {wide, false, 2},
      {{1920, 0, 3200, 1000}, true, 1.59},  // a second monitor beside the first
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.area.left) + "," + std::to_string(s.area.right));
    const double at = p.Now() + 0.05;
    if (s.monitor) {
      p.sim.SetMonitorsAt(at, {{"SIDE", s.area}});
    } else {
      p.sim.SetMonitorsAt(at, {});
      p.sim.SetWorkAreaAt(at + 0.01, s.area, {s.area.right, s.area.bottom});
    }
    p.Run(at + 0.3);
    EXPECT_DOUBLE_EQ(platform::Screen::Scale(), s.drawnAt);
    ExpectEveryPadInside(p, s.area);
    // Each pad at its Load's place for the new size, the strip still expanded.
    EXPECT_EQ(FrmkeyPad().Top(), padState.workArea.bottom - 3690);
    EXPECT_NEAR(FrmkeyPad().Left(),
                (padState.workArea.right + padState.workArea.left - 11640.0) / 2 - 200, 0.01);
    EXPECT_EQ(padState.stripCollapsed, 0);
    // The windows made anew at the new factor are the old ones again, and their keys type.
    for (platform::Form* f : {&frmTastra(), &FrmkeyPad()}) {
      const platform::sim::SimWindow& w = p.Window(*f);
      EXPECT_TRUE(w.visible && w.topmost && w.flags.noActivate) << f->Name();
      EXPECT_EQ(w.alpha, padState.normalTrans) << f->Name();
    }
    p.sim.keyEvents.clear();
    TapAt(p, cmdKey(FrmkeyPad())(keypad::W), platform::Screen::Scale() / 15);
    ASSERT_FALSE(p.sim.keyEvents.empty());
    EXPECT_EQ(p.sim.keyEvents.front().key, 'W');
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tastra3: monitor \"SIDE\" is not there: the pads go to the usual one until it comes\n"
            "tastra3: scale=2 does not fit the 1280x800 work area; the pads are drawn at 1.59\n");
}

// A key held while its window is made anew at a new factor: the release goes to a window that
// is gone, so the new one ends the touch as the window system's cancel would. No repeat runs on.
TEST(Scale, AKeyHeldWhenThePadsAreRemadeStopsRepeating) {
  SimProgram p(On96DpiArea("scale=2\r\n", {0, 0, 1920, 1040}));
  TapAt(p, cmdEx(frmTastra())(kMin), 2.0 / 15);
  platform::Control& w = cmdKey(FrmkeyPad())(keypad::W);
  const platform::NativeWindow before = p.Win(FrmkeyPad());
  const double at = p.Now() + kApart;
  p.sim.PointerDown(at, before, Pixels(SimProgram::CentreX(w), 2.0 / 15),
                    Pixels(SimProgram::CentreY(w), 2.0 / 15));
  p.sim.SetWorkAreaAt(at + 1, {0, 0, 1280, 800}, {1280, 800});
  p.sim.PointerUp(at + 1.2, before, 0, 0);
  const bool* runaway = Watchdog(p, at + 5);
  p.Run(at + 1.1);
  ASSERT_DOUBLE_EQ(platform::Screen::Scale(), 1.59);
  ASSERT_NE(p.Win(FrmkeyPad()), before);
  const std::size_t typed = p.sim.keyEvents.size();
  EXPECT_GT(typed, 2u) << "the key did not repeat while held";
  p.Run(at + 3);
  EXPECT_FALSE(*runaway);
  EXPECT_EQ(p.sim.keyEvents.size(), typed);
  EXPECT_EQ(padState.keyHeld, 0);
  EXPECT_TRUE(p.sim.InjectedDown().empty());
}

// Written back as read, and only where the file had it.
TEST(Scale, TheKeyComesBackAsItWas) {
  SimProgram p(WithSettings("scale=1.25\r\n"));
  ClickStrip(p, kExit);
  EXPECT_NE(p.ReadSettings().find("\r\nscale=1.25\r\n"), std::string::npos) << p.ReadSettings();
}

}  // namespace
}  // namespace tastra::testing
