// The Symbol Pad as designed. Its tags are the key texts; the modifier keys are
// recognised by index, so their tags are never sent.
#include "core/pad_forms.h"
#include "pads/frmSymPad/frmSymPad.h"
#include "pads/layout.h"

namespace tastra {

using platform::ButtonDesign;
using platform::FormDesign;

namespace {

constexpr platform::Colour kWhite = 0xFFFFFF;

}  // namespace

platform::FormDesign SymPadDesign() {
  FormDesign d;
  d.name = "frmSymPad";
  d.caption = "Symbol Pad";
  d.frame = platform::FrameStyle::FixedToolWindow;
  d.clientWidth = 3855;
  d.clientHeight = 1815;
  // clang-format off
  d.buttons = {
      // array   index caption   tag            left  top   width height back      enabled
      {"cmdKey", 0,    "[",      "[",           1080, 0,    615,  615,   0x000000, false},
      {"cmdKey", 1,    "]",      "]",           1680, 0,    615,  615,   kWhite,   true},
      {"cmdKey", 2,    "\\",     "\\",          2280, 0,    615,  615,   kWhite,   true},
      {"cmdKey", 3,    ";",      ";",           840,  600,  615,  615,   kWhite,   true},
      {"cmdKey", 4,    "'",      "'",           1440, 600,  615,  615,   kWhite,   true},
      {"cmdKey", 5,    ",",      ",",           600,  1200, 615,  615,   kWhite,   true},
      {"cmdKey", 6,    ".",      ".",           1200, 1200, 615,  615,   kWhite,   true},
      {"cmdKey", 7,    "/",      "/",           1800, 1200, 615,  615,   kWhite,   true},
      {"cmdKey", 8,    "Tab",    "Tab",         0,    0,    1095, 615,   kWhite,   true},
      {"cmdKey", 9,    "Ctrl",   "^",           0,    600,  855,  615,   kWhite,   true},
      {"cmdKey", 10,   "Alt",    "%",           0,    1200, 615,  615,   kWhite,   true},
      {"cmdKey", 11,   "Hom",    "Home",        2880, 0,    495,  615,   kWhite,   true},
      {"cmdKey", 12,   "End",    "End",         3360, 0,    495,  615,   kWhite,   true},
      {"cmdKey", 13,   "Enter",  "Enter",       2640, 600,  1215, 615,   kWhite,   true},
      {"cmdKey", 14,   "Space",  " ",           3000, 1200, 855,  615,   kWhite,   true},
      {"cmdKey", 15,   "Shift",  "+",           2040, 600,  615,  615,   kWhite,   true},
      {"cmdKey", 16,   "Prt Sc", "PrintScreen", 2400, 1200, 615,  615,   kWhite,   true},
  };
  d.labels = {
      // array   index caption left top  width height
      {"lblPad", 0,    "",     720, 240, 1575, 975},
  };
  // clang-format on
  return d;
}

platform::Form& frmSymPad() {
  return WiredForm<SymPadDesign, InstallSymPadTouch, InstallSymPadLife>();
}

}  // namespace tastra
