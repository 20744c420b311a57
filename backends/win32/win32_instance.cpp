// One running copy per program: a named mutex, held until the process ends. The copy that
// holds it has a message-only window, through which a second start tells it what it was
// started for: a registered message, sent only to a window of this user's.
#include "backends/win32/win32_backend.h"
#include "backends/win32/win32_connect.h"

#include <vector>

namespace platform::win32 {

namespace {

constexpr wchar_t kCommandMessage[] = L"Tastra.RemoteCommand";

std::wstring CommandClass(const std::string& appName) { return Widen(appName) + L".commands"; }

UINT CommandMessage() {
  static const UINT message = ::RegisterWindowMessageW(kCommandMessage);
  return message;
}

LRESULT CALLBACK CommandProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  } else if (msg != 0 && msg == CommandMessage()) {
    auto* backend = reinterpret_cast<Win32Backend*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
    if (backend != nullptr && IsRemoteCommand(static_cast<long>(wParam)))
      backend->QueueCommand(static_cast<RemoteCommand>(wParam));
    return 1;
  }
  return ::DefWindowProcW(h, msg, wParam, lParam);
}

// The user a process runs as, as a SID's bytes; empty when it cannot be read.
std::vector<BYTE> ProcessUser(HANDLE process) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> info(size);
  std::vector<BYTE> sid;
  if (size != 0 && ::GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
    const PSID user = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
    const BYTE* bytes = static_cast<const BYTE*>(user);
    sid.assign(bytes, bytes + ::GetLengthSid(user));
  }
  ::CloseHandle(token);
  return sid;
}

bool WindowOfThisUser(HWND h) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(h, &pid);
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return false;
  const std::vector<BYTE> theirs = ProcessUser(process);
  ::CloseHandle(process);
  return !theirs.empty() && theirs == ProcessUser(::GetCurrentProcess());
}

}  // namespace

bool Win32Backend::AnotherInstanceRunning(const std::string& appName) {
  if (instanceMutex_ != nullptr) return false;  // this copy holds the name already
  // Local\: one copy per desktop session; tastra3 and tastra do not exclude each other.
  const std::wstring name = L"Local\\" + Widen(appName) + L".single-instance";
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
  const DWORD error = ::GetLastError();
  if (mutex == nullptr) return error == ERROR_ACCESS_DENIED;  // held by another user's copy
  if (error == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return true;
  }
  instanceMutex_ = mutex;
  ListenForCommands(appName);
  return false;
}

void Win32Backend::ListenForCommands(const std::string& appName) {
  const std::wstring cls = CommandClass(appName);
  commandClass_ = RegisterOwnClass({}, &CommandProc, cls.c_str());
  if (commandClass_ == 0) return;
  commandWindow_ = ::CreateWindowExW(0, MAKEINTATOM(commandClass_), L"", 0, 0, 0, 0, 0,
                                     HWND_MESSAGE, nullptr, instance_, this);
}

void Win32Backend::QueueCommand(RemoteCommand command) {
  Push(EventType::Command, nullptr, static_cast<int>(command));
}

bool TellRunningCopy(const std::string& appName, RemoteCommand command) {
  const std::wstring cls = CommandClass(appName);
  const HWND h = ::FindWindowExW(HWND_MESSAGE, nullptr, cls.c_str(), nullptr);
  if (h == nullptr || !WindowOfThisUser(h)) return false;
  DWORD_PTR answer = 0;
  // A copy that hangs is not waited for long.
  return ::SendMessageTimeoutW(h, CommandMessage(), static_cast<WPARAM>(command), 0,
                               SMTO_ABORTIFHUNG, 5000, &answer) != 0 &&
         answer == 1;
}

}  // namespace platform::win32
