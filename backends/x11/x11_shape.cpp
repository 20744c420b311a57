// Nearly invisible windows on a desktop without a compositing manager, where X draws every
// window opaque whatever its opacity property says. A window at or below kSeeThroughAlpha
// gets an empty bounding shape, so what lies below it shows; since a window takes the pointer
// only inside its bounding shape, a catcher (an input-only window the window manager does not
// manage, kept just above the pad's frame) takes the pointer there in its place. Higher levels
// stay drawn opaque. The owner of _NET_WM_CM_S<screen> is followed: when a compositor starts
// the shapes and catchers go at once, when it ends they come back.
#include <algorithm>

#include "backends/x11/x11_backend.h"

namespace platform::x11 {

namespace {

constexpr int kCatcherEvents =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask;

}  // namespace

// The owner is asked only when a window first falls to see-through levels; the notices keep
// the answer from then on.
void X11Backend::WatchCompositor() {
  if (haveXFixes_) {
    int error = 0;
    XFixesQueryExtension(dpy_, &xfixesEvents_, &error);
    XFixesSelectSelectionInput(dpy_, root_, cmSelection_,
                               XFixesSetSelectionOwnerNotifyMask |
                                   XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
  }
}

bool X11Backend::Compositing() {
  if (!compositingKnown_) {
    compositing_ = XGetSelectionOwner(dpy_, cmSelection_) != None;
    compositingKnown_ = true;
  }
  return compositing_;
}

bool X11Backend::TranslateSeeThrough(const XEvent& ev) {
  if (xfixesEvents_ >= 0 && ev.type == xfixesEvents_ + XFixesSelectionNotify) {
    const auto& sel = reinterpret_cast<const XFixesSelectionNotifyEvent&>(ev);
    if (sel.selection != cmSelection_) return true;
    const bool now = sel.subtype == XFixesSetSelectionOwnerNotify && sel.owner != None;
    compositingKnown_ = true;
    if (now != compositing_) {
      compositing_ = now;
      for (auto& [id, w] : windows_) UpdateSeeThrough(*w);
      XFlush(dpy_);
    }
    return true;
  }
  // Another window restacked or mapped: the catchers go back above their pads, once for all
  // the notices of one pump (a window dragged elsewhere sends one for every step).
  if ((ev.type == ConfigureNotify || ev.type == MapNotify) && ev.xany.window == root_) {
    const Window moved = ev.type == ConfigureNotify ? ev.xconfigure.window : ev.xmap.window;
    const bool ours = std::any_of(windows_.begin(), windows_.end(),
                                  [&](const auto& p) { return p.second->catcher == moved; });
    if (!ours) catchersStale_ = true;
    return true;
  }
  return false;
}

XWin* X11Backend::FindCatcher(Window id) {
  for (auto& [wid, w] : windows_)
    if (w->catcher == id && id != 0) return w.get();
  return nullptr;
}

void X11Backend::UpdateSeeThrough(XWin& w) {
  if (lost_ || !haveXFixes_) return;
  const bool want = w.visible && w.alpha <= kSeeThroughAlpha && !Compositing();
  if (want != w.seeThrough) {
    w.seeThrough = want;
    if (want) {
      XserverRegion empty = XFixesCreateRegion(dpy_, nullptr, 0);
      XFixesSetWindowShapeRegion(dpy_, w.id, ShapeBounding, 0, 0, empty);
      XFixesDestroyRegion(dpy_, empty);
    } else {
      XFixesSetWindowShapeRegion(dpy_, w.id, ShapeBounding, 0, 0, None);
    }
  }
  const bool catcher = want && !w.flags.clickThrough;
  if (catcher && w.catcher == 0) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.event_mask = kCatcherEvents;
    w.catcher = XCreateWindow(dpy_, root_, w.outer.left, w.outer.top,
                              static_cast<unsigned>(std::max(1, w.outer.Width())),
                              static_cast<unsigned>(std::max(1, w.outer.Height())), 0, 0,
                              InputOnly, CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
  }
  if (catcher != w.catcherMapped) {
    w.catcherMapped = catcher;
    if (catcher) {
      MoveCatcher(w);
      XMapWindow(dpy_, w.catcher);
      RestackCatchers();
    } else {
      XUnmapWindow(dpy_, w.catcher);
    }
  }
  // Restacks of other windows matter only while a catcher is up.
  const bool watch = std::any_of(windows_.begin(), windows_.end(),
                                 [](const auto& p) { return p.second->catcherMapped; });
  if (watch != watchingStacking_) {
    watchingStacking_ = watch;
    SelectRootEvents();
  }
}

void X11Backend::MoveCatcher(XWin& w) {
  if (w.catcher == 0 || lost_) return;
  XMoveResizeWindow(dpy_, w.catcher, w.outer.left, w.outer.top,
                    static_cast<unsigned>(std::max(1, w.outer.Width())),
                    static_cast<unsigned>(std::max(1, w.outer.Height())));
}

// Each catcher directly above the top-level window that holds its pad: the window manager's
// frame, or the pad itself.
void X11Backend::RestackCatchers() {
  if (lost_) return;
  ErrorGuard guard(dpy_);  // a frame may go between the question and the restack
  for (auto& [id, w] : windows_) {
    if (!w->catcherMapped) continue;
    Window top = w->id;
    for (int i = 0; i < 16; ++i) {
      Window rootRet = 0, parent = 0, *children = nullptr;
      unsigned n = 0;
      if (XQueryTree(dpy_, top, &rootRet, &parent, &children, &n) == 0) break;
      if (children != nullptr) XFree(children);
      if (parent == rootRet || parent == 0) break;
      top = parent;
    }
    XWindowChanges c{};
    c.sibling = top;
    c.stack_mode = Above;
    XConfigureWindow(dpy_, w->catcher, CWSibling | CWStackMode, &c);
  }
}

void X11Backend::FreeCatcher(XWin& w) {
  if (w.catcher != 0 && !lost_) XDestroyWindow(dpy_, w.catcher);
  w.catcher = 0;
  w.catcherMapped = false;
}

}  // namespace platform::x11
