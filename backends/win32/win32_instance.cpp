// One running copy per program: a named mutex, held until the process ends.
#include "backends/win32/win32_backend.h"

namespace platform::win32 {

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
  return false;
}

}  // namespace platform::win32
