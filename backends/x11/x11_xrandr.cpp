// The primary monitor: the pads sit on it, so that with several monitors they are placed on
// one screen and not across the gap between two.

#include "backends/x11/x11_backend.h"

namespace platform::x11 {

bool XRandRAvailable(Display* dpy, Window root, int* events) {
  int error = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(dpy, events, &error) || !XRRQueryVersion(dpy, &major, &minor) ||
      !(major > 1 || (major == 1 && minor >= 3)))
    return false;
  XRRSelectInput(dpy, root,
                 RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  return true;
}

// The primary output's rectangle, else the first active one; false when there is none.
bool PrimaryMonitor(Display* dpy, Window root, PixelRect& out) {
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
  if (res == nullptr) return false;
  const RROutput primary = XRRGetOutputPrimary(dpy, root);
  bool found = false;
  for (int pass = 0; pass < 2 && !found; ++pass) {
    for (int i = 0; i < res->noutput && !found; ++i) {
      if (pass == 0 && res->outputs[i] != primary) continue;
      XRROutputInfo* info = XRRGetOutputInfo(dpy, res, res->outputs[i]);
      if (info == nullptr) continue;
      if (info->connection == RR_Connected && info->crtc != 0) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, res, info->crtc);
        if (crtc != nullptr && crtc->width > 0 && crtc->height > 0) {
          out = {crtc->x, crtc->y, crtc->x + static_cast<int>(crtc->width),
                 crtc->y + static_cast<int>(crtc->height)};
          found = true;
        }
        if (crtc != nullptr) XRRFreeCrtcInfo(crtc);
      }
      XRRFreeOutputInfo(info);
    }
  }
  XRRFreeScreenResources(res);
  return found;
}

}  // namespace platform::x11
