// Paths and files as Windows names them, UTF-8 outside and UTF-16 to the system.
#include <io.h>

#include <string>

#include "os/os.h"
#include "os/win32/win32_files.h"
#include "os/win32/win32_text.h"

namespace platform::os {

std::string UserConfigBase() {
  const wchar_t* appData = ::_wgetenv(L"APPDATA");
  return appData != nullptr ? win32::Narrow(appData) : std::string();
}

std::string UserStateBase() {
  const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
  return local != nullptr ? win32::Narrow(local) : std::string();
}

namespace {

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

char PathSeparator() { return '\\'; }

// NOTE: the ACLs of a folder such as Program Files are not in its attributes, so only
// making a file there tells whether it accepts one. GetTempFileNameW may answer with a
// name it could not create (Wine does where the file system refuses the file), so only
// the file itself counts.
bool DirectoryWritable(const std::string& dir) {
  wchar_t probe[MAX_PATH];
  if (::GetTempFileNameW(win32::Widen(dir).c_str(), L"tas", 0, probe) == 0) return false;
  const DWORD attributes = ::GetFileAttributesW(probe);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return false;
  ::DeleteFileW(probe);
  return true;
}

bool FileExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(win32::Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Through any links: the attributes alone take a pipe or a link that loops for nothing.
bool NotARegularFile(const std::string& path) {
  return win32::ResolveFile(win32::Widen(path)).kind == win32::FinalFile::kNotAFile;
}

bool MakeDirectories(const std::string& path) {
  const std::wstring wide = win32::Widen(path);
  for (std::size_t i = wide.find_first_of(L"\\/", 1);; i = wide.find_first_of(L"\\/", i + 1)) {
    const std::wstring part = wide.substr(0, i);
    // "C:" and the root need no making.
    if (!part.empty() && part.back() != L':' && !IsDirectory(part))
      ::CreateDirectoryW(part.c_str(), nullptr);
    if (i == std::wstring::npos) break;
  }
  return IsDirectory(wide);
}

// Devices and pipes have names that look like files; only a file on a disk is read.
std::FILE* OpenRegularFile(const std::string& path, std::string* why) {
  if (!FileExists(path)) {
    if (why != nullptr) *why = win32::SystemMessage(::GetLastError());
    return nullptr;
  }
  std::FILE* f = ::_wfopen(win32::Widen(path).c_str(), L"rb");
  if (f == nullptr) {
    if (why != nullptr) *why = win32::SystemMessage(::GetLastError());
    return nullptr;
  }
  const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(f)));
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    if (why != nullptr) *why = "not a regular file";
    std::fclose(f);
    return nullptr;
  }
  return f;
}

}  // namespace platform::os
