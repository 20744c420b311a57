// Lines for the user of a GUI program: Explorer and cmd.exe give it no stdout or stderr, so
// what it says there would be lost.
#include <io.h>

#include <cstdio>
#include <string>

#include "os/os.h"
#include "os/win32/win32_text.h"

namespace platform::os {

namespace {

// A console, a file or a pipe: somebody reads what is written to it.
bool Usable(DWORD which) {
  const HANDLE h = ::GetStdHandle(which);
  return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetFileType(h) != FILE_TYPE_UNKNOWN;
}

void Box(const std::string& text, const std::string& title, UINT icon) {
  // Topmost: the pads are, and a box behind them could not be closed.
  ::MessageBoxW(nullptr, win32::Widen(text).c_str(), win32::Widen(title).c_str(),
                MB_OK | icon | MB_TOPMOST | MB_SETFOREGROUND);
}

}  // namespace

void SayToUser(const std::string& line, const std::string& title) {
  if (Usable(STD_ERROR_HANDLE)) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), line.c_str());
    std::fflush(stderr);
    return;
  }
  Box(line, title, MB_ICONWARNING);
}

// NOTE: cmd.exe does not wait for a GUI program, so its prompt may come before the answer.
void AnswerOnStdout(const std::string& text, const std::string& title) {
  if (!Usable(STD_OUTPUT_HANDLE)) {
    if (::AttachConsole(ATTACH_PARENT_PROCESS) == 0) {
      std::string lines = text;
      while (!lines.empty() && lines.back() == '\n') lines.pop_back();
      Box(lines, title, MB_ICONINFORMATION);
      return;
    }
    std::freopen("CONOUT$", "w", stdout);
  }
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace platform::os
