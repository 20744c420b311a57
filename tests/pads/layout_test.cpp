// The four windows as designed and as the load steps leave them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pads/FrmkeyPad/FrmkeyPad.h"
#include "pads/frmGhostButton/frmGhostButton.h"
#include "pads/frmSymPad/frmSymPad.h"
#include "pads/frmTastra/frmTastra.h"
#include "tests/touch/touch_scenario.h"

namespace tastra::testing {
namespace {

using platform::ButtonDesign;
using platform::CommandButton;
using platform::FormDesign;

TEST(Layout, WindowsHaveTheirCaptionsFramesAndClientAreas) {
  const struct {
    FormDesign design;
    const char* name;
    const char* caption;
    bool framed;
    float width, height;
  } cases[] = {
      {TastraDesign(), "frmTastra", "Tastra", true, 10725, 600},
      {KeyPadDesign(), "FrmkeyPad", "Key Pad", true, 11550, 3330},
      {SymPadDesign(), "frmSymPad", "Symbol Pad", true, 3855, 1815},
      {GhostButtonDesign(), "frmGhostButton", "", false, 555, 1200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.design.name, c.name);
    EXPECT_EQ(c.design.caption, c.caption);
    EXPECT_EQ(c.design.frame == platform::FrameStyle::FixedToolWindow, c.framed);
    EXPECT_EQ(c.design.clientWidth, c.width);
    EXPECT_EQ(c.design.clientHeight, c.height);
  }
  EXPECT_EQ(TastraDesign().backColor, 0x000000);
  EXPECT_EQ(KeyPadDesign().backColor, platform::kSystemDefaultColour);
}

// The pads the load steps do not resize keep their designed outer size: the client area
// plus a 45 twip frame and a 315 twip caption bar.
TEST(Layout, FramedPadsMeasureTheirClientAreaPlusTheFrame) {
  SimProgram p;
  EXPECT_EQ(frmSymPad().Width(), 3855 + 90);
  EXPECT_EQ(frmSymPad().Height(), 1815 + 360);
  EXPECT_EQ(FrmkeyPad().Width(), 11550 + 90);
  EXPECT_EQ(FrmkeyPad().Height(), 3330 + 360);
  EXPECT_EQ(p.Window(frmSymPad()).clientWidth, 3855);
  EXPECT_EQ(p.Window(frmSymPad()).spec.caption, "Symbol Pad");
  EXPECT_FALSE(p.Window(frmGhostButton()).spec.framed);
}

const ButtonDesign& Find(const FormDesign& d, const std::string& array, int index) {
  for (const ButtonDesign& b : d.buttons)
    if (b.array == array && b.index == index) return b;
  throw std::runtime_error("no " + array + " " + std::to_string(index));
}

// The rows as a user reads them, left to right; an entry below 0 is cmdEx(-1 - i).
// Each key starts right of its left neighbour and overlaps it by at most 105 twips.
struct Row {
  float top;  // keys stacked in the row lie below it
  std::vector<int> keys;
};
constexpr int Ex(int i) { return -1 - i; }

void ExpectRows(const FormDesign& d, const std::vector<Row>& rows, int keyCount) {
  std::vector<int> seen;
  for (const Row& row : rows) {
    const ButtonDesign* previous = nullptr;
    for (int k : row.keys) {
      const ButtonDesign& b = k >= 0 ? Find(d, "cmdKey", k) : Find(d, "cmdEx", -1 - k);
      if (k >= 0) seen.push_back(k);
      EXPECT_TRUE(b.top >= row.top && b.top < row.top + 600) << b.caption;
      EXPECT_LE(b.left + b.width, d.clientWidth) << b.caption;
      EXPECT_LE(b.top + b.height, d.clientHeight) << b.caption;
      if (previous != nullptr && b.left != previous->left) {
        const float overlap = previous->left + previous->width - b.left;
        EXPECT_GT(b.left, previous->left) << b.caption;
        EXPECT_GE(overlap, 0) << previous->caption << " | " << b.caption;
        EXPECT_LE(overlap, 105) << previous->caption << " | " << b.caption;
      }
      if (previous == nullptr || b.left != previous->left) previous = &b;
    }
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(static_cast<int>(seen.size()), keyCount);
  EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
}

TEST(Layout, KeyPadRowsReadLeftToRight) {
  ExpectRows(KeyPadDesign(),
             {{0, {Ex(0), 44, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 46}},
              {840, {45, 13, 14, 15, 28, 27, 26, 25, 24, 23, 38, 37, 31}},
              {1680, {32, 22, 21, 20, 19, 18, 17, 16, 36, 35, 30, 41}},
              {2520, {40, 47, 43, Ex(2), Ex(3), Ex(1), 29, 49, 39, 48, 12, 34, 33, 42}}},
             50);
  const FormDesign d = KeyPadDesign();
  EXPECT_EQ(Find(d, "cmdEx", 2).caption, "↑");
  EXPECT_EQ(Find(d, "cmdEx", 3).caption, "↓");
  EXPECT_EQ(Find(d, "cmdEx", 2).font, (platform::FontSpec{"Times New Roman", 8.25f, 400}));
  EXPECT_EQ(Find(d, "cmdEx", 1).font, platform::FontSpec{});
  EXPECT_EQ(Find(d, "cmdKey", 29).caption, " ");
  EXPECT_EQ(Find(d, "cmdKey", 12).caption, "\\");
}

TEST(Layout, SymbolPadRowsReadLeftToRight) {
  ExpectRows(SymPadDesign(),
             {{0, {8, 0, 1, 2, 11, 12}}, {600, {9, 3, 4, 15, 13}}, {1200, {10, 5, 6, 7, 16, 14}}},
             17);
  const FormDesign d = SymPadDesign();
  EXPECT_EQ(Find(d, "cmdKey", 0).backColor, 0x000000);
  EXPECT_FALSE(Find(d, "cmdKey", 0).enabled);
  EXPECT_EQ(Find(d, "cmdKey", 1).backColor, 0xFFFFFF);
  EXPECT_TRUE(Find(d, "cmdKey", 1).enabled);
}

TEST(Layout, AfterLoadTheKeysAreDrawnOnlyAndCarryTheirKeyTexts) {
  SimProgram p;
  platform::Form& strip = frmTastra();
  EXPECT_FALSE(cmdKey(strip).Exists(0));
  ASSERT_EQ(cmdKey(strip).Count(), 16);
  const char* stripTags[] = {"`", "1", "2", "3", "4", "5", "6", "7",
                             "8", "9", "0", "-", "=", "/", "*", "Del"};
  for (int i = 1; i <= 16; ++i) {
    CommandButton& k = cmdKey(strip)(i);
    EXPECT_EQ(k.Tag(), stripTags[i - 1]) << i;
    EXPECT_EQ(k.Caption(), stripTags[i - 1]) << i;
    EXPECT_EQ(k.Left(), 720 + 615 * (i - 1)) << i;
    EXPECT_EQ(k.Width(), 615);
  }
  cmdEx(strip).ForEach([](CommandButton& b) { EXPECT_TRUE(b.Enabled()) << b.Caption(); });

  const struct {
    platform::Form& (*pad)();
    int index;
    const char* tag;
  } tags[] = {{FrmkeyPad, 32, "shift"}, {FrmkeyPad, 41, "shift"},  {FrmkeyPad, 45, "capslock"},
              {FrmkeyPad, 29, " "},     {FrmkeyPad, 42, "prt sn"}, {FrmkeyPad, 12, "\\"},
              {frmSymPad, 15, "+"},     {frmSymPad, 9, "^"},       {frmSymPad, 16, "PrintScreen"},
              {frmSymPad, 11, "Home"}};
  for (const auto& t : tags) EXPECT_EQ(cmdKey(t.pad())(t.index).Tag(), t.tag) << t.index;

  for (platform::Form* pad : {&FrmkeyPad(), &frmSymPad()}) {
    cmdKey(*pad).ForEach([&](CommandButton& k) {
      EXPECT_FALSE(k.Enabled()) << pad->Name() << " " << k.Index();
      EXPECT_EQ(k.BackColor(), padState.keyBgdColor) << pad->Name() << " " << k.Index();
    });
  }
  cmdEx(FrmkeyPad()).ForEach([](CommandButton& b) { EXPECT_FALSE(b.Enabled()); });
  EXPECT_FALSE(cmdEx(frmGhostButton())(0).Enabled());
}

}  // namespace
}  // namespace tastra::testing
