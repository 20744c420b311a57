// The full Key Pad as designed. The load gives every key its lower-cased caption as tag
// and lays the touch-zone grid over the keys from lblPad(0).
#include "pads/keypad/FrmkeyPad.h"
#include "pads/layout.h"

namespace tastra {

using platform::ButtonDesign;
using platform::FontSpec;
using platform::FormDesign;
using platform::LabelDesign;

namespace {

using namespace keypad;

// Only the arrow captions of the control strip ask for this font; a row that ends at its enabled
// flag keeps the default.
const FontSpec kArrowFont{"Times New Roman", 8.25f, 400};

// clang-format off
constexpr KeyRow kKeys[] = {
    // index       caption     left   top   width height
    {Q,            "Q",        960,   0,    780,  795},
    {W,            "W",        1680,  0,    1020, 795},
    {E,            "E",        2640,  0,    900,  795},
    {R,            "R",        3480,  0,    900,  795},
    {T,            "T",        4320,  0,    1020, 795},
    {Y,            "Y",        5280,  0,    1020, 795},
    {U,            "U",        6240,  0,    1020, 795},
    {I,            "I",        7200,  0,    1020, 795},
    {O,            "O",        8160,  0,    1020, 795},
    {P,            "P",        9120,  0,    660,  795},
    {BracketLeft,  "[",        9720,  0,    555,  795},
    {BracketRight, "]",        10200, 0,    495,  795},
    {Backslash,    "\\",       9240,  2520, 495,  795},
    {A,            "A",        840,   840,  900,  795},
    {S,            "S",        1680,  840,  1140, 795},
    {D,            "D",        2760,  840,  1020, 795},
    {M,            "M",        7320,  1680, 1425, 795},
    {N,            "N",        6240,  1680, 1095, 795},
    {B,            "B",        5280,  1680, 975,  795},
    {V,            "V",        4320,  1680, 1020, 795},
    {C,            "C",        3240,  1680, 1140, 795},
    {X,            "X",        2160,  1680, 1140, 795},
    {Z,            "Z",        1320,  1680, 900,  795},
    {L,            "L",        8400,  840,  900,  795},
    {K,            "K",        7560,  840,  900,  795},
    {J,            "J",        6720,  840,  900,  795},
    {H,            "H",        5640,  840,  1155, 795},
    {G,            "G",        4680,  840,  1020, 795},
    {F,            "F",        3720,  840,  1020, 795},
    {Space,        " ",        3000,  2520, 4935, 795},
    {Slash,        "/",        10040, 1680, 600,  795},
    {Enter,        "Enter",    10200, 840,  1335, 795},
    {ShiftLeft,    "Shift",    0,     1680, 1335, 795},
    {End,          "End",      10320, 2520, 615,  795},
    {Home,         "Home",     9720,  2520, 615,  795},
    {Period,       ".",        9240,  1680, 840,  795},
    {Comma,        ",",        8640,  1680, 675,  795},
    {Apostrophe,   "'",        9720,  840,  555,  795},
    {Semicolon,    ";",        9240,  840,  555,  795},
    {Desktop,      "Dsktop",   8640,  2520, 615,  435},
    {Ctrl,         "Ctrl",     0,     2520, 855,  795},
    {ShiftRight,   "Shift",    10560, 1680, 975,  795},
    {PrintScreen,  "Prt Sn",   10920, 2520, 615,  795},
    {Alt,          "Alt",      1560,  2520, 855,  795},
    {Tab,          "Tab",      240,   0,    735,  795},
    {CapsLock,     "CapsLock", 0,     840,  855,  795},
    {Backspace,    "Bksp",     10680, 0,    855,  795},
    {Escape,       "Esc",      840,   2520, 735,  795},
    {Explorer,     "Explo",    8640,  2880, 615,  435},
    {Del,          "Del",      7920,  2520, 735,  795},
};
// clang-format on

}  // namespace

// Puts the keys, the control strip and one touch label into the table. Mi lies at the top left
// corner, and its width of 255 equals kFoldedWidth, so a folded pad still shows it. The other
// three strip buttons stand in the bottom row between Alt, which ends at 1560 + 855 = 2415, and
// Space, which starts at 3000. A change to the bottom row has to keep that room for them.
platform::FormDesign FullKeyPadDesign() {
  FormDesign d;
  d.name = "FrmkeyPad";
  d.caption = "Key Pad";
  d.frame = platform::FrameStyle::FixedToolWindow;
  // Enter, Bksp, the right Shift and Prt Sn end at 11535, for example 10200 + 1335, which leaves
  // 15 twips to the right edge.
  d.clientWidth = 11550;
  // The bottom row ends at 2520 + 795 = 3315, so 15 twips remain here as well.
  d.clientHeight = 3330;
  // One row for each KeyIndex, from Q at 0 to Del at 49. Del fills the stretch from 7920 to 8655,
  // overlapping its neighbours by 15 twips: Space ends at 7935 and Dsktop starts at 8640.
  AddKeyPadKeys(d, kKeys);
  // clang-format off
  const std::vector<ButtonDesign> controlStrip = {
      // array  index      caption        tag left  top   width height back      enabled font
      {"cmdEx", Mi,        "Mi",          "", 0,    0,    255,  795,   0x000000, false},
      {"cmdEx", Gh,        "Gh",          "", 2640, 2520, 375,  795,   0x000000, false},
      {"cmdEx", AlphaUp,   "↑",           "", 2400, 2520, 255,  415,   0x000000, false, kArrowFont},
      {"cmdEx", AlphaDown, "↓",           "", 2400, 2880, 255,  435,   0x000000, false, kArrowFont},
  };
  // clang-format on
  d.buttons.insert(d.buttons.end(), controlStrip.begin(), controlStrip.end());
  // The label has to be transparent, since it lies over the keys and would otherwise hide them. It
  // is larger than the client area, 11655 by 3495 against 11550 by 3330, so no key sticks out from
  // under it. InstallKeyPadTouch later passes a label's index to TouchDown as the zone, with that
  // label's Left and Top.
  d.labels = {
      // One cell of the touch-zone grid; the load makes the others from it.
      LabelDesign{"lblPad", 0, "0", 0, 0, 11655, 3495, /*visible*/ true, /*border*/ true,
                  /*transparent*/ true, /*backColor*/ 0x80FFFF},
  };
  return d;
}

}  // namespace tastra
