// A system tray as small X11 panels have it, for the end-to-end tests: owns the tray selection
// of screen 0, says so on the root window, embeds each icon that asks to dock (reparented into
// a strip of ours at X Y, sized SIZE square, kept in the save-set as real trays do) and reports
// on standard output:
//   ready WINDOW             the tray's window, once it owns the selection
//   docked ICON FLAGS        an icon embedded and told so; FLAGS from its _XEMBED_INFO
//   gone ICON                an icon destroyed, or taken out of the tray
// With argb it asks the icons for a 32-bit visual (_NET_SYSTEM_TRAY_VISUAL), as a tray under a
// compositing manager does. It runs until it is ended; its window goes with its connection.
//   xembed_tray SIZE X Y [argb]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

long XEmbedFlags(Display* dpy, Window w, Atom info) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long flags = -1;
  if (XGetWindowProperty(dpy, w, info, 0, 2, False, info, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    if (format == 32 && count == 2) flags = reinterpret_cast<long*>(data)[1];
    XFree(data);
  }
  return flags;
}

int Ignore(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  const bool argb = argc == 5 && std::strcmp(argv[4], "argb") == 0;
  if (argc != 4 && !argb) {
    std::fprintf(stderr, "usage: xembed_tray SIZE X Y [argb]\n");
    return 2;
  }
  const int size = std::atoi(argv[1]);
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr || size <= 0) return 2;
  XSetErrorHandler(Ignore);  // an icon may go before its requests are served
  const Window root = DefaultRootWindow(dpy);
  const Atom selection = XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False);
  const Atom opcode = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
  const Atom xembed = XInternAtom(dpy, "_XEMBED", False);
  const Atom info = XInternAtom(dpy, "_XEMBED_INFO", False);

  // A strip in a colour of its own, so that an icon that lets the tray show through shows it.
  XSetWindowAttributes wa{};
  wa.override_redirect = True;
  wa.background_pixel = 0x3070B0;
  const Window tray = XCreateWindow(dpy, root, std::atoi(argv[2]), std::atoi(argv[3]),
                                    static_cast<unsigned>(4 * size), static_cast<unsigned>(size),
                                    0, CopyFromParent, InputOutput, CopyFromParent,
                                    CWOverrideRedirect | CWBackPixel, &wa);
  XSelectInput(dpy, tray, SubstructureNotifyMask);
  XVisualInfo deep{};
  if (argb) {
    if (XMatchVisualInfo(dpy, DefaultScreen(dpy), 32, TrueColor, &deep) == 0) {
      std::fprintf(stderr, "xembed_tray: the server has no 32-bit visual\n");
      return 1;
    }
    const long id = static_cast<long>(deep.visualid);
    XChangeProperty(dpy, tray, XInternAtom(dpy, "_NET_SYSTEM_TRAY_VISUAL", False), XA_VISUALID,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&id), 1);
  }
  XMapRaised(dpy, tray);
  XSetSelectionOwner(dpy, selection, tray, CurrentTime);
  if (XGetSelectionOwner(dpy, selection) != tray) {
    std::fprintf(stderr, "xembed_tray: another tray owns the selection\n");
    return 1;
  }
  XEvent manager{};
  manager.xclient.type = ClientMessage;
  manager.xclient.window = root;
  manager.xclient.message_type = XInternAtom(dpy, "MANAGER", False);
  manager.xclient.format = 32;
  manager.xclient.data.l[0] = CurrentTime;
  manager.xclient.data.l[1] = static_cast<long>(selection);
  manager.xclient.data.l[2] = static_cast<long>(tray);
  XSendEvent(dpy, root, False, StructureNotifyMask, &manager);
  XSync(dpy, False);
  std::printf("ready 0x%lx\n", tray);
  std::fflush(stdout);

  std::set<Window> icons;
  for (;;) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == ClientMessage && ev.xclient.window == tray &&
        ev.xclient.message_type == opcode && ev.xclient.data.l[1] == 0) {
      const Window icon = static_cast<Window>(ev.xclient.data.l[2]);
      const long flags = XEmbedFlags(dpy, icon, info);
      XSelectInput(dpy, icon, StructureNotifyMask);
      XAddToSaveSet(dpy, icon);
      XReparentWindow(dpy, icon, tray, static_cast<int>(icons.size()) * size, 0);
      XResizeWindow(dpy, icon, static_cast<unsigned>(size), static_cast<unsigned>(size));
      if (flags > 0 && (flags & 1) != 0) XMapRaised(dpy, icon);
      XEvent notify{};
      notify.xclient.type = ClientMessage;
      notify.xclient.window = icon;
      notify.xclient.message_type = xembed;
      notify.xclient.format = 32;
      notify.xclient.data.l[0] = CurrentTime;
      notify.xclient.data.l[1] = 0;  // XEMBED_EMBEDDED_NOTIFY
      notify.xclient.data.l[3] = static_cast<long>(tray);
      notify.xclient.data.l[4] = 0;
      XSendEvent(dpy, icon, False, NoEventMask, &notify);
      XSync(dpy, False);
      icons.insert(icon);
      std::printf("docked 0x%lx %ld\n", icon, flags);
      std::fflush(stdout);
    }
    const bool destroyed = ev.type == DestroyNotify && icons.count(ev.xdestroywindow.window) > 0;
    const bool away = ev.type == ReparentNotify && icons.count(ev.xreparent.window) > 0 &&
                      ev.xreparent.parent != tray;
    if (destroyed || away) {
      const Window icon = destroyed ? ev.xdestroywindow.window : ev.xreparent.window;
      icons.erase(icon);
      std::printf("gone 0x%lx\n", icon);
      std::fflush(stdout);
    }
  }
}
