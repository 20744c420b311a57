// Per-monitor DPI. The runtime converts twips with one factor, that of the monitor holding
// the work area; a window on another monitor is scaled here, its size, its drawing, its
// fonts and its pointer, so that it keeps its size in twips there too.
#include "backends/win32/win32_backend.h"

namespace platform::win32 {

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
// shcore's GetDpiForMonitor; 0 asks for the effective DPI.
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
constexpr int kEffectiveDpi = 0;

// Looked up, so that the .exe still starts on a system without them.
template <typename Fn>
Fn Lookup(const wchar_t* module, const char* name, bool load) {
  HMODULE m = ::GetModuleHandleW(module);
  if (m == nullptr && load) m = ::LoadLibraryW(module);
  const FARPROC proc = m != nullptr ? ::GetProcAddress(m, name) : nullptr;
  // Through void (*)(): the one function type every other one may be cast from unwarned.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

}  // namespace

UINT MonitorDpi(HMONITOR monitor, UINT fallback) {
  static const auto getDpiForMonitor =
      Lookup<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor", true);
  UINT x = 0;
  UINT y = 0;
  if (monitor != nullptr && getDpiForMonitor != nullptr &&
      SUCCEEDED(getDpiForMonitor(monitor, kEffectiveDpi, &x, &y)) && x != 0)
    return x;
  return fallback;
}

UINT WindowDpi(HWND h, UINT fallback) {
  static const auto getDpiForWindow =
      Lookup<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow", false);
  if (getDpiForWindow != nullptr) {
    if (const UINT dpi = getDpiForWindow(h); dpi != 0) return dpi;
  }
  return MonitorDpi(::MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), fallback);
}

int Win32Backend::FromDevice(const Win32Window& win, int v) const {
  return ::MulDiv(v, static_cast<int>(referenceDpi_), static_cast<int>(win.dpi));
}

// WM_DPICHANGED, and a window made on a monitor of another DPI: the outer rectangle the
// system suggests, the client area and back buffer to match, and everything drawn again
// with fonts made for the new DPI.
void Win32Backend::Rescale(Win32Window& win, UINT dpi, const RECT& suggested) {
  win.dpi = dpi;
  win.clientWidth = Scale(win.logicalClientWidth, dpi);
  win.clientHeight = Scale(win.logicalClientHeight, dpi);
  ResizeBuffer(win);
  win.bufferDrawn = false;
  // Not through Place: where the window went is news to the runtime if it moved.
  ::SetWindowPos(win.hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // Its WM_PAINT asks the runtime for the whole window again.
  ::InvalidateRect(win.hwnd, nullptr, FALSE);
}

}  // namespace platform::win32
