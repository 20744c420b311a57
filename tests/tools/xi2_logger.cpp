// Logs every key press and release the X server delivers, from whatever device (the
// XTest device of injected keys included), as raw XInput2 events on the root window:
//   press KEYCODE | release KEYCODE
// one line each, flushed at once. "ready" comes first, once the selection holds.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdio>

int main() {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "xi2_logger: cannot open the display\n");
    return 2;
  }
  int opcode = 0, event = 0, error = 0;
  int major = 2, minor = 0;
  if (!XQueryExtension(d, "XInputExtension", &opcode, &event, &error) ||
      XIQueryVersion(d, &major, &minor) != Success) {
    std::fprintf(stderr, "xi2_logger: the X server lacks XInput2\n");
    return 3;
  }
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  // Slave devices only: each transition is then seen once, not once more on its master.
  XIEventMask mask{XIAllDevices, sizeof bits, bits};
  XISelectEvents(d, DefaultRootWindow(d), &mask, 1);
  XSync(d, False);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.xcookie.type != GenericEvent || e.xcookie.extension != opcode) continue;
    if (!XGetEventData(d, &e.xcookie)) continue;
    const auto* raw = static_cast<const XIRawEvent*>(e.xcookie.data);
    if (raw->deviceid == raw->sourceid) {
      std::printf("%s %d\n", e.xcookie.evtype == XI_RawKeyPress ? "press" : "release", raw->detail);
      std::fflush(stdout);
    }
    XFreeEventData(d, &e.xcookie);
  }
}
