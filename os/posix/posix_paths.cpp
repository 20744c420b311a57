// Paths and files as a POSIX system names them.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os.h"

namespace platform::os {

namespace {

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  const passwd* pw = ::getpwuid(::getuid());
  return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "";
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// A relative XDG_CONFIG_HOME is to be ignored, like an empty one.
std::string UserConfigBase() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const std::string home = HomeDirectory();
  return home.empty() ? std::string() : home + "/.config";
}

std::string UserStateBase() {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const std::string home = HomeDirectory();
  return home.empty() ? std::string() : home + "/.local/state";
}

char PathSeparator() { return '/'; }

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

// Opened without blocking, so that a FIFO in the file's place cannot hold the caller up,
// then kept only if it is a regular file.
std::FILE* OpenRegularFile(const std::string& path, std::string* why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (why != nullptr) *why = std::strerror(errno);
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (why != nullptr) *why = "not a regular file";
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) ::close(fd);
  return f;
}

}  // namespace platform::os
