// X events into backend events: pointer input through the frame's gesture
// (backends/unix/frame.h), the window manager's close, exposures.

#include "backends/x11/x11_backend.h"
#include "backends/x11/x11_tray.h"

namespace platform::x11 {

namespace {

// Button numbers as the forms runtime counts them: 1 left, 2 right, 4 middle.
int FormButton(unsigned xButton) {
  switch (xButton) {
    case 1:
      return 1;
    case 3:
      return 2;
    case 2:
      return 4;
    default:
      return 0;  // wheel and extra buttons
  }
}

int FormButtons(unsigned state) {
  return ((state & Button1Mask) ? 1 : 0) | ((state & Button3Mask) ? 2 : 0) |
         ((state & Button2Mask) ? 4 : 0);
}

}  // namespace

void X11Backend::Push(EventType type, const XWin& w, int x, int y, int button) {
  unix_shared::PushWindowEvent(queue_, modalBox_, {type, w.id, x, y, button, Now()});
}

void X11Backend::Blit(XWin& w, int x, int y, int width, int height) {
  if (lost_ || w.buffer == 0 || width <= 0 || height <= 0) return;
  XCopyArea(dpy_, w.buffer, w.id, copyGc_, x, y, static_cast<unsigned>(width),
            static_cast<unsigned>(height), x, y);
}

void X11Backend::NoteWorkAreaChange() {
  workAreaValid_ = false;
  unix_shared::QueueNotice(queue_, EventType::WorkAreaChanged, Now());
}

void X11Backend::SelectRootEvents() {
  XSelectInput(dpy_, root_, rootEvents_ | (watchingStacking_ ? SubstructureNotifyMask : 0));
}

void X11Backend::Translate(XEvent& ev) {
  if (ev.type == GenericEvent) {
    if (ev.xcookie.extension == xiOpcode_ && XGetEventData(dpy_, &ev.xcookie)) {
      if (ev.xcookie.evtype == XI_RawKeyPress || ev.xcookie.evtype == XI_RawKeyRelease) {
        const int keycode = static_cast<const XIRawEvent*>(ev.xcookie.data)->detail;
        NoteRawKey(keycode, ev.xcookie.evtype == XI_RawKeyPress);
        if (IsShiftKeycode(keycode)) NoteChange();
      }
      XFreeEventData(dpy_, &ev.xcookie);
    }
    return;
  }
  if (tray_ && tray_->Translate(ev)) return;
  // A RandR 1.5 monitor made or removed (xrandr --setmonitor, --delmonitor) sends no RandR
  // event, only this; a window manager may or may not write the work area again.
  if (ev.type == ConfigureNotify && ev.xconfigure.event == root_ && ev.xconfigure.window == root_)
    NoteWorkAreaChange();
  if (TranslateSeeThrough(ev)) return;
  if (ev.type == PropertyNotify && ev.xproperty.window == root_) {
    if (ev.xproperty.atom == atoms_.netActiveWindow) {
      activeValid_ = false;
      frontStale_ = true;
    }
    if (ev.xproperty.atom == stackingAtom_ && stackingAtom_ != 0) stackingStale_ = true;
    if (ev.xproperty.atom == atoms_.netSupported) supportedValid_ = false;
    if (ev.xproperty.atom == atoms_.netActiveWindow || ev.xproperty.atom == atoms_.netSupported)
      NoteChange();
    if (ev.xproperty.atom == atoms_.netWorkarea || ev.xproperty.atom == atoms_.netCurrentDesktop)
      NoteWorkAreaChange();
    return;
  }
  if (haveXRandR_ &&
      (ev.type == randrEvents_ + RRScreenChangeNotify || ev.type == randrEvents_ + RRNotify)) {
    XRRUpdateConfiguration(&ev);  // the screen's size as Xlib reports it
    NoteWorkAreaChange();
    return;
  }
  if (xkbEvents_ >= 0 && ev.type == xkbEvents_) {
    TranslateXkb(ev);
    return;
  }
  if (ev.type == MappingNotify) {  // our spare keycodes' too, and every change without XKB
    XRefreshKeyboardMapping(&ev.xmapping);
    if (ev.xmapping.request == MappingKeyboard &&
        !OnlySpares(ev.xmapping.first_keycode, ev.xmapping.count))
      keymapStale_ = true;
    return;
  }
  if (TranslateCommand(ev) || TranslateFront(ev)) return;
  XWin* w = FindX(ev.xany.window);
  if (w == nullptr) w = FindCatcher(ev.xany.window);  // it lies exactly over its pad
  if (w == nullptr) return;
  switch (ev.type) {
    case kXExposeEvent:
      Blit(*w, ev.xexpose.x, ev.xexpose.y, ev.xexpose.width, ev.xexpose.height);
      // Until the program has drawn into the buffer it holds only the frame.
      if (!w->painted && ev.xexpose.count == 0) Push(EventType::Expose, *w);
      break;
    case ButtonPress:
    case ButtonRelease:
      TranslateButton(*w, ev.xbutton, ev.type == ButtonPress);
      break;
    case MotionNotify:
      // Only the latest of a run of moves matters; a move after a release stays after it.
      while (XEventsQueued(dpy_, QueuedAlready) > 0) {
        XEvent next;
        XPeekEvent(dpy_, &next);
        if (next.type != MotionNotify || next.xany.window != w->id) break;
        XNextEvent(dpy_, &ev);
      }
      TranslateMotion(*w, ev.xmotion);
      break;
    case LeaveNotify:
      TranslateLeave(*w, ev.xcrossing);
      // Not into a window of its own: the frame is drawn in this one, and a catcher mapped
      // over the pad takes the pointer in place.
      if (ev.xcrossing.window == w->id && ev.xcrossing.detail != NotifyInferior &&
          !w->catcherMapped)
        Carry(*w, w->gesture.Leave());
      break;
    case MapNotify:
      if (ev.xmap.window == w->id) w->mapCheckAt = -1;
      break;
    case ClientMessage:
      if (ev.xclient.message_type == atoms_.wmProtocols &&
          static_cast<Atom>(ev.xclient.data.l[0]) == atoms_.wmDeleteWindow)
        Push(EventType::CloseRequest, *w);
      break;
    default:
      break;
  }
}

void X11Backend::TranslateButton(XWin& w, const XButtonEvent& b, bool press) {
  const int button = FormButton(b.button);
  if (button == 0) return;
  const unix_shared::FrameShape shape = unix_shared::ShapeOf(w);
  Carry(w, press ? w.gesture.Press(shape, b.x, b.y, b.x_root, b.y_root, button)
                 : w.gesture.Release(shape, b.x, b.y, button));
}

void X11Backend::TranslateMotion(XWin& w, XMotionEvent& m) {
  Carry(w, w.gesture.Motion(unix_shared::ShapeOf(w), m.x, m.y, m.x_root, m.y_root,
                            FormButtons(m.state)));
}

// While a button is held on a pad its implicit grab keeps the pointer there, so a leave means
// the pointer was taken away and its release will not come: another grab began, the grab
// ended, or the pointer left without moving off the window.
// NOTE: XWayland reports the compositor taking the pointer (a shell's switcher, its modal
// grab) only as such a leave, at a place still inside the window.
void X11Backend::TranslateLeave(XWin& w, const XCrossingEvent& c) {
  const bool grabbed = c.mode == NotifyGrab || c.mode == NotifyUngrab;
  const bool stillInside = c.x >= 0 && c.y >= 0 && c.x < w.outer.Width() && c.y < w.outer.Height();
  // Our own catcher mapped over the pad takes the pointer from it in place; the touch goes on.
  const bool intoCatcher = c.window == w.id && w.catcherMapped;
  if (grabbed || (stillInside && !intoCatcher)) Carry(w, w.gesture.Cancel());
}

void X11Backend::Carry(XWin& w, const unix_shared::FrameAction& a) {
  using Kind = unix_shared::FrameAction::Kind;
  switch (a.kind) {
    case Kind::Nothing:
      break;
    case Kind::Pointer:
      Push(a.pointer, w, a.x, a.y, a.button);
      break;
    case Kind::Close:
      Push(EventType::CloseRequest, w);
      break;
    case Kind::Move:
      w.outer = {a.x, a.y, a.x + w.outer.Width(), a.y + w.outer.Height()};
      SetSizeHints(w);
      XMoveWindow(dpy_, w.id, a.x, a.y);
      MoveCatcher(w);
      XFlush(dpy_);
      Push(EventType::Moved, w, a.x, a.y);
      break;
  }
}

}  // namespace platform::x11
