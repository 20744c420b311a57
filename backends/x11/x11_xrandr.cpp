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

// The monitor of that name (an output's, or one made with xrandr --setmonitor) or that
// number, counted from 1 in the server's list of active monitors; false when there is none.
bool NamedMonitor(Display* dpy, Window root, const std::string& want, PixelRect& out) {
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(dpy, root, True, &count);
  bool found = false;
  for (int i = 0; i < count && !found; ++i) {
    char* name = XGetAtomName(dpy, monitors[i].name);
    if ((name != nullptr && want == name) || want == std::to_string(i + 1)) {
      const XRRMonitorInfo& m = monitors[i];
      out = {m.x, m.y, m.x + m.width, m.y + m.height};
      found = m.width > 0 && m.height > 0;
    }
    if (name != nullptr) XFree(name);
  }
  if (monitors != nullptr) XRRFreeMonitors(monitors);
  return found;
}

}  // namespace platform::x11
