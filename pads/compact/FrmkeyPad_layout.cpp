// The compact Key Pad of the tastra build: no Del key, the control strip down the left
// edge, and one touch label over the whole window. Key indices are those of the full pad.
#include "core/pad_forms.h"
#include "pads/FrmkeyPad/FrmkeyPad.h"
#include "pads/layout.h"

namespace tastra {

using platform::ButtonDesign;
using platform::FontSpec;
using platform::FormDesign;
using platform::LabelDesign;

namespace {

constexpr platform::Colour kBlack = 0x000000;
const FontSpec kArrowFont{"Times New Roman", 8.25f, 400};

// clang-format off
constexpr KeyRow kKeys[] = {
    // index caption  left   top   width height
    {0,  "Q",        1080,  0,    795,  795},
    {1,  "W",        1800,  0,    795,  795},
    {2,  "E",        2520,  0,    795,  795},
    {3,  "R",        3240,  0,    795,  795},
    {4,  "T",        3960,  0,    795,  795},
    {5,  "Y",        4680,  0,    1515, 795},
    {6,  "U",        6120,  0,    795,  795},
    {7,  "I",        6840,  0,    795,  795},
    {8,  "O",        7560,  0,    795,  795},
    {9,  "P",        8280,  0,    795,  795},
    {10, "[",        9000,  0,    795,  795},
    {11, "]",        9720,  0,    735,  795},
    {12, "\\",       8760,  2520, 735,  795},
    {13, "A",        1200,  840,  795,  795},
    {14, "S",        1920,  840,  795,  795},
    {15, "D",        2640,  840,  795,  795},
    {16, "M",        6840,  1680, 795,  795},
    {17, "N",        6000,  1680, 915,  795},
    {18, "B",        4320,  1680, 1755, 795},
    {19, "V",        3600,  1680, 795,  795},
    {20, "C",        2880,  1680, 795,  795},
    {21, "X",        2160,  1680, 795,  795},
    {22, "Z",        1440,  1680, 795,  795},
    {23, "L",        7800,  840,  795,  795},
    {24, "K",        7080,  840,  795,  795},
    {25, "J",        6360,  840,  795,  795},
    {26, "H",        4800,  840,  1635, 795},
    {27, "G",        4080,  840,  795,  795},
    {28, "F",        3360,  840,  795,  795},
    {29, " ",        2400,  2520, 5775, 795},
    {30, "/",        9000,  1680, 795,  795},
    {31, "Enter",    9960,  840,  1335, 795},
    {32, "Shift",    240,   1680, 1215, 795},
    {33, "End",      10080, 2520, 615,  795},
    {34, "Home",     9480,  2520, 615,  795},
    {35, ".",        8280,  1680, 795,  795},
    {36, ",",        7560,  1680, 795,  795},
    {37, "'",        9240,  840,  795,  795},
    {38, ";",        8520,  840,  795,  795},
    {39, "Dsktop",   8160,  2520, 615,  435},
    {40, "Ctrl",     0,     2520, 855,  795},
    {41, "Shift",    9720,  1680, 1575, 795},
    {42, "Prt Sn",   10680, 2520, 615,  795},
    {43, "Alt",      1560,  2520, 855,  795},
    {44, "Tab",      240,   0,    855,  795},
    {45, "CapsLock", 240,   840,  975,  795},
    {46, "Bksp",     10440, 0,    855,  795},
    {47, "Esc",      840,   2520, 735,  795},
    {48, "Explo",    8160,  2880, 615,  435},
};
// clang-format on

}  // namespace

platform::FormDesign KeyPadDesign() {
  FormDesign d;
  d.name = "FrmkeyPad";
  d.caption = "Key Pad";
  d.frame = platform::FrameStyle::FixedToolWindow;
  d.clientWidth = 11295;
  d.clientHeight = 3315;
  AddKeyPadKeys(d, kKeys);
  // clang-format off
  d.buttons.insert(d.buttons.end(), {
      // array  index caption tag left top   width height back    enabled font
      {"cmdEx", 0,    "Mi",   "", 0,   0,    255,  795,   kBlack, false},
      {"cmdEx", 1,    "Gh",   "", 0,   840,  255,  795,   kBlack, false},
      {"cmdEx", 2,    "↑",    "", 0,   1685, 255,  385,   kBlack, false, kArrowFont},
      {"cmdEx", 3,    "↓",    "", 0,   2070, 255,  405,   kBlack, false, kArrowFont},
  });
  // clang-format on
  d.labels = {
      // The one touch zone; the load stretches it over the window.
      LabelDesign{"lblPad", 0, "", 10920, 3360, 255, 255, /*visible*/ true, /*border*/ false},
  };
  return d;
}

platform::Form& FrmkeyPad() {
  return WiredForm<KeyPadDesign, InstallKeyPadTouch, InstallKeyPadLife>();
}

bool CompactKeyPad() { return true; }

}  // namespace tastra
