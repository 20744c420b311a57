// One native top-level window per form, and the window procedure that turns its messages
// into backend events.
#include <string>

#include "backends/win32/win32_backend.h"

#include <tpcshrd.h>

namespace platform::win32 {

namespace {

constexpr wchar_t kClassName[] = L"TastraPad";
constexpr DWORD kFramedStyle = WS_CAPTION | WS_SYSMENU;  // fixed: no size box, no min or max
constexpr DWORD kPopupStyle = WS_POPUP;
// A pad never takes the activation, from the first moment on.
constexpr DWORD kBaseExStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
// The bits the runtime decides; every other bit belongs to the backend.
constexpr DWORD kRuntimeExBits = WS_EX_LAYERED | WS_EX_TRANSPARENT;

// A finger held on a key is the key repeating: no wait to tell a press-and-hold (a right
// click) from a tap, no flicks, no rings drawn under the finger or the pen.
constexpr DWORD kTabletGesturesOff = TABLET_DISABLE_PRESSANDHOLD | TABLET_DISABLE_PENTAPFEEDBACK |
                                     TABLET_DISABLE_PENBARRELFEEDBACK | TABLET_DISABLE_FLICKS;
// Read by the pen and touch service of the system, which knows it by this atom's name.
constexpr wchar_t kTabletPenProperty[] = L"MicrosoftTabletPenServiceProperty";

using SetWindowFeedbackSettingFn = BOOL(WINAPI*)(HWND, FEEDBACK_TYPE, DWORD, UINT32, const void*);

// Windows 8 and later: looked up, so that the .exe still starts on a system without it.
SetWindowFeedbackSettingFn FeedbackSetter() {
  static const SetWindowFeedbackSettingFn setter = [] {
    const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    const FARPROC proc =
        user32 != nullptr ? ::GetProcAddress(user32, "SetWindowFeedbackSetting") : nullptr;
    // Through void (*)(): the one function type every other one may be cast from unwarned.
    return reinterpret_cast<SetWindowFeedbackSettingFn>(reinterpret_cast<void (*)()>(proc));
  }();
  return setter;
}

void TurnOffTouchGestures(HWND h) {
  ::SetPropW(h, kTabletPenProperty,
             reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(kTabletGesturesOff)));
  const SetWindowFeedbackSettingFn setFeedback = FeedbackSetter();
  if (setFeedback == nullptr) return;
  const BOOL off = FALSE;
  for (const FEEDBACK_TYPE feedback :
       {FEEDBACK_TOUCH_CONTACTVISUALIZATION, FEEDBACK_PEN_BARRELVISUALIZATION, FEEDBACK_PEN_TAP,
        FEEDBACK_PEN_DOUBLETAP, FEEDBACK_PEN_PRESSANDHOLD, FEEDBACK_PEN_RIGHTTAP,
        FEEDBACK_TOUCH_TAP, FEEDBACK_TOUCH_DOUBLETAP, FEEDBACK_TOUCH_PRESSANDHOLD,
        FEEDBACK_TOUCH_RIGHTTAP, FEEDBACK_GESTURE_PRESSANDTAP})
    setFeedback(h, feedback, 0, sizeof off, &off);
}

// Where a window goes for the runtime's outer rectangle: that rectangle at the program's
// scale 1 (a system whose frame differs a little only shifts the client area), else the
// system's frame around the client area where the runtime put it: the scale makes the
// runtime's frame larger or smaller than the system draws it.
PixelRect OnScreen(const PixelRect& outer, int clientWidth, int clientHeight, DWORD style,
                   double programScale) {
  if (programScale == 1) return outer;
  RECT frame{0, 0, clientWidth, clientHeight};
  ::AdjustWindowRectEx(&frame, style, FALSE, kBaseExStyle);
  const int side = (outer.Width() - clientWidth) / 2;
  const int top = outer.Height() - clientHeight - side;
  const int x = outer.left + side + frame.left, y = outer.top + top + frame.top;
  return {x, y, x + frame.right - frame.left, y + frame.bottom - frame.top};
}

int LowSigned(LPARAM lp) { return static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lp))); }
int HighSigned(LPARAM lp) { return static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lp))); }

LRESULT CALLBACK WindowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETMINMAXINFO:
      // NOTE: DefWindowProc holds a captioned window to the minimum tracking size, in
      // CreateWindowEx (before WM_NCCREATE) and SetWindowPos too; the collapsed strip is
      // narrower than that.
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {1, 1};
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_TABLET_QUERYSYSTEMGESTURESTATUS:
      return kTabletGesturesOff;
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      ::SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      break;
    }
    default:
      break;
  }
  auto* backend = reinterpret_cast<Win32Backend*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
  if (backend != nullptr) {
    if (Win32Window* win = backend->Lookup(h))
      return backend->HandleMessage(*win, msg, wParam, lParam);
  }
  return ::DefWindowProcW(h, msg, wParam, lParam);
}

}  // namespace

void Win32Backend::RegisterWindowClass() {
  WNDCLASSEXW wc{};
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // The program's icon (resource 1), for the caption, Alt+Tab and the task manager; none
  // in an .exe built without it.
  wc.hIcon = static_cast<HICON>(::LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                             ::GetSystemMetrics(SM_CXICON),
                                             ::GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  wc.hIconSm = static_cast<HICON>(::LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               ::GetSystemMetrics(SM_CXSMICON),
                                               ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  // No background brush and no CS_DBLCLKS: the window paints all of itself, and the
  // runtime tells a double click from two presses on its own.
  windowClass_ = RegisterOwnClass(wc, &WindowProc, kClassName);
}

ATOM Win32Backend::RegisterOwnClass(WNDCLASSEXW wc, WNDPROC proc, const wchar_t* name) const {
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance_;
  wc.lpszClassName = name;
  return ::RegisterClassExW(&wc);
}

Win32Window* Win32Backend::Lookup(HWND h) {
  auto it = windows_.find(h);
  return it == windows_.end() ? nullptr : &it->second;
}

Win32Window* Win32Backend::Find(NativeWindow w) { return Lookup(ToHwnd(w)); }

void Win32Backend::Place(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  ++placing_;
  ::SetWindowPos(h, after, x, y, cx, cy, flags | SWP_NOACTIVATE);
  --placing_;
}

NativeWindow Win32Backend::CreateNativeWindow(const WindowSpec& spec) {
  const DWORD style = spec.framed ? kFramedStyle : kPopupStyle;
  const PixelRect at =
      OnScreen(spec.outer, spec.clientWidth, spec.clientHeight, style, programScale);
  ++placing_;
  HWND h = ::CreateWindowExW(kBaseExStyle, kClassName, Widen(spec.caption).c_str(), style,
                             at.left, at.top, at.Width(), at.Height(), nullptr, nullptr,
                             instance_, this);
  --placing_;
  if (h == nullptr) return 0;
  TurnOffTouchGestures(h);
  Win32Window& win = windows_[h];
  win.hwnd = h;
  win.framed = spec.framed;
  win.dpi = referenceDpi_;
  win.width = at.Width();
  win.height = at.Height();
  win.logicalClientWidth = win.clientWidth = spec.clientWidth;
  win.logicalClientHeight = win.clientHeight = spec.clientHeight;
  win.placedAt = {at.left, at.top};
  win.shift = {at.left - spec.outer.left, at.top - spec.outer.top};
  ResizeBuffer(win);
  // Made on a monitor of another DPI: that monitor's size from the start.
  if (const UINT dpi = WindowDpi(h, referenceDpi_); dpi != referenceDpi_) {
    const RECT suggested{at.left, at.top, at.left + Scale(win.width, dpi),
                         at.top + Scale(win.height, dpi)};
    ++placing_;
    Rescale(win, dpi, suggested);
    --placing_;
  }

  // NOTE: the runtime lays its pads out for fixed frame offsets and its rectangle wins;
  // a system whose tool-window frame differs only shifts the client area by a pixel or two.
  RECT frame{0, 0, spec.clientWidth, spec.clientHeight};
  ::AdjustWindowRectEx(&frame, style, FALSE, kBaseExStyle);
  if (-frame.left != spec.clientOffsetX || -frame.top != spec.clientOffsetY) {
    const std::wstring note = L"tastra: the system's frame puts the client area at " +
                              std::to_wstring(-frame.left) + L"," + std::to_wstring(-frame.top) +
                              L", the layout at " + std::to_wstring(spec.clientOffsetX) + L"," +
                              std::to_wstring(spec.clientOffsetY) + L"\n";
    ::OutputDebugStringW(note.c_str());
  }
  return ToNative(h);
}

void Win32Backend::DestroyNativeWindow(NativeWindow w) {
  Win32Window* win = Find(w);
  if (win == nullptr) return;
  const HWND h = win->hwnd;
  const HBITMAP buffer = win->buffer;
  if (painting_ == win) EndPaint();
  windows_.erase(h);  // first: the messages of the destruction go to DefWindowProc
  ::RemovePropW(h, kTabletPenProperty);
  ::DestroyWindow(h);
  if (buffer != nullptr) ::DeleteObject(buffer);
}

void Win32Backend::SetGeometry(NativeWindow w, const PixelRect& outer, int clientWidth,
                               int clientHeight) {
  Win32Window* win = Find(w);
  if (win == nullptr) return;
  const PixelRect at =
      OnScreen(outer, clientWidth, clientHeight, win->framed ? kFramedStyle : kPopupStyle,
               programScale);
  win->placedAt = {at.left, at.top};
  win->shift = {at.left - outer.left, at.top - outer.top};
  win->width = at.Width();
  win->height = at.Height();
  win->logicalClientWidth = clientWidth;
  win->logicalClientHeight = clientHeight;
  const auto scaled = [&](int v) { return Scale(v, win->dpi); };
  Place(win->hwnd, nullptr, at.left, at.top, scaled(win->width), scaled(win->height),
        SWP_NOZORDER);
  if (scaled(clientWidth) != win->clientWidth || scaled(clientHeight) != win->clientHeight) {
    win->clientWidth = scaled(clientWidth);
    win->clientHeight = scaled(clientHeight);
    ResizeBuffer(*win);
  }
}

void Win32Backend::SetVisible(NativeWindow w, bool visible) {
  Win32Window* win = Find(w);
  if (win == nullptr) return;
  ++placing_;
  ::ShowWindow(win->hwnd, visible ? SW_SHOWNOACTIVATE : SW_HIDE);
  --placing_;
}

void Win32Backend::Raise(NativeWindow w) {
  if (Win32Window* win = Find(w)) Place(win->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void Win32Backend::SetTopmost(NativeWindow w) {
  if (Win32Window* win = Find(w))
    Place(win->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void Win32Backend::SetOpacity(NativeWindow w, std::uint8_t alpha) {
  if (Win32Window* win = Find(w)) ::SetLayeredWindowAttributes(win->hwnd, 0, alpha, LWA_ALPHA);
}

void Win32Backend::SetWindowFlags(NativeWindow w, const WindowFlags& flags) {
  Win32Window* win = Find(w);
  if (win == nullptr) return;
  const DWORD asked = (flags.layered ? WS_EX_LAYERED : 0) |
                      (flags.clickThrough ? WS_EX_TRANSPARENT : 0);
  const auto current = static_cast<DWORD>(::GetWindowLongPtrW(win->hwnd, GWL_EXSTYLE));
  const DWORD wanted = (current & ~kRuntimeExBits) | asked | kBaseExStyle;
  if (wanted != current) ::SetWindowLongPtrW(win->hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(wanted));
}

void Win32Backend::HideFromTaskList(NativeWindow w) {
  Win32Window* win = Find(w);
  if (win == nullptr) return;
  const auto current = static_cast<DWORD>(::GetWindowLongPtrW(win->hwnd, GWL_EXSTYLE));
  const DWORD wanted = (current & ~static_cast<DWORD>(WS_EX_APPWINDOW)) | WS_EX_TOOLWINDOW;
  if (wanted != current) ::SetWindowLongPtrW(win->hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(wanted));
}

// ---------------------------------------------------------------- moved by the user

void Win32Backend::StartDrag(Win32Window& win) {
  POINT cursor;
  RECT outer;
  if (!::GetCursorPos(&cursor) || !::GetWindowRect(win.hwnd, &outer)) return;
  win.dragging = true;
  win.grab = {cursor.x - outer.left, cursor.y - outer.top};
  ::SetCapture(win.hwnd);
}

// Not through Place: WM_WINDOWPOSCHANGED tells the runtime where the window went.
void Win32Backend::DragTo(Win32Window& win) {
  POINT cursor;
  if (!::GetCursorPos(&cursor)) return;
  ::SetWindowPos(win.hwnd, nullptr, cursor.x - win.grab.x, cursor.y - win.grab.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Backend::CancelTouch(Win32Window& win) {
  win.dragging = false;
  if (win.pointerDown == 0) return;
  Push(EventType::PointerCancel, win.hwnd, win.lastPointer.x, win.lastPointer.y, win.pointerDown);
  win.pointerDown = 0;
}

// ---------------------------------------------------------------- messages

LRESULT Win32Backend::HandleMessage(Win32Window& win, UINT msg, WPARAM wParam, LPARAM lParam) {
  const HWND h = win.hwnd;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      win.pointerDown = msg == WM_LBUTTONDOWN ? 1 : 2;
      win.lastPointer = {FromDevice(win, LowSigned(lParam)), FromDevice(win, HighSigned(lParam))};
      ::SetCapture(h);
      Push(EventType::PointerDown, h, win.lastPointer.x, win.lastPointer.y, win.pointerDown);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      if (win.dragging) {
        win.dragging = false;  // first: releasing the capture reports WM_CAPTURECHANGED
        ::ReleaseCapture();
        return 0;
      }
      win.lastPointer = {FromDevice(win, LowSigned(lParam)), FromDevice(win, HighSigned(lParam))};
      if (win.pointerDown != 0) {
        win.pointerDown = 0;  // first: releasing the capture reports WM_CAPTURECHANGED
        ::ReleaseCapture();
      }
      Push(EventType::PointerUp, h, win.lastPointer.x, win.lastPointer.y,
           msg == WM_LBUTTONUP ? 1 : 2);
      return 0;
    case WM_MOUSEMOVE:
      if (win.dragging) {
        DragTo(win);
        return 0;
      }
      win.lastPointer = {FromDevice(win, LowSigned(lParam)), FromDevice(win, HighSigned(lParam))};
      if (!win.trackingLeave) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, h, 0};
        win.trackingLeave = TrackMouseEvent(&track) != FALSE;
      }
      Push(EventType::PointerMove, h, win.lastPointer.x, win.lastPointer.y,
           (wParam & MK_LBUTTON) != 0   ? 1
           : (wParam & MK_RBUTTON) != 0 ? 2
                                        : 0);
      return 0;
    case WM_MOUSELEAVE:
      win.trackingLeave = false;
      Push(EventType::PointerLeave, h);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the pointer while a key was held, or the system cancelled the mode
      // for a dialog of its own (DefWindowProc's WM_CANCELMODE lets the capture go): the
      // release would never come and the key would repeat for ever.
      CancelTouch(win);
      return 0;
    case WM_NCLBUTTONDOWN:
      // HACK: Wine's DefWindowProc activates a window whose caption is pressed, no-activate
      // or not, and so does its move loop; the pad moves itself instead.
      if (wParam == HTCAPTION) {
        StartDrag(win);
        return 0;
      }
      break;
    case WM_CLOSE:
      Push(EventType::CloseRequest, h);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintFromBuffer(win);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (placing_ == 0 && (pos->flags & SWP_NOMOVE) == 0 &&
          (pos->x != win.placedAt.x || pos->y != win.placedAt.y)) {
        win.placedAt = {pos->x, pos->y};
        Push(EventType::Moved, h, pos->x - win.shift.x, pos->y - win.shift.y);
      }
      break;
    }
    case WM_DISPLAYCHANGE:
      // Monitors came or went: the chosen one may have. Without one the pads stay as ever.
      if (!monitor_.empty()) Push(EventType::WorkAreaChanged, nullptr);
      break;
    case WM_DPICHANGED:
      // Moved to a monitor of another DPI (or that monitor's DPI changed).
      Rescale(win, LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_QUERYENDSESSION:
      // The shutdown runs now, settings saved: once WM_ENDSESSION has been answered the
      // process may end at any moment. A log-off that is cancelled later still ends us.
      QueueQuit();
      return TRUE;
    case WM_ENDSESSION:
      // The process may be ended as soon as this returns: the shutdown runs here and now.
      if (wParam != 0 && quitNow) quitNow();
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(h, msg, wParam, lParam);
}

}  // namespace platform::win32
