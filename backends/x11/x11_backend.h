// The X11 backend: one X window per form, drawn through a persistent back buffer.
//
// [x] windows: frame and caption bar drawn by us, caption drag, close box, opacity property,
//     click-through (XFixes input shape), above (a full-screen window in front too), out of task bars, never focused, docks that
//     show-desktop leaves alone, cut out when nearly invisible and no compositor runs
// [x] drawing: FreeType text through XRender, fills, frames, clip
// [x] events: pointer, close, expose, user moves, signals and a lost display as Quit
// [x] keys: Shift state (XInput2), the core keymap with layout switches followed (XKB
//     notices); XTestKeys (x11_xtest.h) types on this connection through XTestPort: XTest
//     injection, keysym typing with a spare keycode, a guardian process that releases them
//     when the program dies
// [x] desktop: work area (XRandR primary monitor and _NET_WORKAREA) and its changes, Xft.dpi,
//     foreground
// [x] program: single instance (selection owner) and commands from a second start (client
//     messages to the owner), message box, program directory
// Missing:
// [ ] touch of its own: a touch comes as the pointer the server makes of it (no XI2 touch)
// [ ] a scale per monitor: one Xft.dpi for the whole screen
// [ ] the desktop's double-click time and distance: 0.5 s and 4 pixels
// [ ] keys for native Wayland programs under XWayland: XTest reaches X programs only (the
//     desktop portal's key output does, on GNOME and KDE)
#pragma once

// clang-format off
// The program's headers first: Xlib's macros (Expose) would break them.
#include "backends/backend.h"
#include "backends/unix/canvas.h"
#include "backends/unix/frame.h"
#include "backends/unix/notices.h"
#include "backends/unix/glyphs.h"
#include "backends/unix/pending_shows.h"
#include "backends/unix/unix_backend.h"
#include "backends/x11/x11_connect.h"
#include "backends/x11/x11_xtest.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shapeconst.h>
#include <fontconfig/fontconfig.h>
// clang-format on

// Xlib's event type, under a name that leaves EventType::Expose alone.
inline constexpr int kXExposeEvent = Expose;
#undef Expose

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace platform::x11 {

struct Atoms {
  Atom wmProtocols, wmDeleteWindow, wmState, utf8String;
  Atom netWmName, netWmPid, netWmState, netWmStateAbove, netWmStateSkipTaskbar, netWmStateSkipPager,
      netWmWindowType, netWmWindowTypeUtility, netWmWindowTypeDialog, netWmWindowOpacity,
      netActiveWindow, netWorkarea, netCurrentDesktop, motifWmHints, netSupported,
      netWmWindowTypeDock;
};

struct XWin {
  Window id = 0;
  WindowSpec spec;
  PixelRect outer;
  int clientWidth = 0, clientHeight = 0;
  Pixmap buffer = 0;
  int bufferWidth = 0, bufferHeight = 0;
  Picture picture = 0;  // the buffer, as XRender draws into it
  bool visible = false;  // mapped
  // A window manager that is still starting can drop a map request: until the window is
  // seen mapped, it is looked at again at this time (x11_window.cpp).
  double mapCheckAt = -1;
  int mapTries = 0;
  bool painted = false;  // the runtime has drawn into this buffer since it was made
  bool bufferStale = false;  // the buffer is still to be made at this size
  bool above = false;
  bool skipTaskbar = false;
  std::uint64_t raisedSeq = 0;  // the order of our raises and maps; larger: nearer the front
  WindowFlags flags;
  unix_shared::FrameGesture gesture;  // the pointer's, in root coordinates for a drag
  // Without a compositor (x11_shape.cpp)
  std::uint8_t alpha = 255;
  bool seeThrough = false;  // an empty bounding shape shows what lies below
  Window catcher = 0;       // takes the pointer in its place
  bool catcherMapped = false;
};

// At or below this opacity (1/8) a window is left undrawn while no compositor runs; the
// default levels of ghost mode (30) and of the idle fade (1) lie below it, the alpha keys'
// steps of 20 from 100 stop at 40 and 20 on either side.
inline constexpr std::uint8_t kSeeThroughAlpha = 32;

// What the program hears on the root window (and, while a catcher is up, its restacks; with a
// tray icon, a tray's start; with a monitor chosen, the root's own changes).
inline constexpr long kRootEvents = PropertyChangeMask;

// Whether a window manager has taken w: it sets WM_STATE on the windows it manages.
bool HasWmState(Display* dpy, Window w, Atom wmState);
// A property of 32-bit items of that type; empty when w has none.
std::vector<long> ListProperty(Display* dpy, Window w, Atom property, Atom want = XA_CARDINAL);

class XEmbedTray;

class X11Backend : public unix_shared::UnixBackend, public XTestPort {
  friend class BufferCanvas;
  friend class XEmbedTray;

 public:
  X11Backend(Display* dpy, std::string appName);
  ~X11Backend() override;

  NativeWindow CreateNativeWindow(const WindowSpec& spec) override;
  void DestroyNativeWindow(NativeWindow w) override;
  void SetGeometry(NativeWindow w, const PixelRect& outer, int clientWidth,
                   int clientHeight) override;
  void SetVisible(NativeWindow w, bool visible) override;
  void Raise(NativeWindow w) override;
  void SetTopmost(NativeWindow w) override;
  void SetOpacity(NativeWindow w, std::uint8_t alpha) override;
  void SetWindowFlags(NativeWindow w, const WindowFlags& flags) override;
  void HideFromTaskList(NativeWindow w) override;

  void BeginPaint(NativeWindow w) override;
  void FillRect(const PixelRect& r, Colour c) override;
  void FrameRect(const PixelRect& r, Colour c) override;
  void SetClip(const PixelRect* r) override;
  void DrawText(int x, int y, const std::string& utf8, Colour c, const FontSpec& f) override;
  PixelSize TextExtent(const std::string& utf8, const FontSpec& f) override;
  void EndPaint() override;

  void WaitForEvent(double timeoutSeconds) override;
  bool PollEvent(BackendEvent& out) override;
  bool ReportsChanges() override;
  // A sender whose keys the server does not see (the desktop portal's) tells of its Shift.
  void OwnShiftChanged() override { NoteChange(); }

  KeyState QueryKeyState(Key key) override;

  NativeWindow ForegroundWindow() override;
  bool SetForeground(NativeWindow w) override;
  bool SetActive(NativeWindow w) override;

  bool WorkArea(PixelRect& out) override;
  bool ChooseMonitor(const std::string& nameOrNumber) override;
  PixelSize ScreenSize() override;
  double PixelsPerInchX() override;
  double PixelsPerInchY() override;

  bool AnotherInstanceRunning(const std::string& appName) override;
  int ExitStatus() override { return lost_ ? 1 : 0; }
  // The desktop's StatusNotifierWatcher where there is one, else the X11 tray (x11_tray.h).
  bool ShowTrayIcon(const std::string& appName) override;
  void MessageBox(const std::string& text, const std::string& title) override;

  // What XTestKeys shares of this backend (x11_xtest.cpp); Dpy and Alive serve the extension
  // files and the message box too.
  Display* Dpy() const override { return dpy_; }
  bool Alive() const override { return !lost_; }
  const std::string& AppName() const override { return appName_; }
  double Clock() override { return Now(); }
  void FinishStart() override;  // what waits until the program first waits
  bool HaveXTest() const override { return haveXTest_; }
  bool HaveRawKeys() const override { return xiOpcode_ >= 0; }
  bool HaveXkbNotices() const override { return xkbEvents_ >= 0; }
  CoreKeymap& Keymap() override { return keymap_; }
  void FollowKeymap() override;
  void SentKey(KeyCode kc, bool down) override { NoteRawKey(kc, down); }
  void Attach(XTestHooks* hooks) override;
  void Detach(XTestHooks* hooks) override;

  void DisplayLost();

 private:
  // x11_backend.cpp
  void CheckExtensions();
  void CheckKeyExtensions();
  void ReadDpi();
  void Drain();  // reads every X event already received into the queue
  void NoticeLoss();
  bool WindowManagerKeepsActive();  // _NET_ACTIVE_WINDOW is in _NET_SUPPORTED
  // x11_changes.cpp
  void NoteChange();  // queues a Changed event
  bool IsShiftKeycode(int keycode) const;
  // x11_events.cpp
  void Translate(XEvent& ev);
  void TranslateButton(XWin& w, const XButtonEvent& b, bool press);
  void TranslateMotion(XWin& w, XMotionEvent& m);
  void TranslateLeave(XWin& w, const XCrossingEvent& c);
  void Carry(XWin& w, const unix_shared::FrameAction& a);
  void Blit(XWin& w, int x, int y, int width, int height);
  void Push(EventType type, const XWin& w, int x = 0, int y = 0, int button = 1);
  void NoteWorkAreaChange();
  // What rootEvents_ and watchingStacking_ ask for, told to the server.
  void SelectRootEvents();
  // x11_window.cpp
  XWin* Find(NativeWindow w);
  XWin* FindX(Window id);
  void SetNames(XWin& w);
  void SetSizeHints(XWin& w);
  void WriteWmState(XWin& w);
  void SendWmState(XWin& w, Atom state, bool on);
  void MakeBuffer(XWin& w);
  void EnsureBuffer(XWin& w);
  void FreeBuffer(XWin& w);
  void PaintFrame(XWin& w);
  // x11_draw.cpp
  unix_shared::Glyphs& GlyphCache();
  unix_shared::Glyphs::Face* FaceFor(const FontSpec& f);
  unsigned long PixelOf(Colour c) const;  // in the default visual
  Picture SolidOf(Colour c);
  void FillPicture(Picture p, int x, int y, int width, int height, Colour c);
  void FillBuffer(XWin& w, int x, int y, int width, int height, Colour c);
  void TextIntoPicture(Picture p, int x, int top, const std::string& utf8, Colour c,
                       const FontSpec& f);
  void ClipBuffer(XWin& w, const PixelRect* r);  // nullptr: nothing clipped
  void ApplyClip();
  void FreeDrawing();
  // x11_xtest.cpp
  void NoteRawKey(int keycode, bool press);
  // x11_xkb.cpp
  void TranslateXkb(const XEvent& ev);
  bool OnlySpares(int first, int count) const;  // the key output's borrowing alone
  // x11_shape.cpp
  void WatchCompositor();
  bool TranslateSeeThrough(const XEvent& ev);  // true when the event was one of its own
  XWin* FindCatcher(Window id);
  void UpdateSeeThrough(XWin& w);
  void MoveCatcher(XWin& w);
  void RestackCatchers();
  void FreeCatcher(XWin& w);
  // x11_msgbox.cpp
  void WaitForX();
  // x11_instance.cpp; true when the event was for the single-instance owner
  bool TranslateCommand(const XEvent& ev);
  // x11_fullscreen.cpp
  bool TranslateFront(const XEvent& ev);  // true when the event was the front window's
  bool FullScreen(Window w);
  bool StackedOverPads(Window w);
  // When the window in front, its state or the stacking order changed.
  void FollowFullScreen();
  void MarkTransient(XWin& w);

  Display* dpy_;
  std::string appName_;
  int screen_;
  Window root_;
  Visual* visual_;
  Colormap colormap_;
  Atoms atoms_{};
  GC copyGc_ = nullptr;
  bool lost_ = false;
  bool lossNoticed_ = false;
  double dpi_ = 96;
  bool haveXTest_ = false, haveXFixes_ = false, haveXRandR_ = false;
  int randrEvents_ = 0;
  int xiOpcode_ = -1;
  int xkbEvents_ = -1;

  std::map<Window, std::unique_ptr<XWin>> windows_;
  std::deque<BackendEvent> queue_;

  // Painting
  XWin* painting_ = nullptr;
  bool clipEmpty_ = false;
  XRenderPictFormat* bufferFormat_ = nullptr;  // nullptr: the server has no RENDER
  XRenderPictFormat* glyphFormat_ = nullptr;   // A8
  std::unique_ptr<unix_shared::Glyphs> glyphs_;  // opened at the first text
  std::map<Colour, Picture> solids_;

  // Keyboard
  CoreKeymap keymap_;
  bool keymapStale_ = false;  // the server's changed since keymap_ was read
  XTestHooks* sender_ = nullptr;  // the key output on this connection, while there is one
  bool started_ = false;  // FinishStart has run
  std::set<int> pressedSinceQuery_;  // keycodes
  // The key state of the last XQueryKeymap, good until a key event arrives or is sent.
  char keys_[32] = {};
  bool keysValid_ = false;
  unix_shared::PendingShows pending_;
  void MapNow(XWin& w, bool visible);
  void CheckMaps();
  double NextMapCheck() const;  // -1 when no window waits
  void ApplyPending();

  // _NET_ACTIVE_WINDOW as last read, good until a PropertyNotify says it changed.
  Window active_ = 0;
  bool activeValid_ = false;
  // Whether the window manager says it keeps _NET_ACTIVE_WINDOW, from _NET_SUPPORTED as last
  // read; asked only when no window is active.
  bool activeKnown_ = false;
  bool supportedValid_ = false;
  // The work area as last worked out, good until the monitors or the root's work-area
  // properties change.
  PixelRect workArea_{};
  bool workAreaValid_ = false;
  std::string monitor_;  // the one the pads go to while it is there; empty: the primary

  // Whether a compositing manager owns _NET_WM_CM_S<screen>, followed through XFixes.
  Atom cmSelection_ = 0;
  int xfixesEvents_ = -1;
  bool compositing_ = false;
  bool compositingKnown_ = false;
  bool Compositing();
  bool watchingStacking_ = false;  // the root's restacks, while a catcher is up
  bool catchersStale_ = false;     // one came: restack the catchers after this pump's events

  // The window in front, followed while it holds the front, and whether it is full screen;
  // the full-screen window the pads are transients of, 0 for none.
  Window frontWatched_ = 0;
  Window frontFullScreen_ = 0;
  bool frontStale_ = true;
  bool stackingStale_ = false;
  Window fullScreenOwner_ = 0;
  Atom fullScreenAtom_ = 0, stackingAtom_ = 0;
  std::uint64_t raiseSeq_ = 0;

  // The program
  Window instanceOwner_ = 0;
  Atom commandAtom_ = 0;  // the client message a second start sends the owner
  Window modalBox_ = 0;  // while a message box is up, the only window that takes the pointer
  std::unique_ptr<XEmbedTray> tray_;  // only once the settings ask for a tray icon
  long rootEvents_ = kRootEvents;     // and the tray's, while it is there
};

// A window's back buffer for the frame both Unix backends draw alike.
class BufferCanvas : public unix_shared::FrameCanvas {
 public:
  BufferCanvas(X11Backend& b, XWin& w);
  void Fill(int x, int y, int width, int height, Colour c) override;
  void Text(int x, int top, const std::string& utf8, Colour c, const FontSpec& f,
            const PixelRect& clip) override;
  int LineHeight(const FontSpec& f) override;

 private:
  X11Backend& b_;
  XWin& w_;
};

// Traps X errors from the calls made while it lives; Failed() syncs and reports.
class ErrorGuard {
 public:
  explicit ErrorGuard(Display* dpy);
  ~ErrorGuard();
  ErrorGuard(const ErrorGuard&) = delete;
  ErrorGuard& operator=(const ErrorGuard&) = delete;
  bool Failed();

 private:
  Display* dpy_;
  int (*previous_)(Display*, XErrorEvent*);
};
void InstallQuietErrorHandler();

// Extension helpers, one file each.
bool XFixesAvailable(Display* dpy);
void SetClickThrough(Display* dpy, Window w, bool through);
// Also selects the root's screen, output and CRTC change notices; their event base to *events.
bool XRandRAvailable(Display* dpy, Window root, int* events);
bool PrimaryMonitor(Display* dpy, Window root, PixelRect& out);
bool NamedMonitor(Display* dpy, Window root, const std::string& nameOrNumber, PixelRect& out);
bool XTestAvailable(Display* dpy);
int XInput2Opcode(Display* dpy, Window root);  // -1 when absent
// Also selects the core keyboard's map and new-keyboard notices; -1 when absent.
int XkbEventBase(Display* dpy);


}  // namespace platform::x11
