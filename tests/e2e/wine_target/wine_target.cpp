// The application the end-to-end tests type into: one window with an edit control that
// logs, one line each, what reached it and whether it was the foreground window then.
//   C <code point> <fg>   a character (WM_CHAR)
//   K <virtual key> <fg>  a key press (WM_KEYDOWN)
//   A <0|1>               the window lost or gained the activation
//   R                     ready: shown and in the foreground
// Usage: wine_target.exe LOGFILE [fullscreen]; full screen, it is a borderless window over the
// whole screen, as a video player or a game has.
// Posted WM_APP + 1 it gives the keyboard focus to its button, WM_APP + 2 to its edit control.
// wine_target.exe post CLASS MESSAGE WPARAM LPARAM: posts that message to the top-level window
// of that class, as the shell does to a notification icon's window; status 1 when there is none.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HWND mainWindow = nullptr;
HWND editWindow = nullptr;
HWND buttonWindow = nullptr;
WNDPROC editProc = nullptr;
FILE* logFile = nullptr;

void Log(const char* kind, unsigned value, bool withForeground) {
  if (withForeground) {
    std::fprintf(logFile, "%s %u %d\n", kind, value, ::GetForegroundWindow() == mainWindow ? 1 : 0);
  } else {
    std::fprintf(logFile, "%s %u\n", kind, value);
  }
  std::fflush(logFile);
}

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CHAR) Log("C", static_cast<unsigned>(wParam), true);
  if (msg == WM_KEYDOWN) Log("K", static_cast<unsigned>(wParam), true);
  return ::CallWindowProcW(editProc, h, msg, wParam, lParam);
}

LRESULT CALLBACK MainProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ACTIVATE:
      Log("A", LOWORD(wParam) != WA_INACTIVE ? 1 : 0, false);
      break;
    case WM_APP + 1:
      ::SetFocus(buttonWindow);
      return 0;
    case WM_APP + 2:
      ::SetFocus(editWindow);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(h, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "post") == 0) {
    const std::string cls = argv[2];
    const HWND h = ::FindWindowW(std::wstring(cls.begin(), cls.end()).c_str(), nullptr);
    return h != nullptr && ::PostMessageW(h, static_cast<UINT>(std::strtoul(argv[3], nullptr, 0)),
                                          std::strtoul(argv[4], nullptr, 0),
                                          std::strtol(argv[5], nullptr, 0))
               ? 0
               : 1;
  }
  if (argc < 2) return 2;
  logFile = std::fopen(argv[1], "wb");  // LF line ends for the shell
  if (logFile == nullptr) return 2;
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = &MainProc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"TastraTestTarget";
  ::RegisterClassW(&wc);
  if (argc > 2 && std::strcmp(argv[2], "fullscreen") == 0)
    mainWindow = ::CreateWindowExW(0, wc.lpszClassName, L"Target", WS_POPUP, 0, 0,
                                   ::GetSystemMetrics(SM_CXSCREEN),
                                   ::GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance,
                                   nullptr);
  else
    mainWindow = ::CreateWindowExW(0, wc.lpszClassName, L"Target", WS_OVERLAPPEDWINDOW, 300, 250,
                                   400, 120, nullptr, nullptr, instance, nullptr);
  const HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10,
                                      360, 30, mainWindow, nullptr, instance, nullptr);
  editWindow = edit;
  buttonWindow = ::CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE, 10, 50, 60, 24,
                                   mainWindow, nullptr, instance, nullptr);
  editProc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc)));
  ::ShowWindow(mainWindow, SW_SHOW);
  ::SetForegroundWindow(mainWindow);
  ::SetFocus(edit);
  std::fprintf(logFile, "R\n");
  std::fflush(logFile);
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  std::fclose(logFile);
  return 0;
}
