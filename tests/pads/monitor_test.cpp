// monitor=: the pads go to the work area of the monitor named or numbered, today's screen while
// it is not there, and move when it comes or goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/pads/pads_scenario.h"

namespace tastra::testing {
namespace {

using Monitors = std::vector<std::pair<std::string, platform::PixelRect>>;

const platform::PixelRect kLeft{0, 0, 20000, 15000};
const platform::PixelRect kRight{20000, 0, 50000, 15600};

// Where the Key Pad's load puts it on that work area: 200 left of the centre, on the bottom.
float KeyPadLeft(const platform::PixelRect& a) { return (a.right + a.left - 11640.0f) / 2 - 200; }
float KeyPadTop(const platform::PixelRect& a) { return a.bottom - 3690.0f; }

SimProgram* Start(const std::string& monitor, const Monitors& monitors, std::string* said) {
  SimOptions o = WithSettings("monitor=" + monitor + "\r\n");
  o.configure = [monitors](platform::sim::SimBackend& s) {
    s.workArea = kLeft;
    s.monitors = monitors;
  };
  ::testing::internal::CaptureStderr();
  auto* p = new SimProgram(o);
  *said = ::testing::internal::GetCapturedStderr();
  return p;
}

struct MonitorCase {
  const char* monitor;
  Monitors monitors;
  platform::PixelRect expected;
  bool saysMissing;
};

TEST(Monitor, ThePadsGoToTheMonitorNamedOrNumbered) {
  const MonitorCase cases[] = {
      {"RIGHT", {{"LEFT", kLeft}, {"RIGHT", kRight}}, kRight, false},
      {"2", {{"LEFT", kLeft}, {"RIGHT", kRight}}, kRight, false},
      {"1", {{"LEFT", kLeft}, {"RIGHT", kRight}}, kLeft, false},
      {"right", {{"LEFT", kLeft}, {"RIGHT", kRight}}, kLeft, true},  // names are exact
      {"3", {{"LEFT", kLeft}, {"RIGHT", kRight}}, kLeft, true},
      {"HDMI-1", {}, kLeft, true},
  };
  for (const MonitorCase& c : cases) {
    SCOPED_TRACE(c.monitor);
    std::string said;
    std::unique_ptr<SimProgram> p(Start(c.monitor, c.monitors, &said));
    EXPECT_EQ(FrmkeyPad().Left(), KeyPadLeft(c.expected));
    EXPECT_EQ(FrmkeyPad().Top(), KeyPadTop(c.expected));
    EXPECT_EQ(frmTastra().Top(), c.expected.top - 300);
    if (c.saysMissing)
      EXPECT_EQ(said, "tastra3: monitor \"" + std::string(c.monitor) +
                          "\" is not there: the pads go to the usual one until it comes\n");
    else
      EXPECT_EQ(said, "");
  }
}

// Plugged in after the start, the chosen monitor takes the pads; taken away, it gives them back.
TEST(Monitor, ThePadsFollowTheChosenMonitorComingAndGoing) {
  std::string said;
  std::unique_ptr<SimProgram> p(Start("RIGHT", {{"LEFT", kLeft}}, &said));
  ClickStrip(*p, kMin);
  ASSERT_EQ(FrmkeyPad().Left(), KeyPadLeft(kLeft));
  p->sim.SetMonitorsAt(p->Now() + 0.1, {{"LEFT", kLeft}, {"RIGHT", kRight}});
  p->Run(p->Now() + 0.3);
  EXPECT_EQ(FrmkeyPad().Left(), KeyPadLeft(kRight));
  EXPECT_EQ(FrmkeyPad().Top(), KeyPadTop(kRight));
  EXPECT_GE(frmTastra().Left(), kRight.left);
  EXPECT_EQ(padState.stripCollapsed, 0);
  p->sim.SetMonitorsAt(p->Now() + 0.1, {{"LEFT", kLeft}});
  p->Run(p->Now() + 0.3);
  EXPECT_EQ(FrmkeyPad().Left(), KeyPadLeft(kLeft));
  EXPECT_LT(frmTastra().Left(), kLeft.right);
}

}  // namespace
}  // namespace tastra::testing
