// Translucency and ghost mode: the pads' styles and alpha, the ghost button's place, and
// the one failure the program reports.
#include <gtest/gtest.h>

#include <functional>

#include "pads/graphics.h"
#include "runtime/runtime.h"
#include "tests/pads/pads_scenario.h"
#include "tests/touch/touch_scenario.h"

namespace tastra::testing {
namespace {

// Ghosting splits the windows in two ways. The Key Pad and frmTastra let clicks through while
// frmSymPad keeps taking them, yet all three fade to padsAlpha. The ghost button takes normalTrans
// instead, so it stands out as the one control that ends the mode. The flag is -1 when on, so a
// comparison with 1 would fail.
void ExpectGhostOn(SimProgram& p, int padsAlpha) {
  EXPECT_EQ(padState.ghostMode, -1);
  EXPECT_TRUE(ClickThrough(p, FrmkeyPad()));
  EXPECT_TRUE(ClickThrough(p, frmTastra()));
  EXPECT_FALSE(ClickThrough(p, frmSymPad()));
  EXPECT_FALSE(ClickThrough(p, frmGhostButton()));
  for (platform::Form* f : {&FrmkeyPad(), &frmTastra(), &frmSymPad()})
    EXPECT_EQ(p.Window(*f).alpha, padsAlpha) << f->Name();
  EXPECT_EQ(p.Window(frmGhostButton()).alpha, padState.normalTrans);
}

// The reverse state: the three pads return to normalTrans and the ghost button drops to alpha 1
// out of 255, all but invisible. It is still a window with its own alpha, not a hidden one.
void ExpectGhostOff(SimProgram& p) {
  EXPECT_EQ(padState.ghostMode, 0);
  for (platform::Form* f : {&FrmkeyPad(), &frmTastra(), &frmSymPad(), &frmGhostButton()})
    EXPECT_FALSE(ClickThrough(p, *f)) << f->Name();
  for (platform::Form* f : {&FrmkeyPad(), &frmTastra(), &frmSymPad()})
    EXPECT_EQ(p.Window(*f).alpha, padState.normalTrans) << f->Name();
  EXPECT_EQ(p.Window(frmGhostButton()).alpha, 1);
}

// The two settings differ (70 and 180) so that a pad left at the wrong alpha can't pass by chance.
TEST(GhostMode, OnByTouchOverTheGhKeyAndOffByTheGhostButton) {
  SimProgram p(WithSettings("ghosttrans=70\r\nnormaltrans=180\r\n"));
  ClickStrip(p, kMin);
  TouchControl(p, kGh);
  ExpectGhostOn(p, 70);
  // Over the Key Pad's "Gh" key: 2640 + 8380 + 40, 2520 + 11910 + 300, and its size.
  EXPECT_EQ(frmGhostButton().Left(), 11060);
  EXPECT_EQ(frmGhostButton().Top(), 14730);
  EXPECT_EQ(frmGhostButton().Width(), 375);
  EXPECT_EQ(frmGhostButton().Height(), 795);
  EXPECT_EQ(cmdEx(frmGhostButton())(0).Width(), 375);
  // The simulated window reports the same number as the form's Left, which shows that the move
  // reached the window and not only the form's property.
  EXPECT_EQ(p.Window(frmGhostButton()).outer.left, 11060);

  TouchGhostButton(p);
  ExpectGhostOff(p);
  // ExpectGhostOff compares with padState.normalTrans, which would still match if that field had
  // been overwritten; the literal 180 ties it to the settings text.
  EXPECT_EQ(p.Window(FrmkeyPad()).alpha, 180);
  // Every window stays layered and non-activating.
  for (platform::Form* f : {&FrmkeyPad(), &frmTastra(), &frmSymPad(), &frmGhostButton()})
    EXPECT_TRUE(p.Window(*f).flags.layered && p.Window(*f).flags.noActivate);
}

TEST(GhostMode, TheGhostButtonFollowsAMovedKeyPadOnlyWhenPlacedAgain) {
  SimProgram p;
  ClickStrip(p, kMin);
  TouchControl(p, kGh);
  TouchGhostButton(p);
  FrmkeyPad().SetLeft(1000);
  FrmkeyPad().SetTop(2000);
  // Moving the pad alone leaves the button at its old 11060. PlaceGhostButton then works it out
  // from the pad's current position: 2640 + 1000 + 40 = 3680 across and 2520 + 2000 + 300 = 4820
  // down.
  EXPECT_EQ(frmGhostButton().Left(), 11060);
  PlaceGhostButton();
  EXPECT_EQ(frmGhostButton().Left(), 2640 + 1000 + 40);
  EXPECT_EQ(frmGhostButton().Top(), 2520 + 2000 + 300);
}

TEST(GhostMode, SinglePadTouchesAreIgnoredWhileGhosted) {
  SimProgram p;
  ClickStrip(p, kMin);
  TouchControl(p, kGh);
  // Counted after ghost mode is on, so that events sent while entering it don't blur the
  // comparison.
  const std::size_t before = p.sim.keyEvents.size();
  const platform::CommandButton& q = cmdKey(FrmkeyPad())(keypad::Q);
  p.Tap(FrmkeyPad(), SimProgram::CentreX(q), SimProgram::CentreY(q), p.Now() + 0.1);
  p.Run(p.Now() + 1);
  EXPECT_EQ(p.sim.keyEvents.size(), before);
  EXPECT_EQ(padState.ghostMode, -1);
}

// One way into ghost mode: the settings it needs, the action that triggers it and the alpha the
// pads must then show.
struct EntryCase {
  const char* name;
  const char* settings;
  std::function<void(SimProgram&)> enter;
  int padsAlpha;
};

// The user types on the application below now: no latched modifier may stay pressed there.
TEST(GhostMode, EnteringItLetsTheLatchedModifiersUp) {
  const EntryCase cases[] = {
      {"by a touch on Gh", "ghosttrans=70\r\n", [](SimProgram& p) { TouchControl(p, kGh); }, 70},
      {"by idle auto-hide", "autohidemode=1\r\nautotrans=9\r\n",
       [](SimProgram& p) { p.Run(p.Now() + 5.5); }, 9},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimProgram p(WithSettings(c.settings));
    ClickStrip(p, kMin);
    platform::ControlArray<platform::CommandButton>& keys = cmdKey(FrmkeyPad());
    for (int key : {keypad::ShiftLeft, keypad::Ctrl, keypad::Alt, keypad::CapsLock}) {
      // Each tap is scheduled kApart after the current time and run to its end before the next, so
      // the modifiers latch one by one in a known order.
      const double at = p.Now() + kApart;
      p.TapControl(keys(key), at, 0.05);
      p.Run(at + 0.3);
    }
    ASSERT_EQ(padState.shiftLatch + padState.ctrlLatch + padState.altLatch, 3);
    // Caps Lock was tapped too but is not among the keys held down, so entering ghost mode has
    // three keys to release, not four.
    ASSERT_EQ(p.sim.InjectedDown(), (std::vector<int>{VK_SHIFT, VK_CONTROL, VK_MENU}));
    ASSERT_EQ(keys(keypad::Period).Caption(), ">");
    const std::size_t from = p.sim.keyEvents.size();

    c.enter(p);
    ExpectGhostOn(p, c.padsAlpha);
    // The keys come up in the reverse of the order they went down: Alt, Ctrl, then Shift.
    EXPECT_EQ(KeysSince(p.sim, from), Up(VK_MENU) + Up(VK_CONTROL) + Up(VK_SHIFT));
    EXPECT_TRUE(p.sim.InjectedDown().empty());
    EXPECT_EQ(padState.shiftLatch, 0);
    EXPECT_EQ(padState.ctrlLatch, 0);
    EXPECT_EQ(padState.altLatch, 0);
    EXPECT_EQ(padState.capsLatch, 1);  // a toggle, not held
    // ShiftRight was never tapped, but it is checked with the others so that neither Shift key is
    // left looking pressed.
    for (int key : {keypad::ShiftLeft, keypad::Ctrl, keypad::ShiftRight, keypad::Alt})
      EXPECT_EQ(LegendColour(keys(key)), padState.keyFgdColor) << key;
    EXPECT_EQ(LegendColour(keys(keypad::CapsLock)), padState.keyFgdPressedColor);
    EXPECT_EQ(keys(keypad::Period).Caption(), ".");
  }
}

// The window manager's frame is never click-through: its close box takes the ghost button
// along with the Key Pad, and ghost mode ends rather than leave a click-through strip.
TEST(GhostMode, EndsWhenTheKeyPadIsClosedThroughItsFrame) {
  SimProgram p(WithSettings("normaltrans=180\r\n"));
  ClickStrip(p, kMin);
  TouchControl(p, kGh);
  ASSERT_EQ(padState.ghostMode, -1);
  p.sim.Close(p.Now() + 0.1, p.Win(FrmkeyPad()));
  p.Run(p.Now() + 0.5);
  EXPECT_FALSE(Shown(p, "FrmkeyPad"));
  ExpectGhostOff(p);
  EXPECT_EQ(p.Window(frmTastra()).alpha, 180);
  // "Min" twice shows the Key Pad made again, typing.
  ClickStrip(p, kMin);
  ClickStrip(p, kMin);
  ASSERT_TRUE(Shown(p, "frmGhostButton"));
  // This count is also the index of the first event the tap adds, which must be Q itself.
  const std::size_t before = p.sim.keyEvents.size();
  const platform::CommandButton& q = cmdKey(FrmkeyPad())(keypad::Q);
  p.Tap(FrmkeyPad(), SimProgram::CentreX(q), SimProgram::CentreY(q), p.Now() + 0.1);
  p.Run(p.Now() + 1);
  EXPECT_GT(p.sim.keyEvents.size(), before);
  EXPECT_EQ(p.sim.keyEvents[before].key, 'Q');
}

TEST(SetWindowAlpha, AFailureShowsOneBoxPerWindowAndKeepsTheStyle) {
  SimProgram p;
  // 256 is one past the largest alpha, 255. Each of the three pads fails separately, hence three
  // boxes, and each keeps its earlier alpha of 100.
  SetPadsAlpha(256);
  ASSERT_EQ(p.sim.messageBoxes.size(), 3u);
  for (const platform::sim::MessageBoxRecord& box : p.sim.messageBoxes) {
    EXPECT_EQ(box.text, "Overflow Source : tastra3");
    EXPECT_EQ(box.title, "tastra3");
  }
  for (platform::Form* f : {&FrmkeyPad(), &frmTastra(), &frmSymPad()}) {
    EXPECT_EQ(p.Window(*f).alpha, 100) << f->Name();
    EXPECT_TRUE(p.Window(*f).flags.layered);
  }
}

TEST(SetWindowAlpha, OpaqueStaysLayeredAndPadsAlphaLeavesTheGhostButton) {
  SimProgram p;
  // 255 is the upper limit and is accepted without a message box. The pads stay layered even
  // though fully opaque, and the ghost button keeps its alpha of 1 because SetPadsAlpha covers
  // only the three pads.
  SetPadsAlpha(255);
  for (platform::Form* f : {&FrmkeyPad(), &frmTastra(), &frmSymPad()}) {
    EXPECT_EQ(p.Window(*f).alpha, 255) << f->Name();
    EXPECT_TRUE(p.Window(*f).flags.layered);
  }
  EXPECT_EQ(p.Window(frmGhostButton()).alpha, 1);
  EXPECT_TRUE(p.sim.messageBoxes.empty());
}

}  // namespace
}  // namespace tastra::testing
