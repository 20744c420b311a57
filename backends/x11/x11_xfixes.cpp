// Click-through: an empty input shape lets the pointer fall through to the window below.

#include "backends/x11/x11_backend.h"

namespace platform::x11 {

bool XFixesAvailable(Display* dpy) {
  int event = 0, error = 0, major = 2, minor = 0;
  return XFixesQueryExtension(dpy, &event, &error) && XFixesQueryVersion(dpy, &major, &minor) &&
         major >= 2;
}

void SetClickThrough(Display* dpy, Window w, bool through) {
  if (through) {
    XserverRegion empty = XFixesCreateRegion(dpy, nullptr, 0);
    XFixesSetWindowShapeRegion(dpy, w, ShapeInput, 0, 0, empty);
    XFixesDestroyRegion(dpy, empty);
  } else {
    // No region: the input shape is the whole window again.
    XFixesSetWindowShapeRegion(dpy, w, ShapeInput, 0, 0, None);
  }
}

}  // namespace platform::x11
