// The one narrow interface between the forms runtime and a window system.
// Everything above this line is portable; each backend (sim, x11, wayland, win32) implements
// it in a flat folder of its own. The keys go out through a key output of their own
// (key_output.h: sim, x11, wayland, portal, win32). All geometry here is in pixels.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/keys.h"

namespace platform {

// A wait's timeout when nothing is due: it lasts until an event comes.
inline constexpr double kNoDeadline = -1;

// A wait's timeout in whole milliseconds for poll() and its like, -1 for no deadline. Rounded
// up: waking a little before the deadline would make the caller wait again at once. A deadline
// further off than an int counts (a tick let lapse for ever) gets the longest wait there is,
// after which the caller waits again.
inline int WaitMilliseconds(double seconds) {
  if (!(seconds >= 0)) return -1;  // kNoDeadline, or no number at all
  const double ms = std::ceil(seconds * 1000.0);
  return ms < static_cast<double>(INT_MAX) ? static_cast<int>(ms) : INT_MAX;
}

// A backend's own window id. 0 is "no window".
using NativeWindow = std::uint64_t;

struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

struct PixelSize {
  int cx = 0;
  int cy = 0;
};

// Colours are 0x00BBGGRR as everywhere in the program.
using Colour = std::int32_t;

struct FontSpec {
  std::string face;    // empty: the platform's default legend font
  float sizePt = 0;    // 0: the default size
  int weight = 400;
  float scale = 1;     // the program's scale on top of the screen's DPI: drawn this much larger
  bool operator==(const FontSpec&) const = default;
};

struct WindowSpec {
  std::string formName;     // WM_CLASS instance on X11, diagnostics elsewhere
  std::string appName;      // "tastra3" or "tastra"
  std::string caption;
  bool framed = true;       // fixed tool window with caption bar and close box
  PixelRect outer;          // where the window goes, outer edges
  int clientOffsetX = 0;    // client area origin inside the outer rectangle
  int clientOffsetY = 0;
  int clientWidth = 0;      // drawable client size
  int clientHeight = 0;
};

enum class EventType {
  PointerDown,
  PointerUp,
  PointerMove,
  PointerLeave,  // the pointer left the client area (or the window); no position
  // The window system took the pointer away while a button was down on the window (another
  // program's grab, the compositor's): no release will come, the touch ends here.
  PointerCancel,
  CloseRequest,  // the close box, or the window manager's close
  Expose,        // contents must be drawn again
  Quit,          // the session ends (signal, display gone): unload everything
  Moved,         // the user dragged the window: x, y are its new outer screen position
  Changed,       // the foreground window or the Shift keys' state changed; no window
  WorkAreaChanged,  // the desktop's work area or monitors changed; no window
  Command,          // a second start asked this copy to act: x is a RemoteCommand; no window
};

// What a second start may ask the running copy (tastra3 --show, --hide, --toggle, --exit).
// The desktop asks the rest: the tray icon's menu for ghost mode, the focus watch when an
// editable text takes the keyboard focus and when the focus goes elsewhere.
enum class RemoteCommand {
  Show = 1,
  Hide = 2,
  Toggle = 3,
  Exit = 4,
  Ghost = 5,
  TextFocused = 6,
  TextLeft = 7
};
// Whether a number from outside the process is one of them.
inline bool IsRemoteCommand(long v) { return v >= 1 && v <= 4; }

struct BackendEvent {
  EventType type = EventType::Expose;
  NativeWindow window = 0;
  int x = 0;  // pixels relative to the client area's origin
  int y = 0;
  int button = 1;
  double time = 0;  // seconds on the backend's monotonic clock
};

// How a window takes part in the desktop beyond its place and size.
struct WindowFlags {
  bool noActivate = false;    // a click does not take the focus from the application
  bool layered = false;       // has an opacity of its own (SetOpacity)
  bool clickThrough = false;  // the pointer reaches the window below
  bool operator==(const WindowFlags&) const = default;
};

// What the runtime asks of a window system: its windows, their drawing, the events, the
// keyboard's state, the focus, the desktop and the program's place in it.
class Backend {
 public:
  virtual ~Backend() = default;

  // Windows
  virtual NativeWindow CreateNativeWindow(const WindowSpec& spec) = 0;
  virtual void DestroyNativeWindow(NativeWindow w) = 0;
  virtual void SetGeometry(NativeWindow w, const PixelRect& outer, int clientWidth,
                           int clientHeight) = 0;
  virtual void SetVisible(NativeWindow w, bool visible) = 0;
  virtual void Raise(NativeWindow w) = 0;
  virtual void SetTopmost(NativeWindow w) = 0;
  // 0..255. Called only for layered windows.
  virtual void SetOpacity(NativeWindow w, std::uint8_t alpha) = 0;
  virtual void SetWindowFlags(NativeWindow w, const WindowFlags& flags) = 0;
  // Keep the program out of task bars and pagers.
  virtual void HideFromTaskList(NativeWindow w) = 0;

  // Drawing of one window's client area, in client pixels, between BeginPaint and EndPaint
  virtual void BeginPaint(NativeWindow w) = 0;
  virtual void FillRect(const PixelRect& r, Colour c) = 0;
  virtual void FrameRect(const PixelRect& r, Colour c) = 0;  // one-pixel outline
  virtual void SetClip(const PixelRect* r) = 0;               // nullptr: no clipping
  virtual void DrawText(int x, int y, const std::string& utf8, Colour c, const FontSpec& f) = 0;
  virtual PixelSize TextExtent(const std::string& utf8, const FontSpec& f) = 0;
  virtual void EndPaint() = 0;

  // Events. Wait sleeps until an event is pending or the timeout (seconds, or kNoDeadline)
  // has passed; Poll hands out one pending event.
  virtual void WaitForEvent(double timeoutSeconds) = 0;
  virtual bool PollEvent(BackendEvent& out) = 0;
  virtual double Now() = 0;                 // monotonic seconds
  virtual double SecondsSinceMidnight() = 0;
  // True while the backend queues a Changed event for every change of ForegroundWindow()
  // and of QueryKeyState(Key::Shift): a timer tick that only watches those may then be
  // slept through. A backend that cannot tell (the default) keeps every tick.
  virtual bool ReportsChanges() { return false; }

  // Keyboard
  // The keyboard's state, whoever pressed the key, as far as the window system shows it;
  // Shift, Ctrl and Alt count either side. The runtime adds what its key output holds.
  virtual KeyState QueryKeyState(Key k) = 0;
  // Said by the key output when the Shift it holds goes down or up: a backend that reports
  // changes but cannot see injected keys queues a Changed event.
  virtual void OwnShiftChanged() {}

  // Focus
  virtual NativeWindow ForegroundWindow() = 0;
  virtual bool SetForeground(NativeWindow w) = 0;
  virtual bool SetActive(NativeWindow w) = 0;

  // The desktop
  virtual bool WorkArea(PixelRect& out) = 0;
  virtual PixelSize ScreenSize() = 0;
  virtual double PixelsPerInchX() = 0;
  virtual double PixelsPerInchY() = 0;
  virtual double DoubleClickSeconds() = 0;
  virtual int DoubleClickDistance() = 0;  // pixels
  // The monitor the pads go to from now on, by its name or its number (from 1 in the system's
  // order); empty: the one they use by default. The work area is that monitor's while it is
  // there and the default's while it is not; a change either way is a WorkAreaChanged event.
  // True when it is there now.
  virtual bool ChooseMonitor(const std::string& nameOrNumber) { return nameOrNumber.empty(); }

  // Sound
  // Plays 16-bit mono samples at this rate on the system's sound and returns at once;
  // nothing where the system has none.
  virtual void PlaySamples(const std::vector<std::int16_t>& samples, int rate) {
    (void)samples, (void)rate;
  }

  // The program
  // True when another copy of appName already runs; otherwise claims the name.
  virtual bool AnotherInstanceRunning(const std::string& appName) = 0;
  virtual std::string ProgramDirectory() = 0;
  // Whether the program may create files there; by default the file system answers.
  virtual bool ProgramDirectoryWritable();
  // An icon in the desktop's tray or notification area: a click on it is a Toggle command, its
  // menu's entries Toggle, Ghost and Exit. False where the desktop has none to offer.
  virtual bool ShowTrayIcon(const std::string& appName) {
    (void)appName;
    return false;
  }
  // From now on a TextFocused command each time an editable text takes the keyboard focus and
  // a TextLeft one when it goes to anything else. False where the desktop cannot tell.
  virtual bool WatchTextFocus(const std::string& appName) {
    (void)appName;
    return false;
  }
  // Modal; returns when the user has closed it.
  virtual void MessageBox(const std::string& text, const std::string& title) = 0;

  // The process's exit status once every form has gone: nonzero when the window system went
  // away under the program.
  virtual int ExitStatus() { return 0; }

  // Set by the runtime: the program's scale on top of the screen's DPI (Screen::SetScale). Where
  // the system draws the frames, they do not grow with it: a backend then keeps each client
  // area where the runtime lays it out.
  double programScale = 1;

  // Set by the runtime: ends the program at once, as "Exit" does. For a backend that learns
  // of the end of the session from a message after which the process may be killed.
  std::function<void()> quitNow;
};

}  // namespace platform
