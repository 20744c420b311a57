// The keyboard's state and the foreground window.
#include "backends/win32/win32_backend.h"

namespace platform::win32 {

KeyState Win32Backend::QueryKeyState(Key k) {
  // The high bit says the key is down now, the low bit that it was pressed since an earlier query,
  // so asking can use up that second answer.
  const SHORT s = ::GetAsyncKeyState(static_cast<int>(k));
  return {(s & 0x8000) != 0, (s & 1) != 0};
}

NativeWindow Win32Backend::ForegroundWindow() { return ToNative(::GetForegroundWindow()); }

bool Win32Backend::SetForeground(NativeWindow w) {
  return ::SetForegroundWindow(ToHwnd(w)) != FALSE;
}

bool Win32Backend::SetActive(NativeWindow w) { return ::SetActiveWindow(ToHwnd(w)) != nullptr; }

}  // namespace platform::win32
