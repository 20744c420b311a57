// The XEmbed tray icon: found through the selection's owner, or the MANAGER message the root
// window gets when a tray starts; gone with the owner's window, and docked again in the next.
#include "backends/x11/x11_tray.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "backends/unix/tray_icon.h"

namespace platform::x11 {

namespace {

constexpr long kDockRequest = 0;  // SYSTEM_TRAY_REQUEST_DOCK
constexpr long kXEmbedMapped = 1;  // the _XEMBED_INFO flag: shown once embedded
constexpr long kIconEvents =
    ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask;
// Before the tray sizes it.
constexpr int kFirstIconSize = 24;

int ShiftOf(unsigned long mask) {
  int s = 0;
  while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++s;
  return s;
}

}  // namespace

XEmbedTray::XEmbedTray(X11Backend& b, bool elsewhere)
    : b_(b), dpy_(b.dpy_), elsewhere_(elsewhere) {
  const std::string tray = "_NET_SYSTEM_TRAY_S" + std::to_string(b.screen_);
  const char* names[] = {tray.c_str(), "_NET_SYSTEM_TRAY_OPCODE", "MANAGER", "_XEMBED",
                         "_XEMBED_INFO", "_NET_SYSTEM_TRAY_VISUAL"};
  Atom a[std::size(names)];
  XInternAtoms(dpy_, const_cast<char**>(names), static_cast<int>(std::size(names)), False, a);
  selection_ = a[0], opcode_ = a[1], manager_ = a[2], xembed_ = a[3], xembedInfo_ = a[4],
  trayVisual_ = a[5];
  // A tray that starts later says so to the root's structure listeners.
  b.rootEvents_ |= StructureNotifyMask;
  b.SelectRootEvents();
  FindTray();
}

XEmbedTray::~XEmbedTray() {
  if (b_.lost_) return;
  Undock();
  if (owner_ != 0) {
    ErrorGuard guard(dpy_);
    XSelectInput(dpy_, owner_, NoEventMask);
    guard.Failed();
  }
}

// The server grab keeps the owner from ending between the question and the watch.
void XEmbedTray::FindTray() {
  XGrabServer(dpy_);
  owner_ = XGetSelectionOwner(dpy_, selection_);
  if (owner_ != 0) XSelectInput(dpy_, owner_, StructureNotifyMask);
  XUngrabServer(dpy_);
  XFlush(dpy_);
  if (!elsewhere_) Dock();
}

void XEmbedTray::Follow(bool elsewhere) {
  if (elsewhere == elsewhere_) return;
  elsewhere_ = elsewhere;
  if (elsewhere)
    Undock();
  else
    Dock();
}

void XEmbedTray::Dock() {
  if (owner_ == 0 || icon_ != 0 || b_.lost_) return;
  ErrorGuard guard(dpy_);
  // The visual the tray draws with (one with alpha under a compositor), else the screen's.
  iconVisual_ = b_.visual_;
  iconDepth_ = DefaultDepth(dpy_, b_.screen_);
  const std::vector<long> asked = ListProperty(dpy_, owner_, trayVisual_, XA_VISUALID);
  if (!asked.empty()) {
    XVisualInfo want{};
    want.visualid = static_cast<VisualID>(asked[0]);
    want.screen = b_.screen_;
    int n = 0;
    XVisualInfo* found = XGetVisualInfo(dpy_, VisualIDMask | VisualScreenMask, &want, &n);
    if (found != nullptr && n > 0 && found->c_class == TrueColor) {
      iconVisual_ = found->visual;
      iconDepth_ = found->depth;
    }
    if (found != nullptr) XFree(found);
  }
  XSetWindowAttributes wa{};
  unsigned long mask = CWEventMask | CWBorderPixel;
  wa.event_mask = kIconEvents;
  if (iconVisual_ != b_.visual_) {
    iconColormap_ = XCreateColormap(dpy_, b_.root_, iconVisual_, AllocNone);
    wa.colormap = iconColormap_;
    mask |= CWColormap;
  }
  // The panel shows through: its own pixels where the depth is the screen's, else nothing
  // (alpha 0) for the tray to blend.
  if (iconDepth_ == DefaultDepth(dpy_, b_.screen_)) {
    wa.background_pixmap = ParentRelative;
    mask |= CWBackPixmap;
  } else {
    wa.background_pixel = 0;
    mask |= CWBackPixel;
  }
  iconWidth_ = iconHeight_ = kFirstIconSize;
  icon_ = XCreateWindow(dpy_, b_.root_, 0, 0, kFirstIconSize, kFirstIconSize, 0, iconDepth_,
                        InputOutput, iconVisual_, mask, &wa);
  iconGc_ = XCreateGC(dpy_, icon_, 0, nullptr);
  const long info[2] = {0, kXEmbedMapped};
  XChangeProperty(dpy_, icon_, xembedInfo_, xembedInfo_, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(info), 2);
  // What a tray names the icon with (a tooltip, its settings).
  XClassHint hint{const_cast<char*>("trayIcon"), const_cast<char*>(b_.appName_.c_str())};
  XSetClassHint(dpy_, icon_, &hint);
  XStoreName(dpy_, icon_, b_.appName_.c_str());
  // Trays that size an icon by what it asks for read these; the others give it their own size.
  XSizeHints size{};
  size.flags = PMinSize | PBaseSize;
  size.min_width = size.min_height = size.base_width = size.base_height = kFirstIconSize;
  XSetWMNormalHints(dpy_, icon_, &size);
  XChangeProperty(dpy_, icon_, b_.atoms_.netWmName, b_.atoms_.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(b_.appName_.data()),
                  static_cast<int>(b_.appName_.size()));
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = owner_;
  ev.xclient.message_type = opcode_;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = CurrentTime;
  ev.xclient.data.l[1] = kDockRequest;
  ev.xclient.data.l[2] = static_cast<long>(icon_);
  XSendEvent(dpy_, owner_, False, NoEventMask, &ev);
  // A tray that ended meanwhile: its MANAGER message or the next one brings it back.
  if (guard.Failed()) std::fprintf(stderr, "%s: the system tray went away while the icon docked\n",
                                   b_.appName_.c_str());
}

void XEmbedTray::Undock() {
  CloseMenu();
  if (icon_ == 0 || b_.lost_) return;
  ErrorGuard guard(dpy_);
  XFreeGC(dpy_, iconGc_);
  // The tray hears its client's end through the window going.
  XDestroyWindow(dpy_, icon_);
  if (iconColormap_ != 0) XFreeColormap(dpy_, iconColormap_);
  guard.Failed();
  icon_ = 0;
  iconGc_ = nullptr;
  iconColormap_ = 0;
  pressed_ = false;
}

unsigned long XEmbedTray::Pixel(std::uint32_t rgb) const {
  const unsigned long r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, bl = rgb & 0xFF;
  const auto part = [](unsigned long v, unsigned long m) {
    return m == 0 ? 0UL : ((v * (m >> ShiftOf(m)) / 255) << ShiftOf(m)) & m;
  };
  const unsigned long rm = iconVisual_->red_mask, gm = iconVisual_->green_mask,
                      bm = iconVisual_->blue_mask;
  unsigned long px = part(r, rm) | part(g, gm) | part(bl, bm);
  // The bits no colour takes are alpha in a 32-bit visual: opaque.
  if (iconDepth_ == 32) px |= 0xFFFFFFFFUL & ~(rm | gm | bm);
  return px;
}

void XEmbedTray::DrawIcon() {
  if (icon_ == 0) return;
  XClearWindow(dpy_, icon_);
  const int size = std::min(iconWidth_, iconHeight_);
  const int left = (iconWidth_ - size) / 2, top = (iconHeight_ - size) / 2;
  for (const unix_shared::TrayIconRect& r : unix_shared::TrayIconShape(size)) {
    XSetForeground(dpy_, iconGc_, Pixel(r.rgb));
    XFillRectangle(dpy_, icon_, iconGc_, left + r.left, top + r.top,
                   static_cast<unsigned>(r.right - r.left), static_cast<unsigned>(r.bottom - r.top));
  }
  XFlush(dpy_);
}

void XEmbedTray::Queue(RemoteCommand c) {
  b_.queue_.push_back(BackendEvent{EventType::Command, 0, static_cast<int>(c), 0, 0, b_.Now()});
}

bool XEmbedTray::Translate(const XEvent& ev) {
  if (ev.type == ClientMessage && ev.xclient.window == b_.root_ &&
      ev.xclient.message_type == manager_) {
    if (static_cast<Atom>(ev.xclient.data.l[1]) != selection_) return true;
    // A new tray: the icon leaves the old one, if any is left, and docks in this.
    Undock();
    if (owner_ != 0) XSelectInput(dpy_, owner_, NoEventMask);
    FindTray();
    return true;
  }
  if (ev.type == DestroyNotify && owner_ != 0 && ev.xdestroywindow.window == owner_) {
    // The program goes on without it; a tray that took the selection meanwhile gets the icon.
    owner_ = 0;
    Undock();
    FindTray();
    return true;
  }
  if (icon_ != 0 && ev.xany.window == icon_) return TranslateIcon(ev);
  if (menu_ != 0 && ev.xany.window == menu_) return TranslateMenu(ev);
  return false;
}

bool XEmbedTray::TranslateIcon(const XEvent& ev) {
  switch (ev.type) {
    case kXExposeEvent:
      if (ev.xexpose.count == 0) DrawIcon();
      break;
    case ConfigureNotify:
      // The tray chose the size.
      if (ev.xconfigure.width != iconWidth_ || ev.xconfigure.height != iconHeight_) {
        iconWidth_ = ev.xconfigure.width;
        iconHeight_ = ev.xconfigure.height;
        DrawIcon();
      }
      break;
    case ReparentNotify:
      // Back on the root: the tray let go of it (or ended, and the server kept it for us).
      if (ev.xreparent.parent == b_.root_) Undock();
      break;
    case DestroyNotify:
      if (ev.xdestroywindow.window == icon_) {
        // Gone with the tray's window: nothing of it to free on the server.
        if (iconColormap_ != 0) XFreeColormap(dpy_, iconColormap_);
        XFreeGC(dpy_, iconGc_);
        icon_ = 0, iconGc_ = nullptr, iconColormap_ = 0, pressed_ = false;
        CloseMenu();
      }
      break;
    case ButtonPress:
      if (ev.xbutton.button == Button1) pressed_ = true;
      if (ev.xbutton.button == Button3) {
        if (menu_ != 0)
          CloseMenu();
        else
          OpenMenu(ev.xbutton.x_root, ev.xbutton.y_root);
      }
      break;
    case ButtonRelease:
      if (ev.xbutton.button == Button1 && pressed_) {
        pressed_ = false;
        CloseMenu();
        const bool inside = ev.xbutton.x >= 0 && ev.xbutton.y >= 0 &&
                            ev.xbutton.x < iconWidth_ && ev.xbutton.y < iconHeight_;
        if (inside) Queue(RemoteCommand::Toggle);
      }
      break;
    default:
      break;  // the embedder's _XEMBED messages, maps: nothing to do
  }
  return true;
}

}  // namespace platform::x11
