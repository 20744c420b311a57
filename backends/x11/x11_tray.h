// The icon in an X11 panel's system tray (the XEmbed one of the freedesktop System Tray
// Protocol), for panels that have no StatusNotifierWatcher: a window of ours that the owner of
// _NET_SYSTEM_TRAY_S<screen> embeds and sizes. A click on it is a Toggle command; the right
// button opens a menu of our own drawing with the entries the other trays show.
#pragma once

#include "backends/x11/x11_backend.h"

namespace platform::x11 {

class XEmbedTray {
 public:
  // elsewhere: as for Follow.
  XEmbedTray(X11Backend& b, bool elsewhere);
  ~XEmbedTray();
  XEmbedTray(const XEmbedTray&) = delete;
  XEmbedTray& operator=(const XEmbedTray&) = delete;

  // elsewhere: the desktop's StatusNotifierWatcher shows the icon, so this one stays out of
  // the tray (one icon, not two) until the watcher goes.
  void Follow(bool elsewhere);
  bool HasTray() const { return owner_ != 0; }
  // True when the event was the tray's.
  bool Translate(const XEvent& ev);

 private:
  void FindTray();
  void Dock();
  void Undock();
  void DrawIcon();
  unsigned long Pixel(std::uint32_t rgb) const;
  bool TranslateIcon(const XEvent& ev);
  bool TranslateMenu(const XEvent& ev);
  void OpenMenu(int rootX, int rootY);
  void CloseMenu();
  void DrawMenu();
  int EntryAt(int x, int y) const;  // -1: none, or a separator
  void Queue(RemoteCommand c);

  X11Backend& b_;
  Display* dpy_;
  Atom selection_, opcode_, manager_, xembed_, xembedInfo_, trayVisual_;
  bool elsewhere_;
  Window owner_ = 0;  // the tray's window, watched for its end

  // The icon, while docked, in the visual the tray asked for.
  Window icon_ = 0;
  Colormap iconColormap_ = 0;  // ours, when the visual is not the screen's
  Visual* iconVisual_ = nullptr;
  int iconDepth_ = 0;
  GC iconGc_ = nullptr;
  int iconWidth_ = 0, iconHeight_ = 0;
  bool pressed_ = false;  // the left button went down on the icon

  // The menu, while open: entries top to bottom in pixels.
  Window menu_ = 0;
  Picture menuPicture_ = 0;
  int menuWidth_ = 0, menuHeight_ = 0, entryHeight_ = 0, separatorHeight_ = 0, pad_ = 0;
  int hover_ = -1;
};

}  // namespace platform::x11
