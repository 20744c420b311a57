// The benchmark's eyes and hands on the X display: starts a keyboard and times its first
// window, and clicks or holds a point while logging the raw button and key events on the
// root window. Every keyboard is measured by this one program, the same way.
//
//   xbench start [--keep] [--log FILE] [--quiet MS] [--timeout MS] -- COMMAND ARGS...
//   xbench press X Y [--count N] [--hold MS] [--period MS] [--settle MS] [--lead MS] [--dump]
//   xbench windows
//   xbench echo [--unmanaged]   the floor: a bare window that types "h" on a press
//
// Output is one "key value..." fact per line, for the driver to read.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Monotonic milliseconds, the same clock for events, deadlines and the printed t0, so all of them
// can be subtracted from each other.
double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Exits with 2, which keeps a failed setup apart from the 1 that Start returns when no window
// appeared.
[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "xbench: %s\n", what);
  std::exit(2);
}

Display* Open() {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) Die("cannot open the display");
  return dpy;
}

// Waits for X events or until the deadline; false once the deadline has passed.
bool WaitX(Display* dpy, double deadlineMs) {
  // Asked before sleeping because Xlib may already hold events in its own queue, which poll on the
  // socket would not see. XPending also flushes pending requests. Queued events give true even
  // past the deadline.
  if (XPending(dpy) > 0) return true;
  const double left = deadlineMs - NowMs();
  if (left <= 0) return false;
  pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
  poll(&fd, 1, static_cast<int>(left) + 1);
  // True even if poll timed out: the caller looks at its queue, calls again, and gets false then.
  return true;
}

struct Rect {
  int x, y, w, h;
  // Edges that merely touch do not meet: a rectangle from 0 with width 10 misses one starting at
  // 10, as 10 < 10 is false.
  bool Meets(int ox, int oy, int ow, int oh) const {
    return ox < x + w && x < ox + ow && oy < y + h && y < oy + oh;
  }
};

// Spaces become underscores and a nameless window becomes "-", so the name stays a single word on
// a space-separated line.
std::string NameOf(Display* dpy, Window w) {
  char* name = nullptr;
  std::string s;
  if (XFetchName(dpy, w, &name) && name != nullptr) {
    s = name;
    XFree(name);
  }
  for (char& c : s)
    if (c == ' ') c = '_';
  return s.empty() ? "-" : s;
}

// The window manager puts WM_STATE on the client windows it manages. Reading zero length fetches
// just the type, which stays 0 if the property is missing or the window is already gone.
bool HasWmState(Display* dpy, Window w) {
  static Atom wmState = XInternAtom(dpy, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(dpy, w, wmState, 0, 0, False, AnyPropertyType, &type, &format, &n, &after,
                     &data);
  if (data != nullptr) XFree(data);
  return type != 0;
}

// The program's window inside a window manager's frame.
Window ClientOf(Display* dpy, Window w, int depth = 0) {
  if (HasWmState(dpy, w)) return w;
  // The test above comes first, so windows down to four levels below the starting one are still
  // examined. 0 means no client was found.
  if (depth > 3) return 0;
  Window r = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, w, &r, &parent, &kids, &n)) return 0;
  Window found = 0;
  // Depth first, and the first match ends the search.
  for (unsigned i = 0; i < n && found == 0; ++i) found = ClientOf(dpy, kids[i], depth + 1);
  if (kids != nullptr) XFree(kids);
  return found;
}

// Xlib's default handler ends the process on an error. Windows under measurement can vanish
// between an event and the request about it, so errors are swallowed and callers look at return
// values or preset results.
int TrapErrors(Display*, XErrorEvent*) { return 0; }

// ------------------------------------------------------------------------------------ start

int Start(int argc, char** argv) {
  bool keep = false;
  const char* log = "/dev/null";
  double quietMs = 600, timeoutMs = 20000;
  int i = 0;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (!std::strcmp(argv[i], "--keep"))
      keep = true;
    else if (!std::strcmp(argv[i], "--log") && i + 1 < argc)
      log = argv[++i];
    else if (!std::strcmp(argv[i], "--quiet") && i + 1 < argc)
      quietMs = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--timeout") && i + 1 < argc)
      timeoutMs = std::atof(argv[++i]);
    else
      Die("start: unknown option");
  }
  if (i + 1 >= argc) Die("start: no command");
  // A slice of main's argv, so it ends with the null pointer execvp needs.
  char** command = argv + i + 1;

  Display* dpy = Open();
  XSetErrorHandler(TrapErrors);
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) Die("no DAMAGE extension");
  const Window root = DefaultRootWindow(dpy);
  // Selected before the existing windows are listed, so a window mapped between the two steps is
  // not lost. On the root this mask reports mapping, moving and unmapping of its direct children.
  XSelectInput(dpy, root, SubstructureNotifyMask);
  // Damage on the root reports drawing anywhere on the screen, the windows inside it included.
  XDamageCreate(dpy, root, XDamageReportRawRectangles);
  // Windows that were there before the start; their later map events must not count as the
  // program's first window.
  std::set<Window> before;
  {
    Window r = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(dpy, root, &r, &parent, &kids, &n);
    before.insert(kids, kids + n);
    if (kids != nullptr) XFree(kids);
  }
  // The server has to have processed the selections before the child runs, or an early window
  // could go unnoticed.
  XSync(dpy, False);

  // Taken ahead of fork, so the cost of fork and exec is part of every printed time.
  const double t0 = NowMs();
  const pid_t pid = fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    // Done here and again in the parent, so the group exists whichever process runs first. The
    // kill at the end addresses that group.
    setpgid(0, 0);
    const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    execvp(command[0], command);
    // Reached only if exec failed. _exit skips the exit handlers and stdio buffers copied from the
    // parent; 127 is the shell's code for a command not found.
    _exit(127);
  }
  setpgid(pid, pid);

  std::map<Window, Rect> mapped;  // top-level windows of the program, root coordinates
  // -1 stands for "not yet" and is printed as such.
  double mapAt = -1, drawnAt = -1, lastDamage = -1;
  const double deadline = t0 + timeoutMs;
  bool exited = false;
  for (;;) {
    const double now = NowMs();
    // The quiet period restarts with each drawing: mapped at 1000, last drawn at 1250 and 600
    // quiet give an end at 1850. Before the first map the value means nothing, which is why the
    // break also tests mapAt.
    const double quietEnd = std::max(mapAt, lastDamage) + quietMs;
    if (mapAt >= 0 && now >= quietEnd) break;
    if (now >= deadline) break;
    int status = 0;
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
    // With no window yet it wakes at least every 50 ms to look at the child; afterwards it can
    // sleep until the quiet period ends.
    WaitX(dpy, std::min(deadline, mapAt >= 0 ? quietEnd : now + 50));
    while (XPending(dpy) > 0) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      const double at = NowMs();
      if (ev.type == MapNotify && ev.xmap.event == root && !before.count(ev.xmap.window)) {
        XWindowAttributes wa{};
        // A window that is gone again by now is passed over and does not set the map time.
        if (!XGetWindowAttributes(dpy, ev.xmap.window, &wa)) continue;
        if (mapAt < 0) mapAt = at;
        // Width and height exclude the border, which lies on both sides: 240 with a border of 2
        // covers 244.
        mapped[ev.xmap.window] = {wa.x, wa.y, wa.width + 2 * wa.border_width,
                                  wa.height + 2 * wa.border_width};
      } else if (ev.type == ConfigureNotify && ev.xconfigure.event == root &&
                 mapped.count(ev.xconfigure.window)) {
        // Follows moves and resizes, so damage is compared with where the window is now.
        const XConfigureEvent& c = ev.xconfigure;
        mapped[c.window] = {c.x, c.y, c.width + 2 * c.border_width, c.height + 2 * c.border_width};
      } else if (ev.type == UnmapNotify && ev.xunmap.event == root) {
        // An unmapped window no longer attracts damage and is not printed, but mapAt keeps the
        // time of the first map.
        mapped.erase(ev.xunmap.window);
      } else if (ev.type == damageEvent + XDamageNotify) {
        const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(ev);
        // Damage is reported for the whole screen; what misses the program's windows must not
        // prolong the wait. One hit is enough.
        for (const auto& [w, r] : mapped) {
          if (r.Meets(d.area.x, d.area.y, d.area.width, d.area.height)) {
            // Overwritten by each hit, so drawn_ms ends up as the last drawing before the screen
            // went quiet, not the first.
            lastDamage = drawnAt = at;
            break;
          }
        }
      }
    }
  }

  std::printf("pid %d\n", static_cast<int>(pid));
  std::printf("t0 %.3f\n", t0);  // CLOCK_MONOTONIC in ms, to line up other clocks
  std::printf("map_ms %.3f\n", mapAt < 0 ? -1.0 : mapAt - t0);
  std::printf("drawn_ms %.3f\n", drawnAt < 0 ? -1.0 : drawnAt - t0);
  for (const auto& [frame, r] : mapped) {
    // With a reparenting window manager the root's child is the frame. A window without WM_STATE,
    // such as an override-redirect one, is reported as it is.
    const Window client = ClientOf(dpy, frame);
    const Window w = client != 0 ? client : frame;
    int x = 0, y = 0;
    Window child = 0;
    // The client's own position is relative to its frame, so its origin is translated to the root.
    XTranslateCoordinates(dpy, w, root, 0, 0, &x, &y, &child);
    Window gr = 0;
    int gx = 0, gy = 0;
    unsigned gw = 0, gh = 0, gb = 0, gd = 0;
    XGetGeometry(dpy, w, &gr, &gx, &gy, &gw, &gh, &gb, &gd);
    std::printf("window 0x%lx %d %d %u %u %s\n", w, x, y, gw, gh, NameOf(dpy, w).c_str());
  }
  // The facts reach the reader before the shutdown below, which can take seconds.
  std::fflush(stdout);
  XCloseDisplay(dpy);
  // The program is left running. As on the other paths, 0 means a window was mapped and 1 that
  // none was.
  if (keep) return mapAt >= 0 ? 0 : 1;

  // The negative pid reaches the whole process group, helpers included. It gets 300 checks of 10
  // ms, about 3 s, before SIGKILL.
  kill(-pid, SIGTERM);
  for (int k = 0; k < 300; ++k) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return mapAt >= 0 ? 0 : 1;
    usleep(10000);
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return mapAt >= 0 ? 0 : 1;
}

// ------------------------------------------------------------------------------------ press

struct RawEvent {
  // The time this process read the event, not the server's time stamp.
  double at;
  int type;  // XI_RawButtonPress, ...
  // The button number for button events, the keycode for key events.
  int detail;
};

int Press(int argc, char** argv) {
  if (argc < 2) Die("press: X Y expected");
  const int x = std::atoi(argv[0]), y = std::atoi(argv[1]);
  int count = 1;
  double holdMs = 60, periodMs = 600, settleMs = 400, leadMs = 150;
  bool dump = false;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--count") && i + 1 < argc)
      count = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--hold") && i + 1 < argc)
      holdMs = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--period") && i + 1 < argc)
      periodMs = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--settle") && i + 1 < argc)
      settleMs = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--lead") && i + 1 < argc)
      leadMs = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--dump"))
      dump = true;  // every raw event, clock in ms
    else
      Die("press: unknown option");
  }

  Display* dpy = Open();
  XSetErrorHandler(TrapErrors);
  // Asks for XInput 2.2; from 2.1 on, raw events arrive even while another client holds a grab.
  // The call overwrites both numbers with what the server supports.
  int opcode = 0, ev0 = 0, err0 = 0, major = 2, minor = 2;
  if (!XQueryExtension(dpy, "XInputExtension", &opcode, &ev0, &err0) ||
      XIQueryVersion(dpy, &major, &minor) != Success)
    Die("no XInput2");
  int xt0 = 0, xt1 = 0, xt2 = 0, xt3 = 0;
  if (!XTestQueryExtension(dpy, &xt0, &xt1, &xt2, &xt3)) Die("no XTest");
  const Window root = DefaultRootWindow(dpy);
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawButtonPress);
  XISetMask(bits, XI_RawButtonRelease);
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  // Master devices alone: selecting the slaves as well would report one key or click twice.
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(dpy, root, &mask, 1);

  // The focus at the start is the target; every real focus change away from it is counted.
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy, &focus, &revert);
  // None and PointerRoot are 0 and 1, not windows, so there is nothing to select on.
  if (focus > PointerRoot) XSelectInput(dpy, focus, FocusChangeMask);
  XSync(dpy, False);

  std::vector<RawEvent> raw;
  int focusOuts = 0;
  // Empties the queue at least once, even with a deadline already past, and returns when WaitX
  // reports the time is up.
  auto drain = [&](double until) {
    do {
      while (XPending(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        const double at = NowMs();
        // Grabs and ungrabs produce focus events with other modes, and moves to a child window or
        // pointer-only notices are no loss either; those are left out of the count.
        if (ev.type == FocusOut && ev.xfocus.window == focus &&
            (ev.xfocus.mode == NotifyNormal || ev.xfocus.mode == NotifyWhileGrabbed) &&
            ev.xfocus.detail != NotifyInferior && ev.xfocus.detail != NotifyPointer)
          ++focusOuts;
        if (ev.type != GenericEvent || ev.xcookie.extension != opcode) continue;
        // The cookie's payload is fetched separately and must be freed; type and detail are copied
        // out before that.
        if (XGetEventData(dpy, &ev.xcookie)) {
          const auto* r = static_cast<const XIRawEvent*>(ev.xcookie.data);
          raw.push_back({at, ev.xcookie.evtype, r->detail});
          XFreeEventData(dpy, &ev.xcookie);
        }
      }
    } while (WaitX(dpy, until));
  };

  XTestFakeMotionEvent(dpy, -1, x, y, 0);
  XFlush(dpy);
  drain(NowMs() + leadMs);  // time for a keyboard to notice the pointer, or wake up
  const double start = NowMs();
  for (int c = 0; c < count; ++c) {
    // Due times are counted from the common start, so a late click does not shift the later ones.
    const double at = start + c * periodMs;
    drain(at);
    XTestFakeButtonEvent(dpy, 1, True, 0);
    XFlush(dpy);
    drain(at + holdMs);
    XTestFakeButtonEvent(dpy, 1, False, 0);
    XFlush(dpy);
  }
  drain(NowMs() + settleMs);

  Window focusAfter = 0;
  XGetInputFocus(dpy, &focusAfter, &revert);

  // One line per click: the press, the release, and the key presses that followed it.
  std::vector<double> presses, releases;
  // Press times come from the server's own raw events, not from when the request was sent, so
  // clicks and keys travel the same path before being stamped.
  for (const RawEvent& e : raw) {
    if (e.type == XI_RawButtonPress && e.detail == 1) presses.push_back(e.at);
    if (e.type == XI_RawButtonRelease && e.detail == 1) releases.push_back(e.at);
  }
  std::printf("clicks %zu %zu\n", presses.size(), releases.size());
  for (std::size_t c = 0; c < presses.size(); ++c) {
    const double from = presses[c];
    // Keys from this press up to the next belong to this click. With presses at 1000 and 1600, a
    // key at 1599 shows as 599.000 under the first; the last click has no upper bound.
    const double to = c + 1 < presses.size() ? presses[c + 1] : 1e300;
    // If fewer releases than presses were seen, -1 is printed in place of the time.
    const double release = c < releases.size() ? releases[c] : -1;
    std::printf("click %zu release %.3f keys", c, release < 0 ? -1.0 : release - from);
    for (const RawEvent& e : raw) {
      if (e.type != XI_RawKeyPress || e.at < from || e.at >= to) continue;
      // First group, first level, so H typed with Shift is named "h". A keycode without a symbol
      // prints "?".
      const KeySym ks = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(e.detail), 0, 0);
      const char* name = XKeysymToString(ks);
      std::printf(" %.3f:%s", e.at - from, name != nullptr ? name : "?");
    }
    std::printf("\n");
    // And the key releases, timed from the same press.
    std::printf("ups %zu", c);
    for (const RawEvent& e : raw) {
      if (e.type != XI_RawKeyRelease || e.at < from || e.at >= to) continue;
      const KeySym ks = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(e.detail), 0, 0);
      const char* name = XKeysymToString(ks);
      std::printf(" %.3f:%s", e.at - from, name != nullptr ? name : "?");
    }
    std::printf("\n");
  }
  // Focus window before, focus window after, and the number of real losses; equal ids with a count
  // above 0 mean the focus left and came back.
  std::printf("focus 0x%lx 0x%lx %d\n", focus, focusAfter, focusOuts);
  if (dump)
    for (const RawEvent& e : raw) std::printf("raw %.3f %d %d\n", e.at, e.type, e.detail);
  XCloseDisplay(dpy);
  return 0;
}

// ---------------------------------------------------------------------------------- windows

// Every top-level program window: id, root position, size, whether mapped, name.
int Windows() {
  Display* dpy = Open();
  XSetErrorHandler(TrapErrors);
  const Window root = DefaultRootWindow(dpy);
  Window r = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  // The server lists children from the bottom of the stack to the top, and the lines come out in
  // that order.
  XQueryTree(dpy, root, &r, &parent, &kids, &n);
  for (unsigned i = 0; i < n; ++i) {
    const Window w = ClientOf(dpy, kids[i]);
    // Windows without WM_STATE in reach, such as unmanaged popups, are not listed.
    if (w == 0) continue;
    XWindowAttributes wa{};
    if (!XGetWindowAttributes(dpy, w, &wa)) continue;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, w, root, 0, 0, &x, &y, &child);
    std::printf("0x%lx %d %d %d %d %d %s\n", w, x, y, wa.width, wa.height,
                wa.map_state == IsViewable ? 1 : 0, NameOf(dpy, w).c_str());
  }
  if (kids != nullptr) XFree(kids);
  XCloseDisplay(dpy);
  return 0;
}

// ------------------------------------------------------------------------------------- echo

// The floor every keyboard stands on: a bare Xlib window that never takes the focus, types
// "h" on each button press and wakes every 250 ms for nothing, as a ticking keyboard would.
// Unmanaged (override-redirect), the window manager never sees its clicks first.
int Echo(bool unmanaged) {
  Display* dpy = Open();
  const Window root = DefaultRootWindow(dpy);
  XSetWindowAttributes a{};
  a.background_pixel = 0x3060c0;
  a.event_mask = ButtonPressMask | ExposureMask;
  a.override_redirect = unmanaged ? True : False;
  const Window w =
      XCreateWindow(dpy, root, 100, 100, 240, 120, 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWBackPixel | CWEventMask | CWOverrideRedirect, &a);
  // Tells the window manager not to give this window the keyboard focus, so the typed key goes to
  // whoever has it.
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = False;
  XSetWMHints(dpy, w, &hints);
  XStoreName(dpy, w, "floor");
  XMapWindow(dpy, w);
  XFlush(dpy);
  // Looked up once, before the loop, so a press costs no keymap work.
  const KeyCode h = XKeysymToKeycode(dpy, XK_h);
  for (;;) {
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    // Sleeps only with an empty queue, since events Xlib has already read would not wake poll.
    if (XPending(dpy) == 0) poll(&fd, 1, 250);
    while (XPending(dpy) > 0) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == ButtonPress && ev.xbutton.button == 1) {
        // Press and release leave in one flush, with no delay between them. The loop has no exit,
        // so the driver has to kill the process.
        XTestFakeKeyEvent(dpy, h, True, 0);
        XTestFakeKeyEvent(dpy, h, False, 0);
        XFlush(dpy);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Each subcommand gets the arguments after its own name, so its index 0 is the first option or
  // coordinate.
  if (argc >= 2 && !std::strcmp(argv[1], "start")) return Start(argc - 2, argv + 2);
  if (argc >= 2 && !std::strcmp(argv[1], "press")) return Press(argc - 2, argv + 2);
  if (argc >= 2 && !std::strcmp(argv[1], "windows")) return Windows();
  if (argc >= 2 && !std::strcmp(argv[1], "echo"))
    return Echo(argc >= 3 && !std::strcmp(argv[2], "--unmanaged"));
  std::fprintf(stderr,
               "usage: xbench start [--keep] [--log FILE] [--quiet MS] [--timeout MS] -- CMD...\n"
               "       xbench press X Y [--count N] [--hold MS] [--period MS] [--settle MS]"
               " [--lead MS]\n"
               "       xbench windows\n"
               "       xbench echo [--unmanaged]\n");
  return 2;
}
