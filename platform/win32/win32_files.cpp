// Replacing a file whole on Windows: a temporary file beside it, flushed, then moved over it.
#include "platform/textfile.h"
#include "platform/win32/win32_text.h"

namespace platform {

namespace {

std::wstring DirectoryOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L".";
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0)
      return false;
    done += written;
  }
  return true;
}

}  // namespace

bool ReplaceFileAtomically(const std::string& path, const std::string& bytes) {
  const std::wstring target = win32::Widen(path);
  wchar_t temp[MAX_PATH];
  // In the same directory: a move across volumes would not be atomic.
  if (::GetTempFileNameW(DirectoryOf(target).c_str(), L"tas", 0, temp) == 0) return false;
  const HANDLE file =
      ::CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ::DeleteFileW(temp);
    return false;
  }
  const bool written = WriteAll(file, bytes) && ::FlushFileBuffers(file);
  ::CloseHandle(file);
  if (!written ||
      !::MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ::DeleteFileW(temp);
    return false;
  }
  return true;
}

}  // namespace platform
