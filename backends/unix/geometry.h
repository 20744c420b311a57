// The X11 and Wayland backends keep each window's place and size themselves; this says what a
// new one changes, so each does only the work that change needs.
#pragma once

#include "backends/backend.h"

namespace platform::unix_shared {

struct GeometryChange {
  bool moved = false;
  bool resized = false;
  bool clientChanged = false;
  bool Any() const { return moved || resized || clientChanged; }
};

// Stores the new geometry in w (any window record with outer, clientWidth, clientHeight).
template <class Win>
GeometryChange StoreGeometry(Win& w, const PixelRect& outer, int clientWidth, int clientHeight) {
  GeometryChange c;
  c.moved = outer.left != w.outer.left || outer.top != w.outer.top;
  c.resized = outer.Width() != w.outer.Width() || outer.Height() != w.outer.Height();
  c.clientChanged = clientWidth != w.clientWidth || clientHeight != w.clientHeight;
  w.outer = outer;
  w.clientWidth = clientWidth;
  w.clientHeight = clientHeight;
  return c;
}

}  // namespace platform::unix_shared
