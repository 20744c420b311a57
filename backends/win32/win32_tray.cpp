// The icon in the notification area: a click shows or hides the keyboard, the right button
// opens its menu. The shell talks to a hidden window of the program's own; when Explorer
// starts again it says so, and the icon is added again.
#include "backends/win32/win32_backend.h"

#include <shellapi.h>

#include <cwchar>

namespace platform::win32 {

namespace {

constexpr UINT kTrayMessage = WM_APP + 0x54;
constexpr UINT kIconId = 1;

// The menu's entries; a WM_COMMAND with one of these ids is a choice in it.
struct MenuEntry {
  UINT id;
  const wchar_t* label;  // nullptr: a separator
  RemoteCommand command;
};
constexpr MenuEntry kMenu[] = {
    {1, L"Show/Hide", RemoteCommand::Toggle},
    {2, L"Ghost mode", RemoteCommand::Ghost},
    {3, nullptr, RemoteCommand::Toggle},
    {4, L"Exit", RemoteCommand::Exit},
};

UINT TaskbarCreated() {
  static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

Win32Backend* BackendOf(HWND h) {
  return reinterpret_cast<Win32Backend*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
}

LRESULT CALLBACK TrayProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  Win32Backend* backend = BackendOf(h);
  if (backend != nullptr) {
    if (msg == kTrayMessage) {
      backend->TrayEvent(static_cast<UINT>(LOWORD(lParam)));
      return 0;
    }
    if (msg == WM_COMMAND) {
      for (const MenuEntry& e : kMenu)
        if (e.label != nullptr && e.id == LOWORD(wParam)) backend->QueueCommand(e.command);
      return 0;
    }
    if (msg != 0 && msg == TaskbarCreated()) {
      backend->AddTrayIcon();
      return 0;
    }
  }
  return ::DefWindowProcW(h, msg, wParam, lParam);
}

NOTIFYICONDATAW IconData(HWND h) {
  NOTIFYICONDATAW d{};
  d.cbSize = sizeof d;
  d.hWnd = h;
  d.uID = kIconId;
  return d;
}

}  // namespace

bool Win32Backend::ShowTrayIcon(const std::string& appName) {
  if (trayWindow_ != nullptr) return true;
  const std::wstring cls = Widen(appName) + L".tray";
  trayClass_ = RegisterOwnClass({}, &TrayProc, cls.c_str());
  if (trayClass_ == 0) return false;
  // A top-level window, never shown: the shell's TaskbarCreated reaches only those, and the
  // menu needs a window to belong to.
  trayWindow_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, MAKEINTATOM(trayClass_), Widen(appName).c_str(),
                                  WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance_, this);
  if (trayWindow_ == nullptr) return false;
  AddTrayIcon();
  return true;
}

void Win32Backend::AddTrayIcon() {
  NOTIFYICONDATAW d = IconData(trayWindow_);
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  d.uCallbackMessage = kTrayMessage;
  d.hIcon = static_cast<HICON>(::LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                            ::GetSystemMetrics(SM_CXSMICON),
                                            ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  if (d.hIcon == nullptr) d.hIcon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
  std::wcsncpy(d.szTip, Widen(appName_).c_str(), sizeof d.szTip / sizeof d.szTip[0] - 1);
  ::Shell_NotifyIconW(NIM_ADD, &d);
}

void Win32Backend::RemoveTrayIcon() {
  if (trayWindow_ == nullptr) return;
  NOTIFYICONDATAW d = IconData(trayWindow_);
  ::Shell_NotifyIconW(NIM_DELETE, &d);
  ::DestroyWindow(trayWindow_);
  trayWindow_ = nullptr;
  if (trayClass_ != 0) ::UnregisterClassW(MAKEINTATOM(trayClass_), instance_);
  trayClass_ = 0;
}

void Win32Backend::TrayEvent(UINT mouseMessage) {
  if (mouseMessage == WM_LBUTTONUP) {
    QueueCommand(RemoteCommand::Toggle);
    return;
  }
  if (mouseMessage != WM_RBUTTONUP && mouseMessage != WM_CONTEXTMENU) return;
  const HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return;
  for (const MenuEntry& e : kMenu)
    ::AppendMenuW(menu, e.label != nullptr ? MF_STRING : MF_SEPARATOR, e.id, e.label);
  POINT at{};
  ::GetCursorPos(&at);
  // Without the foreground the menu would not close when the user clicks elsewhere.
  ::SetForegroundWindow(trayWindow_);
  // The choice comes back as the window's WM_COMMAND.
  ::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, at.x, at.y, 0, trayWindow_, nullptr);
  ::PostMessageW(trayWindow_, WM_NULL, 0, 0);
  ::DestroyMenu(menu);
}

}  // namespace platform::win32
