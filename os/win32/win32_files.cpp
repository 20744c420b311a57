// Replacing a file whole on Windows: a temporary file beside it, flushed, then moved over it.
#include "os/win32/win32_files.h"

#include <string>

#include "os/os.h"
#include "os/win32/win32_text.h"

namespace platform {

namespace win32 {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// "\\?\C:\dir\f" as "C:\dir\f" and "\\?\UNC\host\share\f" as "\\host\share\f": the names
// the rest of the program and GetTempFileNameW expect.
std::wstring PlainName(std::wstring path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
  if (path.rfind(L"\\\\?\\", 0) == 0 && path.size() >= 7 && path[5] == L':') return path.substr(4);
  return path;
}

// Where the file open on this handle really is; empty when the system cannot say.
std::wstring FinalPath(HANDLE file) {
  std::wstring name(MAX_PATH, L'\0');
  DWORD n = ::GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n >= name.size()) {
    name.resize(n);
    n = ::GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  if (n == 0 || n >= name.size()) return {};
  name.resize(n);
  return PlainName(name);
}

}  // namespace

// Opening with no access at all follows symbolic links (and, under Wine, the host's links)
// without needing the right to read the file, and opens folders and devices as well, so
// that they can be told apart from a file.
FinalFile ResolveFile(const std::wstring& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    switch (::GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
        return {FinalFile::kAbsent, path};
      case ERROR_CANT_RESOLVE_FILENAME:
        return {FinalFile::kNotAFile, path};
      default:
        return {FinalFile::kUnreadable, path};
    }
  }
  FinalFile found{FinalFile::kNotAFile, path};
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    found.kind = FinalFile::kDiskFile;
    const std::wstring final = FinalPath(file);
    if (!final.empty()) found.path = final;
  }
  ::CloseHandle(file);
  return found;
}

// The system's words for an error code, without the line end FormatMessage adds.
std::string SystemMessage(unsigned long error) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
  if (text != nullptr) ::LocalFree(text);
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' ||
                            words.back() == L' ' || words.back() == L'.'))
    words.pop_back();
  if (words.empty()) return "error " + std::to_string(error);
  return win32::Narrow(words);
}

}  // namespace win32

namespace os {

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

// A link to nothing yet cannot be told from nothing (Wine does not show the host's links at
// all), so the file is made by opening the path, which makes it where a link points; then it
// is replaced like any other.
win32::FinalFile MakeFile(const std::wstring& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {win32::FinalFile::kUnreadable, path};
  ::CloseHandle(file);
  return win32::ResolveFile(path);
}

// error gets the code of the call that failed.
bool ReplaceWith(const std::wstring& target, const std::string& bytes, DWORD& error) {
  wchar_t temp[MAX_PATH];
  // In the same directory: a move across volumes would not be atomic.
  if (::GetTempFileNameW(DirectoryOf(target).c_str(), L"tas", 0, temp) == 0) {
    error = ::GetLastError();
    return false;
  }
  const HANDLE file =
      ::CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = ::GetLastError();
    ::DeleteFileW(temp);
    return false;
  }
  bool written = WriteAll(file, bytes) && ::FlushFileBuffers(file);
  if (!written) error = ::GetLastError();
  ::CloseHandle(file);
  if (written &&
      !::MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = ::GetLastError();
    written = false;
  }
  if (!written) ::DeleteFileW(temp);
  return written;
}

}  // namespace

// A link is written through: the file it ends at is replaced and the link stays.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes, std::string* why,
                           int) {
  const std::wstring wide = win32::Widen(path);
  win32::FinalFile target = win32::ResolveFile(wide);
  DWORD error = ::GetLastError();
  const bool made = target.kind == win32::FinalFile::kAbsent;
  if (made) {
    target = MakeFile(wide);
    error = ::GetLastError();
  }
  if (target.kind != win32::FinalFile::kDiskFile) {
    if (why != nullptr)
      *why = target.kind == win32::FinalFile::kUnreadable ? win32::SystemMessage(error)
                                                          : "not a regular file";
    return false;
  }
  if (ReplaceWith(target.path, bytes, error)) return true;
  // Nothing was there before: the empty file made for the move goes again.
  if (made) ::DeleteFileW(target.path.c_str());
  if (why != nullptr) *why = win32::SystemMessage(error);
  return false;
}

namespace {

bool Failed(DWORD error, std::string* why) {
  if (why != nullptr) *why = win32::SystemMessage(error);
  return false;
}

// error and fromFailed get the call that failed.
bool CopyInto(HANDLE in, HANDLE out, DWORD& error, bool& fromFailed) {
  std::string buf(64 * 1024, '\0');
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(in, buf.data(), static_cast<DWORD>(buf.size()), &n, nullptr)) {
      error = ::GetLastError();
      fromFailed = true;
      return false;
    }
    if (n == 0) break;
    if (!WriteAll(out, buf.substr(0, n))) {
      error = ::GetLastError();
      return false;
    }
  }
  if (::FlushFileBuffers(out)) return true;
  error = ::GetLastError();
  return false;
}

}  // namespace

// A temporary name beside the copy until it is whole, so that a crash leaves no part of it.
bool CopyFileAtomically(const std::string& from, const std::string& to, std::string* why,
                        bool* fromFailed) {
  *fromFailed = true;
  const win32::FinalFile source = win32::ResolveFile(win32::Widen(from));
  if (source.kind != win32::FinalFile::kDiskFile) {
    if (why != nullptr) *why = "not a regular file";
    return false;
  }
  const HANDLE in =
      ::CreateFileW(source.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) return Failed(::GetLastError(), why);
  *fromFailed = false;
  const std::wstring target = win32::Widen(to);
  wchar_t temp[MAX_PATH];
  if (::GetTempFileNameW(DirectoryOf(target).c_str(), L"tas", 0, temp) == 0) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(in);
    return Failed(error, why);
  }
  DWORD error = 0;
  const HANDLE out =
      ::CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = out != INVALID_HANDLE_VALUE;
  if (!ok) error = ::GetLastError();
  ok = ok && CopyInto(in, out, error, *fromFailed);
  if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
  ::CloseHandle(in);
  if (ok && !::MoveFileExW(temp, target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    error = ::GetLastError();
    ok = false;
  }
  if (!ok) {
    ::DeleteFileW(temp);
    return Failed(error, why);
  }
  return true;
}

bool RenameFile(const std::string& from, const std::string& to, std::string* why) {
  return ::MoveFileExW(win32::Widen(from).c_str(), win32::Widen(to).c_str(),
                       MOVEFILE_WRITE_THROUGH) ||
         Failed(::GetLastError(), why);
}

bool RemoveFile(const std::string& path, std::string* why) {
  return ::DeleteFileW(win32::Widen(path).c_str()) || Failed(::GetLastError(), why);
}

}  // namespace os
}  // namespace platform
