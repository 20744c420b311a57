// Above a full-screen application. Some window managers stack the focused full-screen window
// over every other layer, docks and "above" windows included, and others keep docks above it.
// NOTE: openbox does the first (openbox/client.c, calc_layer): only the transients of that
// window share its layer, above it. So while the window in front is full screen and stacked
// over a pad, the pads become its transients, raised in their own order; when it leaves the
// front or full screen, they are no one's again. Where the window manager keeps them above
// (xfwm4) nothing is changed: there a transient can end up below its full-screen owner.
#include <algorithm>

#include "backends/x11/x11_backend.h"

namespace platform::x11 {

bool X11Backend::TranslateFront(const XEvent& ev) {
  if (ev.type != PropertyNotify || frontWatched_ == 0 || ev.xproperty.window != frontWatched_)
    return false;
  if (ev.xproperty.atom == atoms_.netWmState) frontStale_ = true;
  return true;
}

bool X11Backend::FullScreen(Window w) {
  const std::vector<long> states = ListProperty(dpy_, w, atoms_.netWmState, XA_ATOM);
  return std::find(states.begin(), states.end(), static_cast<long>(fullScreenAtom_)) !=
         states.end();
}

// Whether the window manager stacks w over one of the pads that show; without its stacking
// list, whether it might.
bool X11Backend::StackedOverPads(Window w) {
  const std::vector<long> order = ListProperty(dpy_, root_, stackingAtom_, XA_WINDOW);
  const auto at = [&](Window x) { return std::find(order.begin(), order.end(), static_cast<long>(x)); };
  const auto front = at(w);
  if (front == order.end()) return true;
  return std::any_of(windows_.begin(), windows_.end(), [&](const auto& p) {
    const auto pad = at(p.first);
    return p.second->visible && pad != order.end() && pad < front;
  });
}

void X11Backend::FollowFullScreen() {
  if (!(frontStale_ || (stackingStale_ && frontFullScreen_ != 0)) || lost_) return;
  if (fullScreenAtom_ == 0) {
    fullScreenAtom_ = XInternAtom(dpy_, "_NET_WM_STATE_FULLSCREEN", False);
    stackingAtom_ = XInternAtom(dpy_, "_NET_CLIENT_LIST_STACKING", False);
  }
  const auto front = static_cast<Window>(ForegroundWindow());
  ErrorGuard guard(dpy_);  // the window in front may go at any moment
  if (frontStale_) {
    if (front != frontWatched_) {
      if (frontWatched_ != 0) XSelectInput(dpy_, frontWatched_, NoEventMask);
      frontWatched_ = FindX(front) == nullptr ? front : 0;
      if (frontWatched_ != 0) XSelectInput(dpy_, frontWatched_, PropertyChangeMask);
    }
    frontFullScreen_ = frontWatched_ != 0 && FullScreen(frontWatched_) ? frontWatched_ : 0;
  }
  frontStale_ = stackingStale_ = false;
  Window owner = fullScreenOwner_;
  if (owner != frontFullScreen_) owner = 0;
  if (owner == 0 && frontFullScreen_ != 0 && StackedOverPads(frontFullScreen_))
    owner = frontFullScreen_;
  if (guard.Failed()) owner = 0;
  if (owner == fullScreenOwner_) return;
  fullScreenOwner_ = owner;
  std::vector<XWin*> ours;
  for (auto& [id, w] : windows_) {
    MarkTransient(*w);
    if (w->visible) ours.push_back(w.get());
  }
  // Bottom first: the ghost button stays over the Key Pad.
  std::sort(ours.begin(), ours.end(),
            [](const XWin* a, const XWin* b) { return a->raisedSeq < b->raisedSeq; });
  for (XWin* w : ours) XRaiseWindow(dpy_, w->id);
  XFlush(dpy_);
}

void X11Backend::MarkTransient(XWin& w) {
  if (fullScreenOwner_ != 0)
    XSetTransientForHint(dpy_, w.id, fullScreenOwner_);
  else
    XDeleteProperty(dpy_, w.id, XA_WM_TRANSIENT_FOR);
}

}  // namespace platform::x11
