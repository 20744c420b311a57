// The Win32 backend: one native top-level window per form, painted by that window itself
// through a back buffer, real keybd_event / SendInput, a named mutex per program.
//
// [x] windows: tool-window frame or borderless popup, layered, no-activate, click-through,
//     topmost, hidden from the task bar; WM_MOUSEACTIVATE answered with MA_NOACTIVATE
// [x] drawing: GDI into a per-window back buffer, blitted on EndPaint and WM_PAINT
// [x] events: pointer down/up/move, close box, expose, moved by the user, session end
// [x] keys: GetAsyncKeyState; sent by SendInputKeys (win32_keys.h): keybd_event, SendInput
//     (VkKeyScanEx, else KEYEVENTF_UNICODE)
// [x] desktop: work area, screen size, pixels per inch, double-click time and distance
// [x] per-monitor DPI: each window scaled from the runtime's pixels to its monitor's
// [x] program: named mutex, commands from a second start (a registered message to a
//     message-only window), folder of the .exe, MessageBoxW
// [x] sound: PlaySoundW of a wave in memory, not waited for
// Missing:
// [ ] touch of its own: a touch comes as the mouse Windows makes of it (no WM_POINTER)
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "backends/backend.h"
#include "os/win32/win32_text.h"
#include "os/win32/win32_windows.h"

namespace platform::win32 {

inline HWND ToHwnd(NativeWindow w) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(w));
}
inline NativeWindow ToNative(HWND h) {
  return static_cast<NativeWindow>(reinterpret_cast<std::uintptr_t>(h));
}

// The effective DPI of a monitor or of the monitor a window is on, fallback where the system
// cannot tell (before Windows 8.1 for monitors, 10 for windows).
UINT MonitorDpi(HMONITOR monitor, UINT fallback);
UINT WindowDpi(HWND h, UINT fallback);

struct Win32Window {
  HWND hwnd = nullptr;
  bool framed = true;
  // The runtime's pixels are those of the monitor that holds the work area; a window on a
  // monitor of another DPI is that much larger or smaller on the screen.
  UINT dpi = 96;
  int width = 0;  // the outer size as the runtime asked for it, in its pixels
  int height = 0;
  int logicalClientWidth = 0;
  int logicalClientHeight = 0;
  int clientWidth = 0;  // the client area on the screen
  int clientHeight = 0;
  POINT placedAt{};     // the outer corner we last put it at
  POINT shift{};        // that corner less the runtime's (see OnScreen in win32_window.cpp)
  int pointerDown = 0;  // the button held, 0 for none
  POINT lastPointer{};
  bool dragging = false;  // by the caption bar
  bool trackingLeave = false;  // TrackMouseEvent asked for the WM_MOUSELEAVE
  POINT grab{};           // where the cursor holds the window, from its outer corner
  // The client area as last drawn; WM_PAINT copies it back to the screen.
  HBITMAP buffer = nullptr;
  bool bufferDrawn = false;
};

class Win32Backend final : public Backend {
 public:
  explicit Win32Backend(const std::string& appName);
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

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
  double Now() override;
  double SecondsSinceMidnight() override;

  KeyState QueryKeyState(Key k) override;

  NativeWindow ForegroundWindow() override;
  bool SetForeground(NativeWindow w) override;
  bool SetActive(NativeWindow w) override;

  bool WorkArea(PixelRect& out) override;
  bool ChooseMonitor(const std::string& nameOrNumber) override;
  PixelSize ScreenSize() override;
  double PixelsPerInchX() override;
  double PixelsPerInchY() override;
  double DoubleClickSeconds() override;
  int DoubleClickDistance() override;

  bool AnotherInstanceRunning(const std::string& appName) override;
  bool ShowTrayIcon(const std::string& appName) override;
  bool WatchTextFocus(const std::string& appName) override;
  std::string ProgramDirectory() override;
  void MessageBox(const std::string& text, const std::string& title) override;
  void PlaySamples(const std::vector<std::int16_t>& samples, int rate) override;

  // The DPI the runtime's pixels are at: the monitor's that holds the work area.
  UINT ReferenceDpi() const { return referenceDpi_; }

  // From the message-only window a second start sends its command to.
  void QueueCommand(RemoteCommand command);

  // win32_tray.cpp: the notification area's messages for the icon, and its menu's choice.
  void TrayEvent(UINT mouseMessage);
  void AddTrayIcon();

  // The window procedure's way in: a message for one of our windows.
  LRESULT HandleMessage(Win32Window& win, UINT msg, WPARAM wParam, LPARAM lParam);
  Win32Window* Lookup(HWND h);

 private:
  // The wave playing, in memory: PlaySoundW reads it while it plays.
  std::vector<std::uint8_t> wave_;
  void RegisterWindowClass();
  // A window class of this module with the procedure and the name, the rest as in wc.
  ATOM RegisterOwnClass(WNDCLASSEXW wc, WNDPROC proc, const wchar_t* name) const;
  Win32Window* Find(NativeWindow w);
  void Place(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags);
  void Push(EventType type, HWND h, int x = 0, int y = 0, int button = 0);
  void PumpMessages();
  void QueueQuit();
  void StartDrag(Win32Window& win);
  void DragTo(Win32Window& win);
  // The pointer was taken away: the touch ends without its release.
  void CancelTouch(Win32Window& win);
  void ResizeBuffer(Win32Window& win);
  void PaintFromBuffer(Win32Window& win);
  HFONT FontFor(const FontSpec& f, UINT dpi);
  void Rescale(Win32Window& win, UINT dpi, const RECT& suggested);
  // From the runtime's pixels to those of a window at dpi, and back for the pointer.
  int Scale(int v, UINT dpi) const {
    return ::MulDiv(v, static_cast<int>(dpi), static_cast<int>(referenceDpi_));
  }
  int ToDevice(int v) const { return painting_ != nullptr ? Scale(v, painting_->dpi) : v; }
  RECT ToDevice(const PixelRect& r) const;
  int FromDevice(const Win32Window& win, int v) const;

  std::string appName_;
  HINSTANCE instance_ = nullptr;
  ATOM windowClass_ = 0;
  std::map<HWND, Win32Window> windows_;
  std::deque<BackendEvent> events_;
  double countsPerSecond_ = 1;
  LARGE_INTEGER startCount_{};
  HANDLE instanceMutex_ = nullptr;
  // The monitor the pads go to while it is there (ChooseMonitor); empty: the work area's own.
  std::string monitor_;
  bool ChosenMonitorWork(RECT& out) const;
  // win32_instance.cpp: the window a second start finds this copy by
  void ListenForCommands(const std::string& appName);
  ATOM commandClass_ = 0;
  HWND commandWindow_ = nullptr;
  // win32_focus.cpp: the system's focus events, while autoshow asks for them
  void StopWatchingFocus();
  HWINEVENTHOOK focusHook_ = nullptr;
  bool comStarted_ = false;
  // win32_tray.cpp: the hidden window the notification area talks to, while there is an icon
  void RemoveTrayIcon();
  ATOM trayClass_ = 0;
  HWND trayWindow_ = nullptr;
  bool quitQueued_ = false;  // every top-level window hears of the session's end
  // Our own SetWindowPos calls are not the user moving a window.
  int placing_ = 0;

  // Drawing state between BeginPaint and EndPaint.
  HDC screenDc_ = nullptr;  // the screen's DC, kept for fonts and extents
  HDC bufferDc_ = nullptr;  // memory DC the back buffers are drawn through
  Win32Window* painting_ = nullptr;
  HGDIOBJ bufferDcOldBitmap_ = nullptr;
  std::map<std::tuple<std::string, float, int, UINT>, HFONT> fonts_;
  UINT referenceDpi_ = 96;
};

}  // namespace platform::win32
