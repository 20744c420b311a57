// The tray icon's menu: a popup the window manager leaves alone, that takes neither the focus
// (the text the user types into keeps it) nor the keys, only the pointer while it is open. It
// closes on a choice, on a press outside it, or on another click on the icon.
#include <algorithm>
#include <iterator>

#include "backends/unix/tray_icon.h"
#include "backends/x11/x11_tray.h"

namespace platform::x11 {

namespace {

using unix_shared::kTrayMenu;
constexpr int kEntries = static_cast<int>(std::size(kTrayMenu));
constexpr float kMenuPt = 10;
constexpr long kMenuEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                             PointerMotionMask | LeaveWindowMask;
// Colour is 0xBBGGRR.
constexpr Colour kMenuBack = 0xF2F2F2, kMenuText = 0x202020, kMenuBorder = 0x808080,
                 kMenuHover = 0xC46A2E, kMenuHoverText = 0xFFFFFF, kMenuLine = 0xC0C0C0;

FontSpec MenuFont() {
  FontSpec f;
  f.sizePt = kMenuPt;
  return f;
}

}  // namespace

int XEmbedTray::EntryAt(int x, int y) const {
  if (x < 0 || x >= menuWidth_ || y < pad_) return -1;
  int top = pad_;
  for (int i = 0; i < kEntries; ++i) {
    const int height = kTrayMenu[i].label != nullptr ? entryHeight_ : separatorHeight_;
    if (y < top + height) return kTrayMenu[i].label != nullptr ? i : -1;
    top += height;
  }
  return -1;
}

void XEmbedTray::OpenMenu(int rootX, int rootY) {
  if (b_.lost_ || menu_ != 0) return;
  const unix_shared::Glyphs::Face* face = b_.FaceFor(MenuFont());
  if (face == nullptr) return;
  pad_ = std::max(2, static_cast<int>(b_.dpi_ * 4 / 96 + 0.5));
  entryHeight_ = face->ascent + face->descent + 2 * pad_;
  separatorHeight_ = 2 * pad_ + 1;
  int widest = 0;
  for (const unix_shared::TrayMenuEntry& e : kTrayMenu)
    if (e.label != nullptr) widest = std::max(widest, b_.TextExtent(e.label, MenuFont()).cx);
  menuWidth_ = widest + 8 * pad_;
  menuHeight_ = 2 * pad_;
  for (const unix_shared::TrayMenuEntry& e : kTrayMenu)
    menuHeight_ += e.label != nullptr ? entryHeight_ : separatorHeight_;
  // Beside the pointer, just off it, so that the release of the press that opened it picks
  // nothing; turned to the side where the screen has room (a panel at the bottom or right).
  const PixelSize screen = b_.ScreenSize();
  int x = rootX + 1, y = rootY + 1;
  if (x + menuWidth_ > screen.cx) x = std::max(0, rootX - 1 - menuWidth_);
  if (y + menuHeight_ > screen.cy) y = std::max(0, rootY - 1 - menuHeight_);
  XSetWindowAttributes wa{};
  wa.override_redirect = True;
  wa.save_under = True;
  wa.event_mask = kMenuEvents;
  wa.background_pixel = b_.PixelOf(kMenuBack);
  wa.border_pixel = b_.PixelOf(kMenuBorder);
  menu_ = XCreateWindow(dpy_, b_.root_, x, y, static_cast<unsigned>(menuWidth_),
                        static_cast<unsigned>(menuHeight_), 1, CopyFromParent, InputOutput,
                        CopyFromParent,
                        CWOverrideRedirect | CWSaveUnder | CWEventMask | CWBackPixel |
                            CWBorderPixel,
                        &wa);
  XClassHint hint{const_cast<char*>("trayMenu"), const_cast<char*>(b_.appName_.c_str())};
  XSetClassHint(dpy_, menu_, &hint);
  XChangeProperty(dpy_, menu_, b_.atoms_.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&b_.atoms_.netWmWindowTypeUtility), 1);
  if (b_.bufferFormat_ != nullptr)
    menuPicture_ = XRenderCreatePicture(dpy_, menu_, b_.bufferFormat_, 0, nullptr);
  hover_ = -1;
  XMapRaised(dpy_, menu_);
  // Every press comes here while it is open, so one outside closes it. Where another program
  // holds the pointer the menu still works; only a press elsewhere leaves it open.
  XGrabPointer(dpy_, menu_, False,
               ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask,
               GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  XFlush(dpy_);
}

void XEmbedTray::CloseMenu() {
  if (menu_ == 0) return;
  if (!b_.lost_) {
    XUngrabPointer(dpy_, CurrentTime);
    if (menuPicture_ != 0) XRenderFreePicture(dpy_, menuPicture_);
    XDestroyWindow(dpy_, menu_);
    XFlush(dpy_);
  }
  menu_ = 0;
  menuPicture_ = 0;
  hover_ = -1;
}

void XEmbedTray::DrawMenu() {
  if (menu_ == 0) return;
  int top = pad_;
  for (int i = 0; i < kEntries; ++i) {
    const unix_shared::TrayMenuEntry& e = kTrayMenu[i];
    if (e.label == nullptr) {
      b_.FillPicture(menuPicture_, pad_, top + pad_, menuWidth_ - 2 * pad_, 1, kMenuLine);
      top += separatorHeight_;
      continue;
    }
    const bool lit = i == hover_;
    b_.FillPicture(menuPicture_, 0, top, menuWidth_, entryHeight_, lit ? kMenuHover : kMenuBack);
    b_.TextIntoPicture(menuPicture_, 4 * pad_, top + pad_, e.label,
                       lit ? kMenuHoverText : kMenuText, MenuFont());
    top += entryHeight_;
  }
  XFlush(dpy_);
}

bool XEmbedTray::TranslateMenu(const XEvent& ev) {
  switch (ev.type) {
    case kXExposeEvent:
      if (ev.xexpose.count == 0) DrawMenu();
      break;
    case MotionNotify:
    case LeaveNotify: {
      const int at = ev.type == MotionNotify ? EntryAt(ev.xmotion.x, ev.xmotion.y) : -1;
      if (at != hover_) {
        hover_ = at;
        DrawMenu();
      }
      break;
    }
    case ButtonPress:
      if (ev.xbutton.x < 0 || ev.xbutton.y < 0 || ev.xbutton.x >= menuWidth_ ||
          ev.xbutton.y >= menuHeight_)
        CloseMenu();
      break;
    case ButtonRelease: {
      // A release over an entry picks it: after a click on it, or a drag from the icon.
      const int at = EntryAt(ev.xbutton.x, ev.xbutton.y);
      if (at >= 0 && ev.xbutton.y < menuHeight_) {
        CloseMenu();
        Queue(kTrayMenu[at].command);
      }
      break;
    }
    default:
      break;
  }
  return true;
}

}  // namespace platform::x11
