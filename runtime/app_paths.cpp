#include "runtime/app_paths.h"

#include <string>

#include "backends/backend.h"
#include "runtime/runtime.h"

#ifdef _WIN32
#include "os/win32/win32_files.h"
#include "os/win32/win32_text.h"
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace platform {

bool Backend::ProgramDirectoryWritable() { return DirectoryWritable(ProgramDirectory()); }

namespace {

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return {};
  return dir + App::PathSeparator() + name;
}

#ifdef _WIN32

std::string UserConfigBase() {
  const wchar_t* appData = ::_wgetenv(L"APPDATA");
  return appData != nullptr ? win32::Narrow(appData) : std::string();
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

#else

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  const passwd* pw = ::getpwuid(::getuid());
  return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "";
}

// A relative XDG_CONFIG_HOME is to be ignored, like an empty one.
std::string UserConfigBase() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  return Join(HomeDirectory(), ".config");
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

#endif

}  // namespace

#ifndef TASTRA_SHARE_FROM_BIN
#define TASTRA_SHARE_FROM_BIN "../share"
#endif

namespace App {
bool PathWritable() { return CurrentBackend().ProgramDirectoryWritable(); }
bool Installed() { return FileExists(InstallMarker()); }
std::string InstallMarker() {
  std::string share = TASTRA_SHARE_FROM_BIN;
  for (char& c : share)
    if (c == '/') c = PathSeparator();
  return Join(Join(Join(Path(), share), Title()), "installed");
}
std::string ConfigDirectory() { return Join(UserConfigBase(), Title()); }
}  // namespace App

#ifdef _WIN32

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

#else

// Also false on a read-only file system, which the mode bits do not show.
bool DirectoryWritable(const std::string& dir) {
  return IsDirectory(dir) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool NotARegularFile(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (::stat(path.c_str(), &st) != 0) return errno != ENOENT;
  return !S_ISREG(st.st_mode);
}

// Private to the user, as configuration folders are meant to be.
bool MakeDirectories(const std::string& path) {
  if (path.empty()) return false;
  for (std::size_t i = path.find('/', 1);; i = path.find('/', i + 1)) {
    const std::string part = path.substr(0, i);
    if (!part.empty() && !IsDirectory(part) && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return false;
    if (i == std::string::npos) break;
  }
  return IsDirectory(path);
}

#endif

}  // namespace platform
