// The message box: modal, OK only.
#include "backends/win32/win32_backend.h"

namespace platform::win32 {

void Win32Backend::MessageBox(const std::string& text, const std::string& title) {
  // Topmost: the pads are, and a box behind them could not be closed.
  ::MessageBoxW(nullptr, Widen(text).c_str(), Widen(title).c_str(),
                MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
}

}  // namespace platform::win32
