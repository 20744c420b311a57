// Native windows: one X window per form, managed by the window manager but undecorated;
// a framed form's X window is its outer rectangle and we draw its frame and caption bar.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "backends/unix/canvas.h"
#include "backends/unix/geometry.h"
#include "backends/x11/x11_backend.h"

namespace platform::x11 {

namespace {

using unix_shared::kFrameFace;

struct MotifHints {
  unsigned long flags, functions, decorations;
  long inputMode;
  unsigned long status;
};

// A lost map request is asked again after half a second, then after 1, 2 and 4 more.
constexpr double kMapCheckSeconds = 0.5;
constexpr int kMapTries = 4;

}  // namespace

XWin* X11Backend::Find(NativeWindow w) { return FindX(static_cast<Window>(w)); }

XWin* X11Backend::FindX(Window id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.get();
}

NativeWindow X11Backend::CreateNativeWindow(const WindowSpec& spec) {
  if (lost_) return 0;
  auto w = std::make_unique<XWin>();
  w->spec = spec;
  w->outer = spec.outer;
  w->clientWidth = spec.clientWidth;
  w->clientHeight = spec.clientHeight;
  w->skipTaskbar = true;  // no pad ever belongs in a task bar or pager

  XSetWindowAttributes a{};
  a.background_pixel = PixelOf(kFrameFace);
  a.bit_gravity = NorthWestGravity;
  a.event_mask =
      ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask |
      StructureNotifyMask;
  a.colormap = colormap_;
  w->id = XCreateWindow(dpy_, root_, spec.outer.left, spec.outer.top,
                        static_cast<unsigned>(std::max(1, spec.outer.Width())),
                        static_cast<unsigned>(std::max(1, spec.outer.Height())), 0, CopyFromParent,
                        InputOutput, CopyFromParent,
                        CWBackPixel | CWBitGravity | CWEventMask | CWColormap, &a);

  SetNames(*w);
  // NOTE: input False and no WM_TAKE_FOCUS is ICCCM's "No Input" model: the window manager
  // never gives these windows the focus (ICCCM 4.1.7).
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = False;
  hints.initial_state = NormalState;
  XSetWMHints(dpy_, w->id, &hints);
  Atom protocols[] = {atoms_.wmDeleteWindow};
  XSetWMProtocols(dpy_, w->id, protocols, 1);
  SetSizeHints(*w);
  MotifHints motif{2, 0, 0, 0, 0};  // decorations: none
  XChangeProperty(dpy_, w->id, atoms_.motifWmHints, atoms_.motifWmHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&motif), 5);
  // NOTE: window managers leave a dock on the screen when they show the desktop, never
  // focus it and keep it out of task bars and pagers; the pads draw their own frame and
  // close box, so they lose nothing a tool window would have. A window manager without
  // docks takes the second type.
  Atom types[] = {atoms_.netWmWindowTypeDock, atoms_.netWmWindowTypeUtility};
  XChangeProperty(dpy_, w->id, atoms_.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(types), 2);

  if (fullScreenOwner_ != 0) MarkTransient(*w);
  w->bufferStale = true;  // made when first shown or painted (EnsureBuffer)
  const Window id = w->id;
  windows_[id] = std::move(w);
  XFlush(dpy_);
  return id;
}

void X11Backend::SetNames(XWin& w) {
  const std::string& caption = w.spec.caption;
  XChangeProperty(dpy_, w.id, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(caption.data()),
                  static_cast<int>(caption.size()));
  XChangeProperty(dpy_, w.id, atoms_.netWmName, atoms_.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(caption.data()),
                  static_cast<int>(caption.size()));
  std::string name = w.spec.formName, cls = w.spec.appName;
  XClassHint hint{name.data(), cls.data()};
  XSetClassHint(dpy_, w.id, &hint);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    XChangeProperty(dpy_, w.id, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<unsigned char*>(host), static_cast<int>(std::strlen(host)));
  }
  long pid = getpid();
  XChangeProperty(dpy_, w.id, atoms_.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
}

void X11Backend::SetSizeHints(XWin& w) {
  XSizeHints* h = XAllocSizeHints();
  // NOTE: StaticGravity asks the window manager to keep our window itself, not its frame,
  // at the position we give (ICCCM 4.1.2.3), and USPosition to honour it as given.
  h->flags = USPosition | PPosition | USSize | PSize | PMinSize | PMaxSize | PWinGravity;
  h->x = w.outer.left;
  h->y = w.outer.top;
  h->width = h->min_width = h->max_width = std::max(1, w.outer.Width());
  h->height = h->min_height = h->max_height = std::max(1, w.outer.Height());
  h->win_gravity = StaticGravity;
  XSetWMNormalHints(dpy_, w.id, h);
  XFree(h);
}

void X11Backend::DestroyNativeWindow(NativeWindow nw) {
  XWin* w = Find(nw);
  if (w == nullptr) return;
  if (painting_ == w) painting_ = nullptr;
  FreeBuffer(*w);  // client memory too, so also when the display is gone
  FreeCatcher(*w);
  if (!lost_) {
    XDestroyWindow(dpy_, w->id);
    XFlush(dpy_);
  }
  std::erase_if(queue_, [&](const BackendEvent& e) { return e.window == nw; });
  pending_.Forget(nw);  // the server may give its id to a later window
  windows_.erase(w->id);
}

void X11Backend::SetGeometry(NativeWindow nw, const PixelRect& outer, int clientWidth,
                             int clientHeight) {
  XWin* w = Find(nw);
  if (w == nullptr || lost_) return;
  const unix_shared::GeometryChange change =
      unix_shared::StoreGeometry(*w, outer, clientWidth, clientHeight);
  if (!change.Any()) return;
  if (change.moved || change.resized) {
    SetSizeHints(*w);  // first: the window manager keeps a window within its size hints
    XMoveResizeWindow(dpy_, w->id, outer.left, outer.top,
                      static_cast<unsigned>(std::max(1, outer.Width())),
                      static_cast<unsigned>(std::max(1, outer.Height())));
    MoveCatcher(*w);
  }
  if (change.resized) {
    w->bufferStale = true;
    if (w->visible) EnsureBuffer(*w);
  }
  if (change.resized || change.clientChanged) {
    w->painted = false;
    Push(EventType::Expose, *w);
  }
  XFlush(dpy_);
}

void X11Backend::SetVisible(NativeWindow nw, bool visible) {
  if (Find(nw) == nullptr || lost_) return;
  pending_.SetVisible(nw, visible);
}

void X11Backend::ApplyPending() {
  const auto batch = pending_.Take();
  if (lost_) return;
  for (auto [nw, on] : batch.visible)
    if (XWin* w = Find(nw)) MapNow(*w, on);
  for (NativeWindow nw : batch.raise)
    if (XWin* w = Find(nw)) {
      w->raisedSeq = ++raiseSeq_;
      XRaiseWindow(dpy_, w->id);
    }
  if (!batch.Empty()) XFlush(dpy_);
}

void X11Backend::MapNow(XWin& w, bool visible) {
  if (w.visible == visible) return;
  w.visible = visible;
  if (visible) {
    w.raisedSeq = ++raiseSeq_;  // a window manager maps a window at the top of its layer
    EnsureBuffer(w);
    WriteWmState(w);
    SetSizeHints(w);
    XMapWindow(dpy_, w.id);
    // Some window managers place a window on mapping; the move says where it belongs.
    XMoveWindow(dpy_, w.id, w.outer.left, w.outer.top);
    w.mapCheckAt = Now() + kMapCheckSeconds;
    w.mapTries = 0;
    if (w.flags.clickThrough) SetClickThrough(dpy_, w.id, true);
  } else {
    XWithdrawWindow(dpy_, w.id, screen_);
    w.mapCheckAt = -1;
    w.gesture = {};
  }
  UpdateSeeThrough(w);
  XFlush(dpy_);
}

// openbox, started at the same moment as the program (a session's autostart), can drop the map
// request of a window made while it sets itself up: the strip would never show, and a second
// start would end at once. A window asked to show that is still unmapped and that no window
// manager has taken (no WM_STATE) is asked again, a few times, further apart each time.
void X11Backend::CheckMaps() {
  const double now = Now();
  for (auto& [id, wp] : windows_) {
    XWin& w = *wp;
    if (w.mapCheckAt < 0 || now < w.mapCheckAt) continue;
    XWindowAttributes a{};
    if (!w.visible || XGetWindowAttributes(dpy_, w.id, &a) == 0 || a.map_state != IsUnmapped ||
        HasWmState(dpy_, w.id, atoms_.wmState) || ++w.mapTries > kMapTries) {
      w.mapCheckAt = -1;
      continue;
    }
    XMapWindow(dpy_, w.id);
    XMoveWindow(dpy_, w.id, w.outer.left, w.outer.top);
    w.mapCheckAt = now + kMapCheckSeconds * (1 << w.mapTries);
  }
}

double X11Backend::NextMapCheck() const {
  double next = -1;
  for (const auto& [id, w] : windows_)
    if (w->mapCheckAt >= 0 && (next < 0 || w->mapCheckAt < next)) next = w->mapCheckAt;
  return next;
}

void X11Backend::Raise(NativeWindow nw) {
  XWin* w = Find(nw);
  if (w == nullptr || lost_) return;
  if (pending_.ShowsWaiting()) {  // after the maps it waits for
    pending_.Raise(nw);
    return;
  }
  w->raisedSeq = ++raiseSeq_;
  XRaiseWindow(dpy_, w->id);
  XFlush(dpy_);
}

void X11Backend::WriteWmState(XWin& w) {
  std::vector<Atom> states;
  if (w.above) states.push_back(atoms_.netWmStateAbove);
  if (w.skipTaskbar) {
    states.push_back(atoms_.netWmStateSkipTaskbar);
    states.push_back(atoms_.netWmStateSkipPager);
  }
  XChangeProperty(dpy_, w.id, atoms_.netWmState, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
}

void X11Backend::SendWmState(XWin& w, Atom state, bool on) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w.id;
  ev.xclient.message_type = atoms_.netWmState;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = on ? 1 : 0;
  ev.xclient.data.l[1] = static_cast<long>(state);
  ev.xclient.data.l[3] = 1;
  XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

void X11Backend::SetTopmost(NativeWindow nw) {
  XWin* w = Find(nw);
  if (w == nullptr || lost_ || w->above) return;
  w->above = true;
  // A mapped window's state belongs to the window manager: ask it.
  if (w->visible)
    SendWmState(*w, atoms_.netWmStateAbove, true);
  else
    WriteWmState(*w);
  XFlush(dpy_);
}

void X11Backend::HideFromTaskList(NativeWindow nw) {
  XWin* w = Find(nw);
  if (w == nullptr || lost_ || w->skipTaskbar) return;
  w->skipTaskbar = true;
  if (w->visible) {
    SendWmState(*w, atoms_.netWmStateSkipTaskbar, true);
    SendWmState(*w, atoms_.netWmStateSkipPager, true);
  } else {
    WriteWmState(*w);
  }
  XFlush(dpy_);
}

void X11Backend::SetOpacity(NativeWindow nw, std::uint8_t alpha) {
  XWin* w = Find(nw);
  if (w == nullptr || lost_) return;
  unsigned long opacity = alpha * 0x01010101UL;
  XChangeProperty(dpy_, w->id, atoms_.netWmWindowOpacity, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&opacity), 1);
  w->alpha = alpha;
  UpdateSeeThrough(*w);
  XFlush(dpy_);
}

void X11Backend::SetWindowFlags(NativeWindow nw, const WindowFlags& flags) {
  XWin* w = Find(nw);
  if (w == nullptr || lost_) return;
  const bool wasThrough = w->flags.clickThrough;
  const bool through = flags.clickThrough;
  w->flags = flags;
  if (through != wasThrough && haveXFixes_) {
    SetClickThrough(dpy_, w->id, through);
    if (through) {
      w->gesture = {};
    }
    UpdateSeeThrough(*w);
  }
  XFlush(dpy_);
}

// ------------------------------------------------------------------ back buffer and frame

void X11Backend::MakeBuffer(XWin& w) {
  const int width = std::max(1, w.outer.Width()), height = std::max(1, w.outer.Height());
  Pixmap fresh =
      XCreatePixmap(dpy_, w.id, static_cast<unsigned>(width), static_cast<unsigned>(height),
                    static_cast<unsigned>(DefaultDepth(dpy_, screen_)));
  const Picture picture =
      bufferFormat_ != nullptr ? XRenderCreatePicture(dpy_, fresh, bufferFormat_, 0, nullptr) : 0;
  FillPicture(picture, 0, 0, width, height, kFrameFace);
  if (w.buffer != 0) {
    XCopyArea(dpy_, w.buffer, fresh, copyGc_, 0, 0,
              static_cast<unsigned>(std::min(width, w.bufferWidth)),
              static_cast<unsigned>(std::min(height, w.bufferHeight)), 0, 0);
  }
  FreeBuffer(w);
  w.buffer = fresh;
  w.picture = picture;
  w.bufferWidth = width;
  w.bufferHeight = height;
  if (painting_ == &w) ApplyClip();
}

// A hidden window's buffer and frame wait until it is shown or painted: start-up makes three
// hidden pads, whose frames and captions nobody would see yet.
void X11Backend::EnsureBuffer(XWin& w) {
  if (!w.bufferStale || lost_) return;
  w.bufferStale = false;
  MakeBuffer(w);
  PaintFrame(w);
}

void X11Backend::FreeBuffer(XWin& w) {
  if (w.picture != 0) XRenderFreePicture(dpy_, w.picture);
  if (w.buffer != 0) XFreePixmap(dpy_, w.buffer);
  w.picture = 0;
  w.buffer = 0;
}

void X11Backend::PaintFrame(XWin& w) {
  if (!w.spec.framed || w.picture == 0) return;
  ClipBuffer(w, nullptr);
  BufferCanvas canvas(*this, w);
  unix_shared::PaintFrame(canvas, w.spec, w.outer.Width(), w.outer.Height(), programScale);
  if (painting_ == &w) ApplyClip();
  if (w.visible) Blit(w, 0, 0, w.outer.Width(), w.outer.Height());
}

}  // namespace platform::x11
