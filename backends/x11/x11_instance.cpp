// One running copy per deliverable and display: the owner of a selection named after both.
#include <cctype>

#include "backends/x11/x11_backend.h"

namespace platform::x11 {

bool X11Backend::AnotherInstanceRunning(const std::string& appName) {
  if (lost_) return false;
  std::string name = "_TASTRA_";
  for (char c : appName) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  name += "_S" + std::to_string(screen_);
  const Atom selection = XInternAtom(dpy_, name.c_str(), False);
  if (instanceOwner_ == 0)
    instanceOwner_ =
        XCreateWindow(dpy_, root_, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
  // The server grab makes asking and claiming one step for two copies started together.
  XGrabServer(dpy_);
  const Window owner = XGetSelectionOwner(dpy_, selection);
  if (owner != None && owner != instanceOwner_) {
    XUngrabServer(dpy_);
    XFlush(dpy_);
    return true;
  }
  XSetSelectionOwner(dpy_, selection, instanceOwner_, CurrentTime);
  XUngrabServer(dpy_);
  XSync(dpy_, False);
  return XGetSelectionOwner(dpy_, selection) != instanceOwner_;
}

}  // namespace platform::x11
