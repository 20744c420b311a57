/*
 * Reads the desktop's work area from the system in pixels and converts it to twips, each axis by
 * its own factor.
 */
#include "pads/screen_module.h"

#include "runtime/runtime.h"
#include "runtime/winapi.h"

namespace tastra {

using namespace platform;

WorkArea GetWorkArea() {
  const double tppX = Screen::TwipsPerPixelX();
  const double tppY = Screen::TwipsPerPixelY();
  RECT px;
  WorkArea area;
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &px, 0)) {
    area.left = CLng(px.left * tppX);
    area.top = CLng(px.top * tppY);
    area.right = CLng(px.right * tppX);
    area.bottom = CLng(px.bottom * tppY);
  } else {
    // If the query fails, the full screen size stands in.
    area.right = CLng(Screen::Width());
    area.bottom = CLng(Screen::Height());
  }
  return area;
}

}  // namespace tastra
