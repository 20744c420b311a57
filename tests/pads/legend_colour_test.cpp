// Legends drawn in a colour of their own through the parent form's replaced window
// procedure: what is drawn, and what the registry and the window properties hold.
#include <gtest/gtest.h>

#include <string>

#include "core/command_button_color.h"
#include "runtime/runtime.h"
#include "tests/touch/touch_scenario.h"

namespace tastra::testing {
namespace {

using platform::CommandButton;
using platform::GetPropA;
using platform::GetWindowLongA;
using platform::GWL_WNDPROC;

// The window procedure now in force, as a number that can be compared with the two addresses
// below.
platform::LONG_PTR Proc(platform::HWND h) { return GetWindowLongA(h, GWL_WNDPROC); }
platform::LONG_PTR Replacement() { return reinterpret_cast<platform::LONG_PTR>(&LegendParentProc); }
platform::LONG_PTR Standard() {
  return reinterpret_cast<platform::LONG_PTR>(&platform::DefFormProc);
}

// Counts the registry's entries whose button sits on this window. The registry is shared by all
// forms, so its total alone says nothing about one of them. Items are numbered from 1, and an
// entry that yields no button is skipped.
int RegisteredOn(platform::HWND parent) {
  int n = 0;
  for (int i = 1; i <= LegendRegistry.Count(); ++i) {
    CommandButton* b = LegendRegistry.Item(i).Get();
    if (b != nullptr && platform::GetParent(b->hWnd()) == parent) ++n;
  }
  return n;
}

// A form of our own, so that its life is in the test's hands.
platform::FormDesign TwoButtons() {
  platform::FormDesign d;
  d.name = "frmLegendTest";
  d.caption = "Legend test";
  d.clientWidth = 2000;
  d.clientHeight = 1000;
  d.buttons = {{"cmdKey", 0, "A", "", 0, 0, 600, 600, 0x202020, false},
               {"cmdKey", 1, "B", "", 700, 0, 600, 600, 0x202020, false}};
  return d;
}

// Every legend on every pad, the arrows of the control strip included, is written again
// centred in the key colour over the standard one.
TEST(LegendColour, EveryCaptionOfEveryPadIsDrawnCentredInItsColour) {
  SimProgram p;
  ShowWithCompanion(0);
  frmSymPad().Show();
  // Lets the pending events run, painting among them, before the drawn texts are read.
  platform::DoEvents();
  for (platform::Form* pad : {&frmTastra(), &FrmkeyPad(), &frmSymPad(), &frmGhostButton()}) {
    for (const char* array : {"cmdKey", "cmdEx"}) {
      pad->Buttons(array).ForEach([&](CommandButton& b) {
        SCOPED_TRACE(pad->Name() + " " + array + " " + std::to_string(b.Index()));
        const auto* shown = ShownLegend(p, b);
        // A failed assertion leaves only this lambda, so the remaining buttons are still checked.
        ASSERT_NE(shown, nullptr);
        const platform::PixelSize size = p.sim.TextExtent(b.Caption(), b.Font());
        EXPECT_EQ(shown->text, b.Caption());
        EXPECT_EQ(shown->colour, padState.keyFgdColor);
        EXPECT_EQ(shown->font, b.Font());
        // The backend shows one twip as one pixel, which is why twip sizes and the text extent in
        // pixels can be subtracted directly.
        const int w = static_cast<int>(b.Width()), h = static_cast<int>(b.Height());
        EXPECT_EQ(shown->x, static_cast<int>(b.Left()) + (w - size.cx) / 2);
        EXPECT_EQ(shown->y, static_cast<int>(b.Top()) + (h - size.cy) / 2);
      });
    }
  }
  const auto* up = ShownLegend(p, cmdEx(FrmkeyPad())(2));
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->text, "↑");
}

// Only the strip's enabled buttons can be pressed with the focus; their legend moves one
// pixel right and down while the button is held.
TEST(LegendColour, APressedFocusedButtonShowsItsLegendOnePixelDownRight) {
  SimProgram p;
  ShowWithCompanion(0);
  CommandButton& sym = cmdEx(frmTastra())(2);
  const platform::PixelSize size = p.sim.TextExtent(sym.Caption(), sym.Font());
  const int w = static_cast<int>(sym.Width()), h = static_cast<int>(sym.Height());
  const int left = static_cast<int>(sym.Left()), top = static_cast<int>(sym.Top());
  const double t = p.Now() + 0.1;
  p.Down(frmTastra(), SimProgram::CentreX(sym), SimProgram::CentreY(sym), t);
  int pressedX = 0, pressedY = 0;
  // No legend is drawn in -1, so if the sampling step never finds a legend the colour check below
  // fails instead of passing on leftovers.
  platform::Colour pressedColour = -1;
  // The shifted legend exists only while the button is held, from t to t + 0.1, so it must be read
  // from inside the run at the halfway point. After Run it is already back in place.
  p.sim.At(t + 0.05, [&] {
    const auto* shown = ShownLegend(p, sym);
    if (shown == nullptr) return;
    pressedX = shown->x;
    pressedY = shown->y;
    pressedColour = shown->colour;
  });
  p.Up(frmTastra(), SimProgram::CentreX(sym), SimProgram::CentreY(sym), t + 0.1);
  p.Run(t + 0.3);

  EXPECT_EQ(pressedColour, padState.keyFgdColor);
  // Adding 2 before halving moves the result by one pixel: with 595 pixels to spare the legend
  // starts at 298 instead of 297.
  EXPECT_EQ(pressedX, left + (w - size.cx + 2) / 2);
  EXPECT_EQ(pressedY, top + (h - size.cy + 2) / 2);
  const auto* released = ShownLegend(p, sym);
  ASSERT_NE(released, nullptr);
  EXPECT_EQ(released->x, left + (w - size.cx) / 2);
}

TEST(LegendColour, ANewColourOfARegisteredButtonIsDrawnAtOnce) {
  SimProgram p;
  ShowWithCompanion(-1);
  platform::DoEvents();
  CommandButton& key = cmdKey(frmSymPad())(sympad::Semicolon);
  const int entries = LegendRegistry.Count();
  // No refresh and no DoEvents follow, so the new colour can only be seen below if the call itself
  // has the legend drawn. The unchanged count shows that the existing entry was updated and not
  // doubled.
  EXPECT_TRUE(SetButtonTextColor(key, 0x00FF00));
  const auto* shown = ShownLegend(p, key);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->colour, 0x00FF00);
  EXPECT_EQ(LegendRegistry.Count(), entries);
  EXPECT_EQ(Proc(frmSymPad().hWnd()), Replacement());
}

TEST(LegendColour, TheProcedureIsReplacedOnceAndRestoredAtTheFirstRelease) {
  SimProgram p;
  platform::Form& form = frmSymPad();
  const platform::HWND h = form.hWnd();
  EXPECT_EQ(Proc(h), Replacement());
  // The form keeps its former procedure in this property while the replacement is in force; that
  // is where the release gets the value to restore.
  EXPECT_EQ(GetPropA(h, "VorllpWndProc"), Standard());
  // One entry for each of the Symbol Pad's 17 keys.
  EXPECT_EQ(RegisteredOn(h), 17);
  CommandButton& first = cmdKey(form)(0);
  EXPECT_EQ(GetPropA(first.hWnd(), "VorlhWndParent"), static_cast<platform::LONG_PTR>(h));

  // The procedure belongs to the form and not to the button, so releasing one key takes the
  // coloured legends from the other 16 too, although their entries remain.
  EXPECT_TRUE(ReleaseButtonTextColor(first));
  EXPECT_EQ(Proc(h), Standard());
  EXPECT_EQ(GetPropA(h, "VorllpWndProc"), 0);
  EXPECT_EQ(GetPropA(first.hWnd(), "VorlColor"), 0);
  EXPECT_EQ(GetPropA(first.hWnd(), "VorlhWndParent"), 0);
  EXPECT_EQ(RegisteredOn(h), 16);
  EXPECT_FALSE(ReleaseButtonTextColor(cmdKey(form)(1)));  // removed, nothing to restore
  EXPECT_EQ(RegisteredOn(h), 15);
  // False has two meanings: here there was no entry to remove, while two lines above an entry was
  // removed but the form already had its standard procedure.
  EXPECT_FALSE(ReleaseButtonTextColor(first));  // not registered any more

  // The others keep their entries but show the standard legend until the form is
  // replaced again.
  form.Show();
  platform::DoEvents();
  CommandButton& other = cmdKey(form)(2);
  const auto* shown = ShownLegend(p, other);
  ASSERT_NE(shown, nullptr);
  // LegendColour still reports the registered colour, but without the replacement nobody draws
  // with it.
  EXPECT_NE(shown->colour, LegendColour(other));
  // Registering any one button puts the replacement back on the form.
  EXPECT_TRUE(SetButtonTextColor(first, 0x00FF00));
  EXPECT_EQ(Proc(h), Replacement());
}

TEST(LegendColour, DestroyingAFormWithItsReplacementRemovesEveryEntry) {
  SimProgram p;
  platform::Form form(TwoButtons());
  // Counted before the two buttons register, so that the checks compare differences and do not
  // depend on entries of other forms.
  const int before = LegendRegistry.Count();
  CommandButton& a = cmdKey(form)(0);
  CommandButton& b = cmdKey(form)(1);
  // The keys are made from window handles, so they are taken while the windows still exist; after
  // Unload they serve to look for leftovers.
  const std::string keyA = LegendKey(a.hWnd());
  const std::string keyB = LegendKey(b.hWnd());
  ASSERT_TRUE(SetButtonTextColor(a, 0x0000FF));
  ASSERT_TRUE(SetButtonTextColor(b, 0x00FF00));
  EXPECT_EQ(LegendRegistry.Count(), before + 2);
  form.Unload();
  EXPECT_EQ(LegendRegistry.Count(), before);
  EXPECT_FALSE(IsLegendRegistered(keyA));
  EXPECT_FALSE(IsLegendRegistered(keyB));
}

TEST(LegendColour, UnregisteredButtonsAndAWideLegendOnAReplacedForm) {
  SimProgram p;
  platform::Form form(TwoButtons());
  form.Show();
  CommandButton& a = cmdKey(form)(0);
  CommandButton& b = cmdKey(form)(1);
  // A legend wider than its key: an odd overhang shows truncation toward zero.
  a.SetCaption(
      "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"
      "WWWWW");
  const platform::PixelSize size = p.sim.TextExtent(a.Caption(), a.Font());
  // Makes the key 15 pixels narrower than its legend, so the space to share is -15. An even number
  // would not show which way the halving rounds.
  a.SetWidth(static_cast<float>(size.cx - 15));
  ASSERT_TRUE(SetButtonTextColor(a, 0x0000FF));
  a.Refresh();
  // Repaints the button that was never registered, to show that a replaced form leaves its legend
  // alone.
  b.Refresh();
  platform::DoEvents();

  const auto& texts = p.Window(form).texts;
  const platform::sim::TextRecord* wide = nullptr;
  const platform::sim::TextRecord* plain = nullptr;
  for (const auto& t : texts) {
    // The colour is compared as well because the standard legend with the same text is drawn
    // first, and only the coloured one is wanted.
    if (t.text == a.Caption() && t.colour == 0x0000FF) wide = &t;
    if (t.text == "B") plain = &t;
  }
  ASSERT_NE(wide, nullptr);
  // The key stands at left 0, so x is the bare offset. Integer division cuts toward zero and gives
  // -7; rounding down would give -8.
  EXPECT_EQ(wide->x, -7);  // (w - cx) / 2 = -15 / 2
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(plain->colour, 0x0000FF);
  EXPECT_EQ(RegisteredOn(form.hWnd()), 1);
  form.Unload();
}

}  // namespace
}  // namespace tastra::testing
