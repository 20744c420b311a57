// X error handling: a quiet default (a window of another client may vanish between two
// calls) and a guard that traps the errors of a few calls.

#include "backends/x11/x11_backend.h"

namespace platform::x11 {

namespace {

// Whether the innermost guard saw an error; Xlib's handler takes no user data.
bool trappedAny = false;

int Trap(Display*, XErrorEvent*) {
  trappedAny = true;
  return 0;
}

int Quiet(Display*, XErrorEvent*) { return 0; }

}  // namespace

ErrorGuard::ErrorGuard(Display* dpy) : dpy_(dpy) {
  XSync(dpy_, False);
  trappedAny = false;
  previous_ = XSetErrorHandler(Trap);
}

ErrorGuard::~ErrorGuard() {
  XSync(dpy_, False);
  XSetErrorHandler(previous_);
}

bool ErrorGuard::Failed() {
  XSync(dpy_, False);
  return trappedAny;
}

void InstallQuietErrorHandler() { XSetErrorHandler(Quiet); }

}  // namespace platform::x11
