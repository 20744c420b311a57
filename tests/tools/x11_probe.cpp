// Small X requests the end-to-end tests need and no common tool makes:
//   x11_probe close WINDOW   asks the window to close as a window manager's close does
//                            (WM_DELETE_WINDOW), also for windows the manager will not close
//   x11_probe owner NAME     prints the owner of the selection NAME, 0 when it has none
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: x11_probe close WINDOW | owner SELECTION\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "x11_probe: cannot open the display\n");
    return 2;
  }
  int status = 0;
  if (std::strcmp(argv[1], "close") == 0) {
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
  } else {
    std::fprintf(stderr, "x11_probe: unknown request %s\n", argv[1]);
    status = 2;
  }
  XSync(d, False);
  XCloseDisplay(d);
  return status;
}
