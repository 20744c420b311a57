// The Symbol Pad as designed. Its tags are the key texts; the special keys are
// recognised by index, so their tags are never sent.
#include "pads/frmSymPad/frmSymPad.h"
#include "pads/layout.h"

namespace tastra {

using platform::ButtonDesign;
using platform::FormDesign;

namespace {

using namespace sympad;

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
      // array   index         caption   tag            left  top   width height back      enabled
      {"cmdKey", BracketLeft,  "[",      "[",           1080, 0,    615,  615,   0x000000, false},
      {"cmdKey", BracketRight, "]",      "]",           1680, 0,    615,  615,   kWhite,   true},
      {"cmdKey", Backslash,    "\\",     "\\",          2280, 0,    615,  615,   kWhite,   true},
      {"cmdKey", Semicolon,    ";",      ";",           840,  600,  615,  615,   kWhite,   true},
      {"cmdKey", Apostrophe,   "'",      "'",           1440, 600,  615,  615,   kWhite,   true},
      {"cmdKey", Comma,        ",",      ",",           600,  1200, 615,  615,   kWhite,   true},
      {"cmdKey", Period,       ".",      ".",           1200, 1200, 615,  615,   kWhite,   true},
      {"cmdKey", Slash,        "/",      "/",           1800, 1200, 615,  615,   kWhite,   true},
      {"cmdKey", Tab,          "Tab",    "Tab",         0,    0,    1095, 615,   kWhite,   true},
      {"cmdKey", Ctrl,         "Ctrl",   "^",           0,    600,  855,  615,   kWhite,   true},
      {"cmdKey", Alt,          "Alt",    "%",           0,    1200, 615,  615,   kWhite,   true},
      {"cmdKey", Home,         "Hom",    "Home",        2880, 0,    495,  615,   kWhite,   true},
      {"cmdKey", End,          "End",    "End",         3360, 0,    495,  615,   kWhite,   true},
      {"cmdKey", Enter,        "Enter",  "Enter",       2640, 600,  1215, 615,   kWhite,   true},
      {"cmdKey", Space,        "Space",  " ",           3000, 1200, 855,  615,   kWhite,   true},
      {"cmdKey", Shift,        "Shift",  "+",           2040, 600,  615,  615,   kWhite,   true},
      {"cmdKey", PrintScreen,  "Prt Sc", "PrintScreen", 2400, 1200, 615,  615,   kWhite,   true},
  };
  d.labels = {
      // array   index caption left top  width height
      {"lblPad", 0,    "",     720, 240, 1575, 975},
  };
  // clang-format on
  return d;
}

}  // namespace tastra
