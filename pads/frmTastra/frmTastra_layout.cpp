// The number strip as designed. Keys 2 to 16 are built from key 1 when the strip loads.
#include "pads/frmTastra/frmTastra.h"
#include "pads/layout.h"

namespace tastra {

using platform::ButtonDesign;
using platform::FormDesign;
using platform::LabelDesign;

platform::FormDesign TastraDesign() {
  FormDesign d;
  d.name = "frmTastra";
  d.caption = "Tastra";
  d.frame = platform::FrameStyle::FixedToolWindow;
  d.clientWidth = 10725;
  d.clientHeight = 600;
  d.backColor = 0x000000;
  // clang-format off
  d.buttons = {
      // array   index              caption tag  left  top  width height  back    enabled
      {"cmdEx",  numberstrip::Exit, "Exit", "",  360,  0,   375,  310,    0x000000, true},
      {"cmdEx",  numberstrip::Min,  "Min",  "",  0,    0,   375,  615,    0x000000, true},
      {"cmdEx",  numberstrip::Sym,  "Sym",  "",  360,  310, 375,  310,    0x000000, true},
      {"cmdKey", 1,                 "1",    "",  720,  0,   615,  615,    0x000000, false},
  };
  d.labels = {
      // array      index caption   left  top  width height visible border transparent
      {"lblPad",    0,    "Label1", 1800, 240, 480,  195,   true,   false, true},
      // Never shown or read; kept because the window was designed with it.
      {"cmdKeylbl", 1,    "1",      720,  0,   615,  615,   false,  true,  false,
       /*backColor*/ 0x000000, /*foreColor*/ 0xFFFFFF, /*centred*/ true,
       {"MS Sans Serif", 24, 400}},
  };
  // clang-format on
  // Beside Timer1, off unless dwell or scanning runs.
  d.timers = {{"Timer1", 250, true}, {"tmrDwell", 50, false}, {"tmrScan", 1000, false}};
  return d;
}

}  // namespace tastra
