// The X11 backend's connection, event wait, clocks and desktop facts.
#include "backends/x11/x11_backend.h"

#include "backends/unix/key_fonts.h"
#include "backends/unix/process.h"
#include "backends/unix/side_channels.h"
#include "backends/unix/signals.h"
#include "backends/x11/x11_connect.h"
#include "backends/x11/x11_tray.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::x11 {

// Connects to the X server and runs the backend's event pump, and answers questions about the
// desktop. The creator hands out one object twice, as the owning backend and as a plain pointer to
// its key-output side, which must not outlive the owner. WaitForEvent sleeps until something may
// have happened; PollEvent then gathers X events, signals and side channels into one queue and
// returns them one at a time. Desktop facts are cached behind valid flags. A lost connection only
// sets lost_, which the other methods test before they use the server, and it reaches the program
// as a Quit event.
X11Windows TryCreateX11Backend(const std::string& appName, std::string* whyNot) {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    const char* name = std::getenv("DISPLAY");
    *whyNot = std::string("cannot open the X display \"") + (name != nullptr ? name : "") + "\"";
    return {};
  }
  auto backend = std::make_unique<X11Backend>(dpy, appName);
  // Taken before the move below, which leaves backend empty.
  XTestPort* xtest = backend.get();
  return {std::move(backend), xtest};
}

}  // namespace platform::x11

namespace platform::x11 {

namespace {

// Returning lets Xlib go on to the exit handler set for the display; this one only replaces the
// default handler's message and exit.
int QuietIoError(Display*) { return 0; }

// NOTE: with an exit handler that returns, Xlib marks the display dead and its calls return
// at once instead of ending the process (libX11 1.7 and later).
void OnDisplayLost(Display*, void* self) { static_cast<X11Backend*>(self)->DisplayLost(); }

// Reads one window id from a property. The result is 0 when the property is absent, has another
// type or holds nothing, so callers need no separate error path.
Window WindowProperty(Display* dpy, Window w, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window result = 0;
  if (XGetWindowProperty(dpy, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    // Xlib hands over 32-bit items as C longs, also where a long has 64 bits, so the data can be
    // read as a Window directly.
    if (format == 32 && count == 1) result = *reinterpret_cast<const Window*>(data);
    XFree(data);
  }
  return result;
}

}  // namespace

// Reads at most 1024 items; a longer property is cut there without notice. A property of another
// type or item size gives an empty list, the same as a missing one.
std::vector<long> ListProperty(Display* dpy, Window w, Atom property, Atom want) {
  std::vector<long> values;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, w, property, 0, 1024, False, want, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    if (format == 32) {
      const long* p = reinterpret_cast<const long*>(data);
      values.assign(p, p + count);
    }
    XFree(data);
  }
  return values;
}

// Asks for zero items, since only the type matters: the server reports type 0 for a property that
// does not exist. A failed call leaves type at its initial 0 and so also answers no.
bool HasWmState(Display* dpy, Window w, Atom wmState) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(dpy, w, wmState, 0, 0, False, AnyPropertyType, &type, &format, &count, &after,
                     &data);
  if (data != nullptr) XFree(data);
  return type != 0;
}

namespace {

// The client window inside a window manager's frame: the first window below with WM_STATE.
Window ClientOf(Display* dpy, Window w, Atom wmState, int depth = 0) {
  if (HasWmState(dpy, w, wmState)) return w;
  // The window itself was tested above, so the search reaches five levels below the starting
  // window and goes no deeper.
  if (depth > 4) return 0;
  Window rootRet = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (XQueryTree(dpy, w, &rootRet, &parent, &children, &n) == 0) return 0;
  Window found = 0;
  // XQueryTree lists children from bottom to top; counting down tries the topmost first and stops
  // at the first match.
  for (unsigned i = n; i-- > 0 && found == 0;)
    found = ClientOf(dpy, children[i], wmState, depth + 1);
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

X11Backend::X11Backend(Display* dpy, std::string appName)
    : dpy_(dpy), appName_(std::move(appName)) {
  // The handlers come before the first requests, so errors and a connection lost during the setup
  // already go through them.
  InstallQuietErrorHandler();
  XSetIOErrorHandler(QuietIoError);
  XSetIOErrorExitHandler(dpy_, OnDisplayLost, this);
  screen_ = DefaultScreen(dpy_);
  root_ = RootWindow(dpy_, screen_);
  visual_ = DefaultVisual(dpy_, screen_);
  colormap_ = DefaultColormap(dpy_, screen_);

  const char* names[] = {"WM_PROTOCOLS",
                         "WM_DELETE_WINDOW",
                         "WM_STATE",
                         "UTF8_STRING",
                         "_NET_WM_NAME",
                         "_NET_WM_PID",
                         "_NET_WM_STATE",
                         "_NET_WM_STATE_ABOVE",
                         "_NET_WM_STATE_SKIP_TASKBAR",
                         "_NET_WM_STATE_SKIP_PAGER",
                         "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_UTILITY",
                         "_NET_WM_WINDOW_TYPE_DIALOG",
                         "_NET_WM_WINDOW_OPACITY",
                         "_NET_ACTIVE_WINDOW",
                         "_NET_WORKAREA",
                         "_NET_CURRENT_DESKTOP",
                         "_MOTIF_WM_HINTS",
                         "_NET_SUPPORTED",
                         "_NET_WM_WINDOW_TYPE_DOCK",
                         nullptr};
  // For screen 0 this gives _NET_WM_CM_S0. The string must stay alive until XInternAtoms has run,
  // because names holds only its pointer.
  const std::string cm = "_NET_WM_CM_S" + std::to_string(screen_);
  names[std::size(names) - 1] = cm.c_str();
  Atom a[std::size(names)];
  // One call interns the whole list instead of a round trip per name; False creates the atoms the
  // server does not know yet.
  XInternAtoms(dpy_, const_cast<char**>(names), static_cast<int>(std::size(names)), False, a);
  // Matched by position alone: the order of names must be that of the members of Atoms. A new atom
  // goes in before the nullptr slot, and the indexes here and for cmSelection_ move with it.
  atoms_ = {a[0],  a[1],  a[2],  a[3],  a[4],  a[5],  a[6],  a[7],  a[8], a[9],
            a[10], a[11], a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19]};
  cmSelection_ = a[20];

  XGCValues gv{};
  // Otherwise each copy made with this context could queue GraphicsExpose or NoExpose events.
  gv.graphics_exposures = False;
  copyGc_ = XCreateGC(dpy_, root_, GCGraphicsExposures, &gv);

  // The active window is read once, then followed through the root's change notices.
  XSelectInput(dpy_, root_, kRootEvents);
  CheckExtensions();
  WatchCompositor();
  ReadDpi();
  int renderEvents = 0, renderErrors = 0;
  if (XRenderQueryExtension(dpy_, &renderEvents, &renderErrors)) {
    bufferFormat_ = XRenderFindVisualFormat(dpy_, visual_);
    glyphFormat_ = XRenderFindStandardFormat(dpy_, PictStandardA8);
    // Text needs both formats, so bufferFormat_ alone tells the rest of the code whether RENDER
    // can be used.
    if (glyphFormat_ == nullptr) bufferFormat_ = nullptr;
  }
  unix_shared::UseKeyFontConfig();
  unix_shared::InstallSignalPipe();
  keymap_.Read(dpy_);
}

X11Backend::~X11Backend() {
  // The tray holds a reference to this backend, so it goes while the connection and the members
  // are still whole.
  tray_.reset();
  // NOTE: on a display marked dead Xlib sends nothing and only frees its own memory.
  for (auto& [id, w] : windows_) {
    FreeBuffer(*w);
    if (!lost_) XDestroyWindow(dpy_, id);
  }
  windows_.clear();
  FreeDrawing();
  if (instanceOwner_ != 0 && !lost_) XDestroyWindow(dpy_, instanceOwner_);
  XFreeGC(dpy_, copyGc_);
  // Events still queued keep the data libXi gave them; closing the display does not free it.
  if (!lost_) {
    XSync(dpy_, False);
    // The XSync above brought in what the server had already sent. The limit keeps a steady stream
    // of events from holding up the exit.
    for (int n = 0; n < 10000 && XPending(dpy_) > 0; ++n) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      if (ev.type == GenericEvent && XGetEventData(dpy_, &ev.xcookie))
        XFreeEventData(dpy_, &ev.xcookie);
    }
  }
  XCloseDisplay(dpy_);
  FcFini();             // fontconfig's configuration, which nothing else holds
}

// What the windows need; the keys' extensions are asked for when the program first waits
// (FinishStart).
void X11Backend::CheckExtensions() {
  haveXFixes_ = XFixesAvailable(dpy_);
  haveXRandR_ = XRandRAvailable(dpy_, root_, &randrEvents_);
  xkbEvents_ = XkbEventBase(dpy_);
}

// Absent extensions are reported, not fatal. The ones found by CheckExtensions are listed here
// too, so the user gets a single line with the parts joined by commas.
void X11Backend::CheckKeyExtensions() {
  haveXTest_ = XTestAvailable(dpy_);
  xiOpcode_ = XInput2Opcode(dpy_, root_);
  std::string missing;
  auto note = [&](bool have, const char* what) {
    if (!have) missing += std::string(missing.empty() ? "" : ", ") + what;
  };
  note(haveXTest_, "XTest (no keys can be typed)");
  note(haveXFixes_, "XFixes (ghost mode cannot let clicks through)");
  note(haveXRandR_, "XRandR (the whole screen is taken as the primary monitor)");
  note(xiOpcode_ >= 0, "XInput2 (a Shift press between two ticks may be missed)");
  note(xkbEvents_ >= 0, "XKB (a layout switch is not followed)");
  note(bufferFormat_ != nullptr, "RENDER (no text or colours are drawn)");
  if (!missing.empty())
    std::fprintf(stderr, "%s: the X server lacks %s\n", appName_.c_str(), missing.c_str());
}

// The string belongs to Xlib and must not be freed. It dates from the opening of the connection,
// so a later change of Xft.dpi is not seen here.
void X11Backend::ReadDpi() {
  dpi_ = 96;
  const char* resources = XResourceManagerString(dpy_);
  if (resources == nullptr) return;
  // Read by hand: a string stream would bring all of the C++ locale machinery into the
  // program.
  for (const char* line = resources; *line != '\0';) {
    if (std::strncmp(line, "Xft.dpi:", 8) == 0) {
      const double v = std::atof(line + 8);
      // Text that is no number reads as 0 and falls outside the range, which keeps 96. With
      // several valid lines the last one wins.
      if (v >= 24 && v <= 1200) dpi_ = v;
    }
    const char* end = std::strchr(line, '\n');
    if (end == nullptr) break;
    line = end + 1;
  }
}

// Called from inside whatever Xlib call met the failure, so it only sets the flag; NoticeLoss does
// the rest from the event loop.
void X11Backend::DisplayLost() { lost_ = true; }

// Acts once per connection, however often the loop calls it: it reports the keys still held and
// queues the Quit.
void X11Backend::NoticeLoss() {
  if (!lost_ || lossNoticed_) return;
  lossNoticed_ = true;
  // The keys this program pressed and can no longer release.
  const std::string held = sender_ != nullptr ? sender_->HeldKeys() : std::string();
  unix_shared::SayDisplayGone(appName_, "X display", held);
  queue_.push_back(BackendEvent{EventType::Quit, 0, 0, 0, 1, Now()});
}

void X11Backend::Drain() {
  while (!lost_ && XPending(dpy_) > 0) {
    XEvent ev;
    XNextEvent(dpy_, &ev);
    // The connection can fail inside XNextEvent, and ev then holds no event to translate.
    if (lost_) break;
    Translate(ev);
  }
}

// Returns without sleeping when there is something to collect. A negative timeout means no
// deadline of its own.
void X11Backend::WaitForEvent(double timeoutSeconds) {
  ApplyPending();
  if (!queue_.empty()) return;
  FinishStart();
  // Events Xlib has already read from the socket would not wake the poll below, so they are looked
  // for first.
  if (!lost_ && XPending(dpy_) > 0) return;  // XPending flushes our requests too
  if (lost_) {
    NoticeLoss();
    return;
  }
  double wait = timeoutSeconds;
  // The nearest deadline wins, and a negative one means none. With a timeout of -1, a sender due
  // in 0.02 s and a map check due in 0.5 s, wait becomes 0.02 and stays there.
  for (const double at : {sender_ != nullptr ? sender_->WakeAt() : -1.0, NextMapCheck()}) {
    if (at < 0) continue;
    const double left = std::max(0.0, at - Now());
    wait = wait < 0 ? left : std::min(wait, left);
  }
  pollfd fds[2 + unix_shared::kMostSideChannels] = {{ConnectionNumber(dpy_), POLLIN, 0},
                                                   {unix_shared::SignalFd(), POLLIN, 0}};
  int timeoutMs = WaitMilliseconds(wait);
  // The side channels' descriptors follow the two fixed ones, which is why the array has room for
  // 2 + kMostSideChannels.
  const int sides = unix_shared::AddSideChannelFds(fds + 2, &timeoutMs);
  unix_shared::PollFor(fds, static_cast<nfds_t>(2 + sides), wait, timeoutMs);
}

// The sources are read only when the queue is empty, so events already gathered go out in order
// first. False means that a full round found nothing.
bool X11Backend::PollEvent(BackendEvent& out) {
  ApplyPending();
  if (queue_.empty()) {
    if (unix_shared::TakeSignal()) queue_.push_back(BackendEvent{EventType::Quit, 0, 0, 0, 1, Now()});
    Drain();
    unix_shared::ServeSideChannels(queue_, Now());
    if (tray_ && !lost_) tray_->Follow(unix_shared::TrayIconHosted());
    // Comes after the reading, so a loss met there yields its Quit in this same call. The steps
    // below test lost_ afresh, since the ones before them may have met the failure.
    NoticeLoss();
    if (!lost_ && sender_ != nullptr) sender_->Tick();
    if (!lost_) CheckMaps();
    if (!lost_) FollowFullScreen();
    if (!lost_ && catchersStale_) {
      // Cleared before the work, so a mark set during the restacking is kept for the next round.
      catchersStale_ = false;
      RestackCatchers();
    }
  }
  if (queue_.empty()) return false;
  out = queue_.front();
  queue_.pop_front();
  return true;
}

// True means the icon is set up, even when no tray is there to show it yet. A second call changes
// nothing.
bool X11Backend::ShowTrayIcon(const std::string& appName) {
  if (lost_) return false;
  if (tray_) return true;
  // One icon: the watcher's while there is one, this window system's tray while there is not.
  const bool bus = unix_shared::OpenTrayIcon(appName, false);
  tray_ = std::make_unique<XEmbedTray>(*this, unix_shared::TrayIconHosted());
  if (!unix_shared::TrayIconHosted() && !tray_->HasTray())
    std::fprintf(stderr, "%s: no tray on this desktop yet (%s, and nothing owns "
                 "_NET_SYSTEM_TRAY_S%d); the icon shows when one starts\n", appName.c_str(),
                 bus ? "nothing owns org.kde.StatusNotifierWatcher" : "no session bus", screen_);
  return true;
}

bool X11Backend::WindowManagerKeepsActive() {
  if (!supportedValid_) {
    const std::vector<long> supported = ListProperty(dpy_, root_, atoms_.netSupported, XA_ATOM);
    activeKnown_ = std::find(supported.begin(), supported.end(),
                             static_cast<long>(atoms_.netActiveWindow)) != supported.end();
    supportedValid_ = true;
  }
  return activeKnown_;
}

NativeWindow X11Backend::ForegroundWindow() {
  if (lost_) return 0;
  // Translating the pending events may clear activeValid_, so this has to come before the test.
  Drain();  // a change notice already received makes the last read stale
  if (!activeValid_) {
    active_ = WindowProperty(dpy_, root_, atoms_.netActiveWindow);
    activeValid_ = true;
  }
  if (active_ != 0) return active_;
  // A window manager that keeps the property says "none" with 0 or by leaving it out; the
  // focus would then only lead to its own windows, at five round trips a tick.
  if (WindowManagerKeepsActive()) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy_, &focus, &revert);
  // Neither value is a window whose parents could be walked.
  if (focus == None || focus == PointerRoot) return 0;
  // The windows belong to other programs and can vanish between two calls; the errors are trapped
  // and checked once at the end.
  ErrorGuard guard(dpy_);
  // Up to the top level, then down to the client the window manager framed.
  Window w = focus;
  for (int i = 0; i < 64; ++i) {
    Window rootRet = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(dpy_, w, &rootRet, &parent, &children, &n) == 0) return 0;
    if (children != nullptr) XFree(children);
    // w is now a child of the root: the window manager's frame, or the program's own window when
    // nothing framed it. In the second case the search below may find no WM_STATE, and w itself is
    // the answer.
    if (parent == rootRet || parent == 0) break;
    w = parent;
  }
  const Window client = ClientOf(dpy_, w, atoms_.wmState);
  if (guard.Failed()) return 0;
  return client != 0 ? client : w;
}

// True means the request was sent, not that the window manager granted it.
bool X11Backend::SetForeground(NativeWindow w) {
  // Our windows never take the focus.
  if (lost_ || w == 0 || FindX(static_cast<Window>(w)) != nullptr) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = static_cast<Window>(w);
  ev.xclient.message_type = atoms_.netActiveWindow;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = 2;  // a pager's request: window managers do not refuse it
  ev.xclient.data.l[1] = CurrentTime;
  // Sent to the root with these two masks, the message reaches the window manager, which listens
  // there for such requests.
  XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  XFlush(dpy_);
  return true;
}

bool X11Backend::SetActive(NativeWindow w) {
  // Activation goes with the foreground request on X11.
  return !lost_ && w != 0 && FindX(static_cast<Window>(w)) == nullptr;
}

bool X11Backend::WorkArea(PixelRect& out) {
  if (lost_) return false;
  // Each pad's load asks; working it out takes six round trips to the server.
  if (workAreaValid_) {
    out = workArea_;
    return true;
  }
  PixelRect monitor{0, 0, DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
  // A chosen monitor that is not found falls back to the primary one; without XRandR the rectangle
  // stays the whole screen.
  if (haveXRandR_ && (monitor_.empty() || !NamedMonitor(dpy_, root_, monitor_, monitor)))
    PrimaryMonitor(dpy_, root_, monitor);
  out = monitor;
  const std::vector<long> desktop = ListProperty(dpy_, root_, atoms_.netCurrentDesktop);
  const std::vector<long> areas = ListProperty(dpy_, root_, atoms_.netWorkarea);
  const std::size_t d = desktop.empty() ? 0 : static_cast<std::size_t>(desktop[0]);
  // The property holds four numbers per desktop: desktop 2 uses items 8 to 11 and so needs at
  // least 12. A shorter list leaves the whole monitor as the answer.
  if (areas.size() >= 4 * (d + 1)) {
    const long* a = &areas[4 * d];
    // Cuts the desktop's area down to the monitor. A monitor from x 1920 to 3840 and 0 to 1080
    // high, with an area at 0,30 of 3840 by 1050, gives 1920,30 to 3840,1080.
    PixelRect r{std::max<int>(monitor.left, a[0]), std::max<int>(monitor.top, a[1]),
                std::min<int>(monitor.right, a[0] + a[2]),
                std::min<int>(monitor.bottom, a[1] + a[3])};
    // An area that misses this monitor would leave an empty rectangle; the whole monitor is kept
    // instead.
    if (r.right > r.left && r.bottom > r.top) out = r;
  }
  workArea_ = out;
  workAreaValid_ = true;
  return true;
}

// The name is kept even when the result is false, so WorkArea can use the monitor once it appears.
// An empty name goes back to the primary monitor.
bool X11Backend::ChooseMonitor(const std::string& nameOrNumber) {
  monitor_ = nameOrNumber;
  workAreaValid_ = false;
  // The root's own changes are asked for only once a monitor is chosen, and at most one time; the
  // bit stays set afterwards.
  if (!monitor_.empty() && !lost_ && (rootEvents_ & StructureNotifyMask) == 0) {
    rootEvents_ |= StructureNotifyMask;
    SelectRootEvents();
  }
  PixelRect found;
  return monitor_.empty() || (!lost_ && haveXRandR_ && NamedMonitor(dpy_, root_, monitor_, found));
}

// The fixed size keeps callers' arithmetic away from zero after the connection is lost.
PixelSize X11Backend::ScreenSize() {
  if (lost_) return {1024, 768};
  return {DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
}

double X11Backend::PixelsPerInchX() { return dpi_; }
double X11Backend::PixelsPerInchY() { return dpi_; }

}  // namespace platform::x11
