// Small X requests the end-to-end tests need and no common tool makes:
//   x11_probe close WINDOW   asks the window to close as a window manager's close does
//                            (WM_DELETE_WINDOW), also for windows the manager will not close
//   x11_probe owner NAME     prints the owner of the selection NAME, 0 when it has none
//   x11_probe lossy-wm       a window manager that drops the first map request of every
//                            window and grants the later ones, as a window manager still
//                            setting itself up can; prints "ready", runs until killed
//   x11_probe cover X Y      another program's window comes up under the pointer at X, Y (a
//                            popup, a switcher) and takes the pointer as soon as the server
//                            lets it; prints "ready" once it is mapped, runs until killed
//   x11_probe pixel WINDOW X Y   the window's own pixel value there in hex, with its alpha
//                                bits in a 32-bit visual (what a screenshot cannot show)
//   x11_probe group N        locks the keyboard's layout group N (from 0) as a layout applet
//                            does, and prints the group then in effect
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include <unistd.h>

namespace {

[[noreturn]] void LossyWindowManager(Display* d) {
  XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
  XSync(d, False);
  std::printf("ready\n");
  std::fflush(stdout);
  std::set<Window> asked;
  for (;;) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == MapRequest) {
      if (asked.insert(ev.xmaprequest.window).second) continue;  // the dropped one
      XMapWindow(d, ev.xmaprequest.window);
    } else if (ev.type == ConfigureRequest) {
      const XConfigureRequestEvent& r = ev.xconfigurerequest;
      XWindowChanges c{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
      XConfigureWindow(d, r.window, static_cast<unsigned>(r.value_mask), &c);
    }
    XFlush(d);
  }
}

[[noreturn]] void Cover(Display* d, int x, int y) {
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = BlackPixel(d, DefaultScreen(d));
  a.event_mask = StructureNotifyMask;
  const Window w = XCreateWindow(d, DefaultRootWindow(d), x - 20, y - 20, 40, 40, 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
  XMapRaised(d, w);
  for (XEvent ev; XNextEvent(d, &ev), ev.type != MapNotify;) {
  }
  std::printf("ready\n");
  std::fflush(stdout);
  // Refused (AlreadyGrabbed) while the pad's press holds the pointer; taken after its release.
  while (XGrabPointer(d, w, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                      CurrentTime) != GrabSuccess)
    usleep(20000);
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  const bool wm = argc == 2 && std::strcmp(argv[1], "lossy-wm") == 0;
  const bool cover = argc == 4 && std::strcmp(argv[1], "cover") == 0;
  const bool pixel = argc == 5 && std::strcmp(argv[1], "pixel") == 0;
  if (argc != 3 && !wm && !cover && !pixel) {
    std::fprintf(stderr, "usage: x11_probe close WINDOW | owner SELECTION | lossy-wm | cover X Y"
                 " | pixel WINDOW X Y | group N\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "x11_probe: cannot open the display\n");
    return 2;
  }
  if (wm) LossyWindowManager(d);
  if (cover) Cover(d, std::atoi(argv[2]), std::atoi(argv[3]));
  int status = 0;
  if (pixel) {
    XImage* image = XGetImage(d, std::strtoul(argv[2], nullptr, 0), std::atoi(argv[3]),
                              std::atoi(argv[4]), 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
      status = 1;
    } else {
      std::printf("%08lx\n", XGetPixel(image, 0, 0));
      XDestroyImage(image);
    }
  } else if (std::strcmp(argv[1], "close") == 0) {
    const Window w = std::strtoul(argv[2], nullptr, 0);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    if (XSendEvent(d, w, False, NoEventMask, &ev) == 0) status = 1;
  } else if (std::strcmp(argv[1], "owner") == 0) {
    std::printf("%lu\n", XGetSelectionOwner(d, XInternAtom(d, argv[2], False)));
  } else if (std::strcmp(argv[1], "group") == 0) {
    XkbStateRec state{};
    if (!XkbLockGroup(d, XkbUseCoreKbd, static_cast<unsigned>(std::atoi(argv[2]))) ||
        XkbGetState(d, XkbUseCoreKbd, &state) != Success)
      status = 1;
    else
      std::printf("%d\n", state.group);
  } else {
    std::fprintf(stderr, "x11_probe: unknown request %s\n", argv[1]);
    status = 2;
  }
  XSync(d, False);
  XCloseDisplay(d);
  return status;
}
