// A work area that changes under the pads: a pad no longer wholly inside goes back to the
// place its Load gives it for the new area, collapsed or folded as it was; a pad still
// inside stays where the user put it.
#include "pads/work_area.h"

#include <gtest/gtest.h>

#include "tests/pads/pads_scenario.h"

namespace tastra::testing {
namespace {

using platform::EventType;
using platform::PixelRect;
using platform::PixelSize;

// The fixture's backend has one twip per pixel for a desktop of 96 dpi pixels; the areas
// and positions here are in those 96 dpi pixels, 15 twips each.
constexpr int kTwips = 15;

// The new area, then run past its notice.
void ChangeWorkArea(SimProgram& p, PixelRect area, PixelSize screen) {
  const double at = p.Now() + 0.05;
  p.sim.SetWorkAreaAt(at,
                      {area.left * kTwips, area.top * kTwips, area.right * kTwips,
                       area.bottom * kTwips},
                      {screen.cx * kTwips, screen.cy * kTwips});
  p.Run(at + 0.1);
}

// The user drags a form's window there.
void DragTo(SimProgram& p, platform::Form& f, int x, int y) {
  p.sim.Push({EventType::Moved, f.Native(), x * kTwips, y * kTwips, 0, p.Now()});
  p.Run(p.Now() + 0.1);
}

TEST(WorkArea, TheCollapsedStripAtItsPlaceFollowsTheAreaStillCollapsed) {
  SimProgram p;
  platform::Form& strip = frmTastra();
  ASSERT_EQ(padState.stripCollapsed, -1);
  struct Row {
    PixelRect area;
    float left, top;  // ((right + left) - 10590 - 615) / 2 - 50, top - 300
  };
  const Row rows[] = {
      {{0, 0, 1024, 600}, 2027.5f, -300},      // a smaller screen
      {{0, 40, 1024, 600}, 2027.5f, 300},      // a panel along its top
      {{1920, 0, 3200, 800}, 32747.5f, -300},  // only the second monitor left
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.left);
    ChangeWorkArea(p, r.area, {r.area.right, r.area.bottom});
    EXPECT_EQ(strip.Left(), r.left);
    EXPECT_EQ(strip.Top(), r.top);
    EXPECT_EQ(strip.Width(), 455);  // still the collapsed stub
    EXPECT_EQ(padState.stripCollapsed, -1);
  }
  ClickStrip(p, kMin);
  EXPECT_EQ(strip.Left(), 32747.5f) << "expanding keeps the place";
  EXPECT_EQ(strip.Width(), 10590);
}

TEST(WorkArea, AFoldedKeyPadOutsideGoesWhereUnfoldingFillsTheBottomEdge) {
  SimProgram p;
  ClickStrip(p, kMin);
  TouchControl(p, kMi);
  platform::Form& strip = frmTastra();
  platform::Form& keyPad = FrmkeyPad();
  platform::Form& ghost = frmGhostButton();
  ASSERT_EQ(padState.keyPadFolded, -1);
  DragTo(p, strip, 300, 200);  // well inside both areas
  ASSERT_EQ(strip.Left(), 4500);

  ChangeWorkArea(p, {0, 0, 1024, 600}, {1024, 600});
  EXPECT_EQ(strip.Left(), 4500) << "the strip the user put inside stays";
  EXPECT_EQ(strip.Top(), 3000);
  EXPECT_EQ(padState.keyPadFolded, -1);
  EXPECT_EQ(keyPad.Width(), keypad::kFoldedWidth);
  EXPECT_EQ(keyPad.Left(), (15360 - 11625) / 2.0f - 200);
  EXPECT_EQ(keyPad.Top(), 9000 - 3675);
  // The ghost button follows the Key Pad's "Gh" key.
  platform::CommandButton& gh = cmdEx(keyPad)(kGh);
  EXPECT_EQ(ghost.Left(), gh.Left() + keyPad.Left() + 40);
  EXPECT_EQ(ghost.Top(), gh.Top() + keyPad.Top() + 300);

  TouchControl(p, kMi);
  EXPECT_EQ(keyPad.Top() + keyPad.Height(), 9000) << "unfolded, on the new bottom edge";

  // Back to the big screen: everything lies inside it and stays.
  const float left = keyPad.Left(), top = keyPad.Top(), ghostLeft = ghost.Left();
  ChangeWorkArea(p, {0, 0, 1920, 1040}, {1920, 1080});
  EXPECT_EQ(keyPad.Left(), left);
  EXPECT_EQ(keyPad.Top(), top);
  EXPECT_EQ(ghost.Left(), ghostLeft);
  EXPECT_EQ(strip.Left(), 4500);
}

TEST(WorkArea, AHiddenPadMovesTooAndComesUpInside) {
  SimProgram p;
  ClickStrip(p, kMin);
  ClickStrip(p, kSym);  // the Symbol Pad shows, the Key Pad hides
  platform::Form& symPad = frmSymPad();
  platform::Form& keyPad = FrmkeyPad();
  ASSERT_FALSE(Shown(p, "FrmkeyPad"));
  ChangeWorkArea(p, {0, 0, 1024, 600}, {1024, 600});
  EXPECT_EQ(symPad.Left(), (15360 - symPad.Width()) / 2);
  EXPECT_EQ(symPad.Top() + symPad.Height(), 9000);
  ClickStrip(p, kSym);
  ASSERT_TRUE(Shown(p, "FrmkeyPad"));
  EXPECT_EQ(keyPad.Left(), (15360 - keyPad.Width()) / 2 - 200);
  EXPECT_EQ(keyPad.Top() + keyPad.Height(), 9000);
}

}  // namespace
}  // namespace tastra::testing
