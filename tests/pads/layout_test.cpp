// The four windows as designed and as the load steps leave them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pads/keypad/FrmkeyPad.h"
#include "pads/frmGhostButton/frmGhostButton.h"
#include "pads/frmSymPad/frmSymPad.h"
#include "pads/frmTastra/frmTastra.h"
#include "tests/touch/touch_scenario.h"
#include "touch/dispatcher.h"
#include "touch/latches.h"

namespace tastra::testing {
namespace {

using platform::ButtonDesign;
using platform::CommandButton;
using platform::FormDesign;

// Both the design's name and its caption are compared, since they differ: the code looks windows
// up by "frmSymPad", while the user reads "Symbol Pad". Sizes are client areas in twips, without
// frame or caption bar.
TEST(Layout, WindowsHaveTheirCaptionsFramesAndClientAreas) {
  const struct {
    FormDesign design;
    const char* name;
    const char* caption;
    bool framed;
    float width, height;
  } cases[] = {
      {TastraDesign(), "frmTastra", "Tastra", true, 10725, 600},
      {FullKeyPadDesign(), "FrmkeyPad", "Key Pad", true, 11550, 3330},
      {SymPadDesign(), "frmSymPad", "Symbol Pad", true, 3855, 1815},
      {GhostButtonDesign(), "frmGhostButton", "", false, 555, 1200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.design.name, c.name);
    EXPECT_EQ(c.design.caption, c.caption);
    // Comparing two booleans checks both directions: the first three windows must have the tool
    // window frame and the ghost button must not have it.
    EXPECT_EQ(c.design.frame == platform::FrameStyle::FixedToolWindow, c.framed);
    EXPECT_EQ(c.design.clientWidth, c.width);
    EXPECT_EQ(c.design.clientHeight, c.height);
  }
  EXPECT_EQ(TastraDesign().backColor, 0x000000);
  EXPECT_EQ(FullKeyPadDesign().backColor, platform::kSystemDefaultColour);
}

// The pads the load steps do not resize keep their designed outer size: the client area
// plus a 45 twip frame and a 315 twip caption bar.
TEST(Layout, FramedPadsMeasureTheirClientAreaPlusTheFrame) {
  SimProgram p;
  // The width grows by 45 on both sides, the height by the 315 bar and a single 45: 1815 becomes
  // 2175.
  EXPECT_EQ(frmSymPad().Width(), 3855 + 90);
  EXPECT_EQ(frmSymPad().Height(), 1815 + 360);
  EXPECT_EQ(FrmkeyPad().Width(), 11550 + 90);
  EXPECT_EQ(FrmkeyPad().Height(), 3330 + 360);
  EXPECT_EQ(p.Window(frmSymPad()).clientWidth, 3855);
  EXPECT_EQ(p.Window(frmSymPad()).spec.caption, "Symbol Pad");
  EXPECT_FALSE(p.Window(frmGhostButton()).spec.framed);
}

// Scans for the one button with this array name and index, and throws when there is none, so a
// wrong number in a row table ends the test with a message. The reference points into d.buttons,
// so the design must outlive it; the tests below therefore keep the design in a local before
// calling this.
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
// Folds cmdEx indices into the negative numbers, so that one int list can hold both arrays: Ex(0)
// is -1 and Ex(3) is -4. The shift by one keeps cmdEx 0 apart from cmdKey 0, and applying the same
// formula again gives the index back.
constexpr int Ex(int i) { return -1 - i; }

// Walks each row from left to right and measures every key against its left neighbour. keyCount
// covers cmdKey entries alone; cmdEx entries are checked for position but not counted.
void ExpectRows(const FormDesign& d, const std::vector<Row>& rows, int keyCount) {
  std::vector<int> seen;
  for (const Row& row : rows) {
    const ButtonDesign* previous = nullptr;
    for (int k : row.keys) {
      const ButtonDesign& b = k >= 0 ? Find(d, "cmdKey", k) : Find(d, "cmdEx", -1 - k);
      if (k >= 0) seen.push_back(k);
      // A row owns the 600 twips from its top downwards: in the row at 840 a key may start at 840
      // up to, but not including, 1440.
      EXPECT_TRUE(b.top >= row.top && b.top < row.top + 600) << b.caption;
      EXPECT_LE(b.left + b.width, d.clientWidth) << b.caption;
      EXPECT_LE(b.top + b.height, d.clientHeight) << b.caption;
      // A key with the same left edge as the one before is stacked below it, so the two have no
      // horizontal overlap to measure.
      if (previous != nullptr && b.left != previous->left) {
        // Positive when the keys overlap, negative when there is a gap: a neighbour at 0 with
        // width 700 and a key at 600 give 100, which passes, while a key at 710 gives -10 and
        // fails.
        const float overlap = previous->left + previous->width - b.left;
        EXPECT_GT(b.left, previous->left) << b.caption;
        EXPECT_GE(overlap, 0) << previous->caption << " | " << b.caption;
        EXPECT_LE(overlap, 105) << previous->caption << " | " << b.caption;
      }
      // The upper key of a stack stays the neighbour, so the next key to the right is measured
      // against that one and not against the key below it.
      if (previous == nullptr || b.left != previous->left) previous = &b;
    }
  }
  // adjacent_find sees equal values only when they stand side by side, hence the sort. The right
  // count without duplicates means that keyCount different keys were listed.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(static_cast<int>(seen.size()), keyCount);
  EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
}

// The rows hold 14, 13, 12 and 11 cmdKey entries, 50 in all; the four Ex entries come on top of
// that.
TEST(Layout, KeyPadRowsReadLeftToRight) {
  ExpectRows(FullKeyPadDesign(),
             {{0, {Ex(0), 44, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 46}},
              {840, {45, 13, 14, 15, 28, 27, 26, 25, 24, 23, 38, 37, 31}},
              {1680, {32, 22, 21, 20, 19, 18, 17, 16, 36, 35, 30, 41}},
              {2520, {40, 47, 43, Ex(2), Ex(3), Ex(1), 29, 49, 39, 48, 12, 34, 33, 42}}},
             50);
  const FormDesign d = FullKeyPadDesign();
  EXPECT_EQ(Find(d, "cmdEx", 2).caption, "↑");
  EXPECT_EQ(Find(d, "cmdEx", 3).caption, "↓");
  EXPECT_EQ(Find(d, "cmdEx", 2).font, (platform::FontSpec{"Times New Roman", 8.25f, 400}));
  EXPECT_EQ(Find(d, "cmdEx", 1).font, platform::FontSpec{});
  EXPECT_EQ(Find(d, "cmdKey", 29).caption, " ");
  EXPECT_EQ(Find(d, "cmdKey", 12).caption, "\\");
}

// Rows lie exactly 600 apart here, so their bands touch without overlapping and a key can belong
// to one row only. They hold 6, 5 and 6 keys, 17 in all.
TEST(Layout, SymbolPadRowsReadLeftToRight) {
  ExpectRows(SymPadDesign(),
             {{0, {8, 0, 1, 2, 11, 12}}, {600, {9, 3, 4, 15, 13}}, {1200, {10, 5, 6, 7, 16, 14}}},
             17);
  const FormDesign d = SymPadDesign();
  // The design still differs from key to key in colour and enabled state. Loading evens this out:
  // the next test expects every key of this pad disabled and in the common background colour.
  EXPECT_EQ(Find(d, "cmdKey", 0).backColor, 0x000000);
  EXPECT_FALSE(Find(d, "cmdKey", 0).enabled);
  EXPECT_EQ(Find(d, "cmdKey", 1).backColor, 0xFFFFFF);
  EXPECT_TRUE(Find(d, "cmdKey", 1).enabled);
}

TEST(Layout, AfterLoadTheKeysAreDrawnOnlyAndCarryTheirKeyTexts) {
  SimProgram p;
  platform::Form& strip = frmTastra();
  // The strip's keys run from 1 to 16, so the table of texts, which starts at 0, is read at i - 1.
  EXPECT_FALSE(cmdKey(strip).Exists(0));
  ASSERT_EQ(cmdKey(strip).Count(), 16);
  const char* stripTags[] = {"`", "1", "2", "3", "4", "5", "6", "7",
                             "8", "9", "0", "-", "=", "/", "*", "Del"};
  for (int i = 1; i <= 16; ++i) {
    CommandButton& k = cmdKey(strip)(i);
    EXPECT_EQ(k.Tag(), stripTags[i - 1]) << i;
    EXPECT_EQ(k.Caption(), stripTags[i - 1]) << i;
    // Keys stand edge to edge, 615 twips apart: key 1 starts at 720, key 16 at 9945 and ends at
    // 10560, inside the designed client width of 10725.
    EXPECT_EQ(k.Left(), 720 + 615 * (i - 1)) << i;
    EXPECT_EQ(k.Width(), 615);
  }
  cmdEx(strip).ForEach([](CommandButton& b) { EXPECT_TRUE(b.Enabled()) << b.Caption(); });

  const struct {
    // A function and not a form, so that the form is fetched only when the loop below calls it.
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

// ---------------------------------------------------------------- the picture in docs/

namespace tastra::testing {
namespace {

// The strip's client width of 10725 twips becomes 1072.5 pixels.
constexpr double kScale = 0.1;  // picture pixels per twip

// Makes a text fit for SVG. Each source character is handled once, so the & of an inserted entity
// is not escaped again, and the bytes of multi-byte characters such as "↑" pass through unchanged.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// Rounds to one decimal, so 12.34 is written as 12.3 and 30 as 30. The picture is compared byte
// for byte with the stored one, and rounding keeps tiny differences in arithmetic out of it.
std::string Num(double v) {
  std::ostringstream s;
  s << std::round(v * 10) / 10;
  return s.str();
}

// Edges in picture pixels; y grows downwards, so top is the smaller number.
struct Box {
  double left, top, right, bottom;
};

// Overlapping, or closer than a space's width, so that two texts would read as one.
bool Near(const Box& a, const Box& b) {
  // The gap applies sideways only: two texts at the same height count as near when 3 pixels apart
  // but not when 4 apart. Vertically they must really overlap.
  constexpr double kGap = 4;
  return a.left < b.right + kGap && b.left < a.right + kGap && a.top < b.bottom && b.top < a.bottom;
}

// Collects SVG elements as text while windows are drawn, and beside them the estimated extents of
// key texts and zone names. Later elements cover earlier ones, so the order of the calls is the
// order of the layers.
class Picture {
 public:
  // The extra text is inserted as it stands inside the tag, so it must begin with a space and be
  // valid attributes.
  void Rect(double x, double y, double w, double h, const char* fill, const char* stroke,
            const char* extra = "") {
    out_ << "<rect x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" width=\"" << Num(w)
         << "\" height=\"" << Num(h) << "\" fill=\"" << fill << "\" stroke=\"" << stroke << "\""
         << extra << "/>\n";
  }
  // Here y is the baseline, not the top. Only the text itself is escaped.
  void Text(double x, double y, const std::string& text, double size, const char* fill,
            const char* anchor = "middle") {
    out_ << "<text x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" font-size=\"" << Num(size)
         << "\" fill=\"" << fill << "\" text-anchor=\"" << anchor << "\">" << Escape(text)
         << "</text>\n";
  }
  // A text's extent, from its anchor, size and length, wide enough for DejaVu Sans.
  static Box TextBox(double x, double y, const std::string& text, double size,
                     const std::string& anchor) {
    // size() counts bytes, so an arrow of three bytes is taken as three characters wide: 24.18
    // pixels at size 13 instead of 8.06. The estimate errs on the wide side.
    const double w = 0.62 * size * static_cast<double>(text.size());
    const double left = anchor == "start" ? x : anchor == "end" ? x - w : x - w / 2;
    return {left, y - 0.75 * size, left + w, y + 0.25 * size};
  }
  // The zone names and the key texts they should keep clear of.
  const std::vector<Box>& ZoneNames() const { return zoneNames_; }
  const std::vector<Box>& KeyTexts() const { return keyTexts_; }
  // One window at (x, y) in picture pixels: frame and caption bar, the keys (control
  // buttons blue, special keys orange) with their indices, then the touch zones over them.
  double Window(platform::Form& f, std::int16_t padId, double x, double y) {
    const bool framed = f.Design().frame == platform::FrameStyle::FixedToolWindow;
    const double w = f.Width() * kScale, h = f.Height() * kScale;
    const double cx = x + f.ClientOffsetX() * kScale, cy = y + f.ClientOffsetY() * kScale;
    // The name stands above the window's top edge, so the caller must leave room there.
    Text(x, y - 6, f.Name(), 13, "#222", "start");
    if (framed) {
      Rect(x, y, w, h, "#9aa7b8", "#444");
      Text(x + 6, y + 19, f.Design().caption, 12, "#fff", "start");
    }
    Rect(cx, cy, f.ClientWidth() * kScale, f.ClientHeight() * kScale, "#eceef1", "#666");
    // Two passes: first every key's rectangle, then every legend. Neighbouring keys overlap by up
    // to 10.5 pixels, and in a single pass a later rectangle could cover an earlier legend.
    for (const bool legends : {false, true}) {
      for (const char* array : {"cmdKey", "cmdEx"}) {
        const bool ex = std::string(array) == "cmdEx";
        f.Buttons(array).ForEach([&](platform::CommandButton& b) {
          const double bx = cx + b.Left() * kScale, by = cy + b.Top() * kScale;
          const double bw = b.Width() * kScale, bh = b.Height() * kScale;
          if (!legends) {
            // IsSpecialKey is asked for cmdKey only, because a cmdEx index would be taken for the
            // cmdKey of the same number.
            const char* fill = ex ? "#cfd9ea" : IsSpecialKey(padId, b.Index()) ? "#fbe3c0" : "#fff";
            Rect(bx, by, bw, bh, fill, "#555");
            return;
          }
          const std::string index = (ex ? "Ex " : "") + std::to_string(b.Index());
          Text(bx + bw / 2, by + bh / 2 + 5, b.Caption(), 13, "#111");
          Text(bx + 3, by + 10, index, 8, "#666", "start");
          // These boxes repeat the positions and sizes of the two Text calls above and must change
          // together with them, or zone names would avoid places where no text stands.
          keyTexts_.push_back(TextBox(bx + bw / 2, by + bh / 2 + 5, b.Caption(), 13, "middle"));
          keyTexts_.push_back(TextBox(bx + 3, by + 10, index, 8, "start"));
        });
      }
    }
    if (lblPad(f).Count() > 1) {  // a single label covering the pad shows nothing
      lblPad(f).ForEach([&](platform::Label& l) {
        const double lx = cx + l.Left() * kScale, ly = cy + l.Top() * kScale;
        const double lw = l.Width() * kScale, lh = l.Height() * kScale;
        Rect(lx, ly, lw, lh, "none", "#2f6fd0", " stroke-width=\"1.5\" stroke-dasharray=\"7 4\"");
        // In its lower right corner, raised where a name there would touch a key's index or
        // legend and read as one word with it.
        const std::string name = "zone " + std::to_string(l.Index());
        double baseline = ly + lh - 6;
        // Climbs in steps of 6 up to half the zone's height: a zone 60 pixels high gets six tries,
        // from 0 to 30. If none is clear the last one stays, and ZoneNamesReadApartFromTheKeys
        // fails.
        for (double raise = 0; raise <= lh / 2; raise += 6) {
          baseline = ly + lh - 6 - raise;
          if (Clear(TextBox(lx + lw - 6, baseline, name, 11, "end"))) break;
        }
        // A pale patch behind the name. "zone 1" is estimated at 40.92 pixels and ends 6 from the
        // edge, so the patch from 50 to 4 covers it.
        Rect(lx + lw - 50, baseline - 11, 46, 14, "#fff", "none", " fill-opacity=\"0.85\"");
        Text(lx + lw - 6, baseline, name, 11, "#2f6fd0", "end");
        zoneNames_.push_back(TextBox(lx + lw - 6, baseline, name, 11, "end"));
      });
    }
    // The lower edge, from which DrawLayout places the next window.
    return y + h;
  }
  // The size is passed in at the end because DrawLayout knows it only after placing all windows.
  std::string Svg(double width, double height) const {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(width) + "\" height=\"" +
           Num(height) + "\" font-family=\"DejaVu Sans, sans-serif\">\n<rect width=\"100%\" " +
           "height=\"100%\" fill=\"#ffffff\"/>\n" + out_.str() + "</svg>\n";
  }

 private:
  // True when no key text has been drawn yet. Texts of windows drawn earlier count as well, since
  // all boxes share the picture's coordinates.
  bool Clear(const Box& b) const {
    return std::none_of(keyTexts_.begin(), keyTexts_.end(),
                        [&](const Box& k) { return Near(b, k); });
  }

  std::ostringstream out_;
  std::vector<Box> keyTexts_;
  std::vector<Box> zoneNames_;
};

// The four pads as the program lays them out after start-up, the strip expanded.
void DrawLayout(Picture& pic, double& width, double& height) {
  SimProgram p;
  ShowWithCompanion(0);
  const double margin = 30;
  double y = pic.Window(frmTastra(), kStrip, margin, margin) + 2 * margin;
  const double keyPadBottom = pic.Window(FrmkeyPad(), kKeyPad, margin, y);
  // The right column starts past the Key Pad: with an outer width of 11640 twips that is 30 + 1164
  // + 60 = 1254.
  const double right = margin + FrmkeyPad().Width() * kScale + 2 * margin;
  const double symBottom = pic.Window(frmSymPad(), kSymPad, right, y);
  pic.Window(frmGhostButton(), kGhostButton, right, symBottom + 2 * margin);
  width = right + frmSymPad().Width() * kScale + margin;
  // The taller column decides: the Key Pad on the left, or the Symbol Pad with the ghost button
  // beneath it on the right.
  height =
      std::max(keyPadBottom, symBottom + 2 * margin + frmGhostButton().Height() * kScale) + margin;
}

std::string LayoutSvg() {
  Picture pic;
  double width = 0, height = 0;
  DrawLayout(pic, width, height);
  return pic.Svg(width, height);
}

TEST(LayoutPicture, ZoneNamesReadApartFromTheKeys) {
  Picture pic;
  double width = 0, height = 0;
  DrawLayout(pic, width, height);
  // Without this the loop would pass with nothing to check if no zone had been drawn.
  ASSERT_EQ(pic.ZoneNames().size(), 8u);
  for (std::size_t z = 0; z < pic.ZoneNames().size(); ++z) {
    const Box& name = pic.ZoneNames()[z];
    for (const Box& key : pic.KeyTexts())
      EXPECT_FALSE(Near(name, key)) << "zone " << z << " at " << name.left << "," << name.top
                                    << " runs into a key's text at " << key.left << "," << key.top;
  }
}

// The picture in the docs is drawn from the layout; set TASTRA_WRITE_LAYOUT_PICTURE=1 to
// draw it again after a layout change (docs/render_layouts.sh also makes the PNG).
TEST(LayoutPicture, TheDocsShowTheLayoutAsItIs) {
  // Three steps up from this source file lead from tests/pads to the project's root.
  const std::filesystem::path file =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "docs" /
      "layouts.svg";
  const std::string svg = LayoutSvg();
  // Any value of the variable counts, even 0. The file is written before the comparison, which
  // then reads back the fresh picture.
  if (std::getenv("TASTRA_WRITE_LAYOUT_PICTURE") != nullptr) WriteFileBytes(file.string(), svg);
  EXPECT_EQ(ReadFileBytes(file.string()), svg)
      << file << " is out of date: run docs/render_layouts.sh";
}

}  // namespace
}  // namespace tastra::testing
