// The compact Key Pad of the tastra build: no Del key, the control strip down the left
// edge, and one touch label over the whole window. Key indices are those of the full pad.
#include "pads/keypad/FrmkeyPad.h"
#include "pads/layout.h"

namespace tastra {

using platform::ButtonDesign;
using platform::FontSpec;
using platform::FormDesign;
using platform::LabelDesign;

namespace {

using namespace keypad;

// Background of the four control strip buttons. The keys take white from AddKeyPadKeys instead, so
// this colour sets the strip apart from them.
constexpr platform::Colour kBlack = 0x000000;
// Given to the two arrow buttons alone; Mi, Gh and the keys name no font and so keep the default
// of ButtonDesign.
const FontSpec kArrowFont{"Times New Roman", 8.25f, 400};

// clang-format off
constexpr KeyRow kKeys[] = {
    // index       caption     left   top   width height
    {Q,            "Q",        1080,  0,    795,  795},
    {W,            "W",        1800,  0,    795,  795},
    {E,            "E",        2520,  0,    795,  795},
    {R,            "R",        3240,  0,    795,  795},
    {T,            "T",        3960,  0,    795,  795},
    {Y,            "Y",        4680,  0,    1515, 795},
    {U,            "U",        6120,  0,    795,  795},
    {I,            "I",        6840,  0,    795,  795},
    {O,            "O",        7560,  0,    795,  795},
    {P,            "P",        8280,  0,    795,  795},
    {BracketLeft,  "[",        9000,  0,    795,  795},
    {BracketRight, "]",        9720,  0,    735,  795},
    {Backslash,    "\\",       8760,  2520, 735,  795},
    {A,            "A",        1200,  840,  795,  795},
    {S,            "S",        1920,  840,  795,  795},
    {D,            "D",        2640,  840,  795,  795},
    {M,            "M",        6840,  1680, 795,  795},
    {N,            "N",        6000,  1680, 915,  795},
    {B,            "B",        4320,  1680, 1755, 795},
    {V,            "V",        3600,  1680, 795,  795},
    {C,            "C",        2880,  1680, 795,  795},
    {X,            "X",        2160,  1680, 795,  795},
    {Z,            "Z",        1440,  1680, 795,  795},
    {L,            "L",        7800,  840,  795,  795},
    {K,            "K",        7080,  840,  795,  795},
    {J,            "J",        6360,  840,  795,  795},
    {H,            "H",        4800,  840,  1635, 795},
    {G,            "G",        4080,  840,  795,  795},
    {F,            "F",        3360,  840,  795,  795},
    {Space,        " ",        2400,  2520, 5775, 795},
    {Slash,        "/",        9000,  1680, 795,  795},
    {Enter,        "Enter",    9960,  840,  1335, 795},
    {ShiftLeft,    "Shift",    240,   1680, 1215, 795},
    {End,          "End",      10080, 2520, 615,  795},
    {Home,         "Home",     9480,  2520, 615,  795},
    {Period,       ".",        8280,  1680, 795,  795},
    {Comma,        ",",        7560,  1680, 795,  795},
    {Apostrophe,   "'",        9240,  840,  795,  795},
    {Semicolon,    ";",        8520,  840,  795,  795},
    {Desktop,      "Dsktop",   8160,  2520, 615,  435},
    {Ctrl,         "Ctrl",     0,     2520, 855,  795},
    {ShiftRight,   "Shift",    9720,  1680, 1575, 795},
    {PrintScreen,  "Prt Sn",   10680, 2520, 615,  795},
    {Alt,          "Alt",      1560,  2520, 855,  795},
    {Tab,          "Tab",      240,   0,    855,  795},
    {CapsLock,     "CapsLock", 240,   840,  975,  795},
    {Backspace,    "Bksp",     10440, 0,    855,  795},
    {Escape,       "Esc",      840,   2520, 735,  795},
    {Explorer,     "Explo",    8160,  2880, 615,  435},
};
// clang-format on

}  // namespace

// Builds the table in three steps: the keys from kKeys, then the control strip behind them in the
// same button list, then the touch label. The strip stands beside the upper three rows and ends at
// 2070 + 405 = 2475, so Ctrl can start at x 0 in the bottom row at 2520. Each row carries its own
// array index, and the indices of an array must run from 0 without a gap, because the shared loops
// in pads/pad_life.cpp count from 0 to Count() - 1.
platform::FormDesign CompactKeyPadDesign() {
  FormDesign d;
  d.name = "FrmkeyPad";
  d.caption = "Key Pad";
  d.frame = platform::FrameStyle::FixedToolWindow;
  // The right edge of the rows: Enter ends at 9960 + 1335 = 11295, and Bksp, the right Shift and
  // Prt Sn end there too. A key moved past it would be cut off.
  d.clientWidth = 11295;
  // Four rows 840 apart: the last starts at 3 * 840 = 2520 and is 795 high, which gives 3315.
  d.clientHeight = 3315;
  // Del has the highest index, 49, so leaving it out gives 49 keys numbered 0 to 48 with no hole.
  AddKeyPadKeys(d, kKeys);
  // clang-format off
  d.buttons.insert(d.buttons.end(), {
      // array  index      caption tag left top   width height back    enabled font
      {"cmdEx", Mi,        "Mi",   "", 0,   0,    255,  795,   kBlack, false},
      {"cmdEx", Gh,        "Gh",   "", 0,   840,  255,  795,   kBlack, false},
      {"cmdEx", AlphaUp,   "↑",    "", 0,   1685, 255,  385,   kBlack, false, kArrowFont},
      {"cmdEx", AlphaDown, "↓",    "", 0,   2070, 255,  405,   kBlack, false, kArrowFont},
  });
  // clang-format on
  d.labels = {
      // The one touch zone; the load stretches it over the window.
      LabelDesign{"lblPad", 0, "", 10920, 3360, 255, 255, /*visible*/ true, /*border*/ false},
  };
  return d;
}

}  // namespace tastra
