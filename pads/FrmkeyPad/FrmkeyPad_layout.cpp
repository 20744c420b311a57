// The full Key Pad as designed. The load gives every key its lower-cased caption as tag
// and lays the touch-zone grid over the keys from lblPad(0).
#include "core/pad_forms.h"
#include "pads/FrmkeyPad/FrmkeyPad.h"
#include "pads/layout.h"

namespace tastra {

using platform::ButtonDesign;
using platform::FontSpec;
using platform::FormDesign;
using platform::LabelDesign;

namespace {

// Named by the two arrow buttons of the control strip; the other two leave the font out and get
// the default of ButtonDesign.
const FontSpec kArrowFont{"Times New Roman", 8.25f, 400};

// clang-format off
constexpr KeyRow kKeys[] = {
    // index caption     left   top   width height
    {0,  "Q",        960,   0,    780,  795},
    {1,  "W",        1680,  0,    1020, 795},
    {2,  "E",        2640,  0,    900,  795},
    {3,  "R",        3480,  0,    900,  795},
    {4,  "T",        4320,  0,    1020, 795},
    {5,  "Y",        5280,  0,    1020, 795},
    {6,  "U",        6240,  0,    1020, 795},
    {7,  "I",        7200,  0,    1020, 795},
    {8,  "O",        8160,  0,    1020, 795},
    {9,  "P",        9120,  0,    660,  795},
    {10, "[",        9720,  0,    555,  795},
    {11, "]",        10200, 0,    495,  795},
    {12, "\\",       9240,  2520, 495,  795},
    {13, "A",        840,   840,  900,  795},
    {14, "S",        1680,  840,  1140, 795},
    {15, "D",        2760,  840,  1020, 795},
    {16, "M",        7320,  1680, 1425, 795},
    {17, "N",        6240,  1680, 1095, 795},
    {18, "B",        5280,  1680, 975,  795},
    {19, "V",        4320,  1680, 1020, 795},
    {20, "C",        3240,  1680, 1140, 795},
    {21, "X",        2160,  1680, 1140, 795},
    {22, "Z",        1320,  1680, 900,  795},
    {23, "L",        8400,  840,  900,  795},
    {24, "K",        7560,  840,  900,  795},
    {25, "J",        6720,  840,  900,  795},
    {26, "H",        5640,  840,  1155, 795},
    {27, "G",        4680,  840,  1020, 795},
    {28, "F",        3720,  840,  1020, 795},
    {29, " ",        3000,  2520, 4935, 795},
    {30, "/",        10040, 1680, 600,  795},
    {31, "Enter",    10200, 840,  1335, 795},
    {32, "Shift",    0,     1680, 1335, 795},
    {33, "End",      10320, 2520, 615,  795},
    {34, "Home",     9720,  2520, 615,  795},
    {35, ".",        9240,  1680, 840,  795},
    {36, ",",        8640,  1680, 675,  795},
    {37, "'",        9720,  840,  555,  795},
    {38, ";",        9240,  840,  555,  795},
    {39, "Dsktop",   8640,  2520, 615,  435},
    {40, "Ctrl",     0,     2520, 855,  795},
    {41, "Shift",    10560, 1680, 975,  795},
    {42, "Prt Sn",   10920, 2520, 615,  795},
    {43, "Alt",      1560,  2520, 855,  795},
    {44, "Tab",      240,   0,    735,  795},
    {45, "CapsLock", 0,     840,  855,  795},
    {46, "Bksp",     10680, 0,    855,  795},
    {47, "Esc",      840,   2520, 735,  795},
    {48, "Explo",    8640,  2880, 615,  435},
    {49, "Del",      7920,  2520, 735,  795},
};
// clang-format on

}  // namespace

// Builds a new design on each call and returns it by value. Keys and window share one set of
// units: the rightmost keys end at 11535 (Enter is 10200 + 1335) and the bottom row at 3315 (2520
// + 795), just inside 11550 by 3330. A key moved or widened past those edges needs a larger client
// size. Neighbours overlap slightly, as Q ends at 960 + 780 = 1740 and W starts at 1680, so a
// change to one key's left or width should be checked against the keys beside it.
platform::FormDesign KeyPadDesign() {
  FormDesign d;
  d.name = "FrmkeyPad";
  d.caption = "Key Pad";
  d.frame = platform::FrameStyle::FixedToolWindow;
  d.clientWidth = 11550;
  d.clientHeight = 3330;
  // Runs before the control strip is appended at the end of d.buttons, so the strip follows
  // whatever this call put there. The strip fills gaps the table leaves: the two arrows are
  // stacked at 2400, between Alt, which ends at 2415, and "Gh" at 2640, which in turn reaches
  // 3015, where the space bar has begun at 3000. All four strip buttons start disabled.
  AddKeyPadKeys(d, kKeys);
  // clang-format off
  const std::vector<ButtonDesign> controlStrip = {
      // array  index caption        tag left  top   width height back      enabled font
      {"cmdEx", 0,    "Mi",          "", 0,    0,    255,  795,   0x000000, false},
      {"cmdEx", 1,    "Gh",          "", 2640, 2520, 375,  795,   0x000000, false},
      {"cmdEx", 2,    "↑",           "", 2400, 2520, 255,  415,   0x000000, false, kArrowFont},
      {"cmdEx", 3,    "↓",           "", 2400, 2880, 255,  435,   0x000000, false, kArrowFont},
  };
  // clang-format on
  d.buttons.insert(d.buttons.end(), controlStrip.begin(), controlStrip.end());
  // Assigned rather than appended, so this is the design's one label and any label added earlier
  // would be lost. At 11655 by 3495 from the origin it is larger than the client area and so
  // covers all the keys; it is transparent, with a border.
  d.labels = {
      // One cell of the touch-zone grid; the load makes the others from it.
      LabelDesign{"lblPad", 0, "0", 0, 0, 11655, 3495, /*visible*/ true, /*border*/ true,
                  /*transparent*/ true, /*backColor*/ 0x80FFFF},
  };
  return d;
}

// The design and both wiring functions are template arguments, fixed at compile time, so this form
// has its own instantiation of WiredForm. The caller gets a reference, not a form to own.
platform::Form& FrmkeyPad() {
  return WiredForm<KeyPadDesign, InstallKeyPadTouch, InstallKeyPadLife>();
}

// A constant that goes with this layout: nothing derives it from kKeys, and the answer does not
// change while the program runs.
bool CompactKeyPad() { return false; }

}  // namespace tastra
