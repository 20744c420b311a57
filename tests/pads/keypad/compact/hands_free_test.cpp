// Dwell and switch scanning on the compact Key Pad: its one touch zone, its control buttons
// down its left edge as a row of their own.
#include <gtest/gtest.h>

#include <string>

#include "tests/pads/pads_scenario.h"

namespace tastra::testing {
namespace {

std::string Lit() {
  std::string out;
  for (const char* array : {"cmdKey", "cmdEx"})
    FrmkeyPad().Buttons(array).ForEach([&](platform::CommandButton& b) {
      if (b.BackColor() == 0xC0C0C0) out += (out.empty() ? "" : " ") + b.Caption();
    });
  return out;
}

void Switches(SimProgram& p, const std::string& buttons) {
  for (char c : buttons) {
    const double at = p.Now() + 0.1;
    const int button = c == 'R' ? 2 : 1;
    p.sim.PointerDown(at, p.Win(frmTastra()), 3, 3, button);
    p.sim.PointerUp(at + 0.05, p.Win(frmTastra()), 3, 3, button);
    p.Run(at + 0.3);
  }
}

TEST(CompactHandsFree, ScanningGoesThroughItsRowsThenItsControlButtons) {
  SimProgram p(WithSettings("scanmode=2\r\n", "tastra"));
  Switches(p, "LL");
  EXPECT_EQ(Lit(), "Q W E R T Y U I O P [ ] Tab Bksp");
  Switches(p, "RRRR");
  EXPECT_EQ(Lit(), "Mi ↑ ↓");
  Switches(p, "LL");
  EXPECT_EQ(padState.keyPadFolded, -1);
  // Folded: "Mi" alone, then the strip.
  EXPECT_EQ(Lit(), "Mi");
  Switches(p, "R");
  EXPECT_EQ(Lit(), "");
}

TEST(CompactHandsFree, DwellTypesThroughItsOneZone) {
  SimProgram p(WithSettings("dwelltime=500\r\n", "tastra"));
  ClickStrip(p, kMin);
  const platform::CommandButton& ctrl = cmdKey(FrmkeyPad())(keypad::Ctrl);
  const platform::CommandButton& q = cmdKey(FrmkeyPad())(keypad::Q);
  p.Move(FrmkeyPad(), SimProgram::CentreX(ctrl), SimProgram::CentreY(ctrl), 1.0);
  p.Move(FrmkeyPad(), SimProgram::CentreX(q), SimProgram::CentreY(q), 2.0);
  p.Run(3.0);
  std::string pressed;
  for (const auto& e : p.sim.keyEvents)
    if (e.down) pressed += (pressed.empty() ? "" : " ") + std::to_string(e.key) + "@" +
                           std::to_string(static_cast<int>(e.time * 1000 + 0.5));
  // Ctrl latched at 1.5 s, Q at 2.5 s with it.
  EXPECT_EQ(pressed, "17@1500 81@2500");
  EXPECT_EQ(padState.ctrlLatch, 0);
}

}  // namespace
}  // namespace tastra::testing
