// The ghost button: a frameless window that ghost mode sizes over the Key Pad's "Gh" key.
#include "pads/frmGhostButton/frmGhostButton.h"
#include "pads/layout.h"

namespace tastra {

using platform::FormDesign;

platform::FormDesign GhostButtonDesign() {
  FormDesign d;
  d.name = "frmGhostButton";
  d.caption = "";
  d.frame = platform::FrameStyle::None;
  d.clientWidth = 555;
  d.clientHeight = 1200;
  // clang-format off
  d.buttons = {
      // array  index caption tag left top width height back      enabled
      {"cmdEx", 0,    "Gh",   "", 0,   0,  255,  795,   0x000000, false},
  };
  d.labels = {
      // array   index caption left top  width height
      {"lblPad", 0,    "",     0,   120, 375,  855},
  };
  // clang-format on
  return d;
}

}  // namespace tastra
