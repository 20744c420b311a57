// rememberplace=True: where the user dragged each pad by its caption bar is kept at exit and
// used at the next start, inside the work area.
#include <gtest/gtest.h>

#include <string>

#include "tests/pads/pads_scenario.h"

namespace tastra::testing {
namespace {

// The user drags the form by its caption bar to there (outer twips, one twip a pixel).
void Drag(SimProgram& p, platform::Form& f, int left, int top) {
  p.sim.Push({platform::EventType::Moved, f.Native(), left, top, 0, p.Now()});
  p.Run(p.Now() + 0.1);
}

// The settings a run wrote after dragging every pad, started again from them.
std::string AfterDragging(const std::string& settings) {
  SimProgram p(WithSettings(settings));
  ClickStrip(p, kMin);
  Drag(p, FrmkeyPad(), 1000, 2000);
  ClickStrip(p, kSym);
  Drag(p, frmSymPad(), 3000, 4000);
  Drag(p, frmTastra(), 500, 100);
  ClickStrip(p, kExit);
  return p.ReadSettings();
}

TEST(RememberPlace, EachDraggedPadStartsWhereItWasLeft) {
  const std::string written = AfterDragging("rememberplace=True\r\n");
  EXPECT_NE(written.find("rememberplace=True\r\nstripplace=500,100\r\nkeypadplace=1000,2000\r\n"
                         "sympadplace=3000,4000\r\n"),
            std::string::npos)
      << written;
  SimProgram again(WithSettings(written));
  EXPECT_EQ(frmTastra().Left(), 500);
  EXPECT_EQ(frmTastra().Top(), 100);
  EXPECT_EQ(FrmkeyPad().Left(), 1000);
  EXPECT_EQ(FrmkeyPad().Top(), 2000);
  EXPECT_EQ(frmSymPad().Left(), 3000);
  EXPECT_EQ(frmSymPad().Top(), 4000);
  // The ghost button goes with the Key Pad, over its "Gh".
  EXPECT_EQ(frmGhostButton().Left(), 1000 + 2640 + 40);
  EXPECT_EQ(frmGhostButton().Top(), 2000 + 2520 + 300);
}

// The defaults as a run writes them, with these lines after the eleven.
std::string DefaultsWith(const std::string& symMode, const std::string& lines) {
  std::string text = kDefaultSettingsFile;
  text.replace(text.find("symmode=False"), 13, "symmode=" + symMode);
  return text.insert(text.size() - 2, lines);
}

// Off, nothing is kept and the file comes back as it was; kept places are not used.
TEST(RememberPlace, OffKeepsNothingAndUsesNothing) {
  EXPECT_EQ(AfterDragging(""), DefaultsWith("True", ""));
  const std::string off =
      DefaultsWith("False", "rememberplace=False\r\nkeypadplace=1000,2000\r\n");
  SimProgram p(WithSettings(off));
  EXPECT_EQ(FrmkeyPad().Left(), 8380);  // the formula's place
  ClickStrip(p, kMin);
  Drag(p, FrmkeyPad(), 50, 60);
  ClickStrip(p, kExit);
  EXPECT_EQ(p.ReadSettings(), off);
}

struct ShrunkCase {
  const char* name;
  const char* place;
  float left, top;
};

// The screen shrank since (work area 20000 x 12000 twips): each pad comes back inside it.
TEST(RememberPlace, APlaceOffTheWorkAreaComesBackInside) {
  const ShrunkCase cases[] = {
      {"past the right and bottom", "keypadplace=25000,14000", 20000 - 11640, 12000 - 3690},
      {"past the left and top", "keypadplace=-5000,-800", 0, 0},
      {"inside", "keypadplace=700,800", 700, 800},
      {"strip above the top: its caption bar may go there", "stripplace=100,-900", 100, -300},
      {"not a place", "keypadplace=12,x", 8380 - 4400, 12000 - 3690},
  };
  for (const ShrunkCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimOptions o = WithSettings(std::string("rememberplace=True\r\n") + c.place + "\r\n");
    o.configure = [](platform::sim::SimBackend& s) { s.workArea = {0, 0, 20000, 12000}; };
    SimProgram p(o);
    platform::Form& pad = std::string(c.place).starts_with("strip") ? frmTastra() : FrmkeyPad();
    EXPECT_EQ(pad.Left(), c.left);
    EXPECT_EQ(pad.Top(), c.top);
  }
}

}  // namespace
}  // namespace tastra::testing
