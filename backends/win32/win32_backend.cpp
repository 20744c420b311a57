/*
 * Owns the shared GDI handles and the clock's start, queues what happens to the windows as events,
 * and answers for the time, the monitors and the program's folder. PumpMessages dispatches the
 * thread's Windows messages; their handlers add to events_ through Push, and PollEvent hands the
 * entries out oldest first. WaitForEvent sleeps but dispatches nothing, so PollEvent has to follow
 * it. The constructor sets referenceDpi_, the base from which drawing is scaled for windows on
 * monitors of another DPI.
 */
#include "backends/win32/win32_backend.h"
#include "backends/win32/win32_connect.h"

#include <cmath>
#include <string>
#include <vector>

namespace platform::win32 {

std::unique_ptr<Backend> CreateWin32Backend(const std::string& appName) {
  return std::make_unique<Win32Backend>(appName);
}

Win32Backend::Win32Backend(const std::string& appName) : appName_(appName) {
  // The manifest makes the process per-monitor DPI aware: pixels are the screen's own.
  instance_ = ::GetModuleHandleW(nullptr);
  LARGE_INTEGER freq;
  ::QueryPerformanceFrequency(&freq);
  countsPerSecond_ = static_cast<double>(freq.QuadPart);
  ::QueryPerformanceCounter(&startCount_);
  screenDc_ = ::GetDC(nullptr);
  bufferDc_ = ::CreateCompatibleDC(screenDc_);
  ::SetBkMode(bufferDc_, TRANSPARENT);
  // The pads are placed in the work area, so its monitor's DPI is the runtime's.
  referenceDpi_ = static_cast<UINT>(::GetDeviceCaps(screenDc_, LOGPIXELSX));
  RECT work;
  if (::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    const HMONITOR monitor =
        ::MonitorFromPoint(POINT{work.left, work.top}, MONITOR_DEFAULTTOPRIMARY);
    // The screen DC's value goes in as the fallback, so referenceDpi_ stays usable as the divisor
    // in Scale where the system has no per-monitor DPI.
    referenceDpi_ = MonitorDpi(monitor, referenceDpi_);
  }
  RegisterWindowClass();
}

// A window class cannot be unregistered while a window of it exists, so the windows go first.
// DestroyWindow sends its messages before it returns, while the loop stands on an entry of
// windows_, so no handler may erase that entry meanwhile. The fonts can go before bufferDc_
// because DrawText and TextExtent select the old font back after use.
Win32Backend::~Win32Backend() {
  RemoveTrayIcon();
  StopWatchingFocus();
  for (auto& [hwnd, win] : windows_) {
    ::DestroyWindow(hwnd);
    if (win.buffer != nullptr) ::DeleteObject(win.buffer);
  }
  windows_.clear();
  for (auto& [spec, font] : fonts_) ::DeleteObject(font);
  if (bufferDc_ != nullptr) ::DeleteDC(bufferDc_);
  if (screenDc_ != nullptr) ::ReleaseDC(nullptr, screenDc_);
  if (windowClass_ != 0) ::UnregisterClassW(MAKEINTATOM(windowClass_), instance_);
  if (commandWindow_ != nullptr) ::DestroyWindow(commandWindow_);
  if (commandClass_ != 0) ::UnregisterClassW(MAKEINTATOM(commandClass_), instance_);
  if (instanceMutex_ != nullptr) ::CloseHandle(instanceMutex_);
}

// ---------------------------------------------------------------- events

void Win32Backend::Push(EventType type, HWND h, int x, int y, int button) {
  BackendEvent e;
  e.type = type;
  e.window = ToNative(h);
  e.x = x;
  e.y = y;
  e.button = button;
  e.time = Now();
  events_.push_back(e);
}

void Win32Backend::QueueQuit() {
  if (quitQueued_) return;
  quitQueued_ = true;
  Push(EventType::Quit, nullptr);
}

void Win32Backend::PumpMessages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT belongs to no window, so dispatching it would lose it. It becomes a Quit event
    // instead, and the loop goes on to empty the message queue.
    if (msg.message == WM_QUIT) {
      QueueQuit();
      continue;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

void Win32Backend::WaitForEvent(double timeoutSeconds) {
  // Entries already in events_ raise no new Windows message, so sleeping now would hold them back
  // until something else woke the thread.
  if (!events_.empty()) return;
  const int wait = WaitMilliseconds(timeoutSeconds);
  // A negative wait means no time limit. Merely cast, -2 would become a finite wait of about 49
  // days.
  const DWORD ms = wait < 0 ? INFINITE : static_cast<DWORD>(wait);
  // MWMO_INPUTAVAILABLE: messages already seen by an earlier peek wake us as well.
  ::MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

bool Win32Backend::PollEvent(BackendEvent& out) {
  if (events_.empty()) PumpMessages();
  if (events_.empty()) return false;
  out = events_.front();
  events_.pop_front();
  return true;
}

double Win32Backend::Now() {
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  // The counts are subtracted as integers before the conversion, so a large counter value costs no
  // precision. At 10,000,000 counts a second, a difference of 25,000,000 gives 2.5.
  return static_cast<double>(now.QuadPart - startCount_.QuadPart) / countsPerSecond_;
}

double Win32Backend::SecondsSinceMidnight() {
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  // Local wall-clock time, from 0 to just under 86400: 01:02:03.500 gives 3723.5. It jumps when
  // the clock is set, so intervals are measured with Now.
  return t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds / 1000.0;
}

// ---------------------------------------------------------------- the desktop

namespace {

BOOL CALLBACK CollectMonitor(HMONITOR m, HDC, LPRECT, LPARAM list) {
  reinterpret_cast<std::vector<HMONITOR>*>(list)->push_back(m);
  return TRUE;
}

}  // namespace

// The work area of the monitor of that device name (\\.\DISPLAY2) or number, from 1 in the
// system's order; false when there is none.
bool Win32Backend::ChosenMonitorWork(RECT& out) const {
  std::vector<HMONITOR> monitors;
  ::EnumDisplayMonitors(nullptr, nullptr, &CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    MONITORINFOEXW info{};
    // The size of the EX structure is what makes GetMonitorInfoW fill in szDevice as well.
    info.cbSize = sizeof info;
    // A monitor that cannot be queried is skipped but still uses up its number, so those after it
    // keep theirs.
    if (!::GetMonitorInfoW(monitors[i], &info)) continue;
    if (Narrow(info.szDevice) == monitor_ || std::to_string(i + 1) == monitor_) {
      out = info.rcWork;
      return true;
    }
  }
  return false;
}

bool Win32Backend::ChooseMonitor(const std::string& nameOrNumber) {
  // The choice is kept even when the monitor is absent and the result is false. WorkArea looks it
  // up again on each call, so it takes effect once the monitor appears; an empty string drops the
  // choice.
  monitor_ = nameOrNumber;
  RECT r;
  return monitor_.empty() || ChosenMonitorWork(r);
}

bool Win32Backend::WorkArea(PixelRect& out) {
  RECT r;
  // One of the two calls fills r: the chosen monitor's lookup, or the system's work area when
  // nothing is chosen or the choice is not found.
  if ((monitor_.empty() || !ChosenMonitorWork(r)) &&
      !::SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0))
    return false;
  out = {r.left, r.top, r.right, r.bottom};
  return true;
}

PixelSize Win32Backend::ScreenSize() {
  return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

double Win32Backend::PixelsPerInchX() { return referenceDpi_; }
double Win32Backend::PixelsPerInchY() { return referenceDpi_; }

double Win32Backend::DoubleClickSeconds() { return ::GetDoubleClickTime() / 1000.0; }

// The system's rectangle is centred on the first click.
int Win32Backend::DoubleClickDistance() { return ::GetSystemMetrics(SM_CXDOUBLECLK) / 2; }

// ---------------------------------------------------------------- the program

std::string Win32Backend::ProgramDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return ".";
    // A path that does not fit is cut off and n equals the buffer size, so only a smaller n is a
    // whole path. Otherwise the buffer doubles, from 260 to 520 characters and so on.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return ".";
  return Narrow(path.substr(0, slash));
}

}  // namespace platform::win32
