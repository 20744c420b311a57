// Replacing a file so that a crash or a full disk leaves either the old file or the new one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/os.h"

namespace platform::os {

namespace {

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}
bool WriteAll(int fd, const std::string& bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }

// The file a chain of links ends at: the path itself when it is no link. Empty when the
// links loop or cannot be read.
std::string FinalTarget(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return {};
    const std::string link(buf.data(), static_cast<std::size_t>(n));
    path = link[0] == '/' ? link : DirectoryOf(path) + "/" + link;
  }
  return {};
}

// The mode a plain open for writing would give a new file: 0666 less the umask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// For a file whose owner a new file could not keep: rewritten where it is, which keeps
// everything about it but is not atomic.
bool RewriteInPlace(const std::string& path, const std::string& bytes, int mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  // Another's file: its owner alone may change its mode, so a refusal is no failure.
  if (mode >= 0) (void)::fchmod(fd, static_cast<mode_t>(mode));
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  return ok;
}

// The failing call's errno in words, for the caller's message.
bool Failed(int error, std::string* why) {
  if (why != nullptr) *why = std::strerror(error);
  return false;
}

// A new file of a hidden name beside path, for a whole file to be renamed over it.
int TempBeside(const std::string& path, std::string* temp) {
  std::string pattern = DirectoryOf(path) + "/." + NameOf(path) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd >= 0) *temp = name.data();
  return fd;
}

}  // namespace

// A link is written through: the file it points to is replaced and the link stays.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes, std::string* why,
                           int mode) {
  const std::string target = FinalTarget(path);
  if (target.empty()) return Failed(ELOOP, why);
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  // A FIFO, a device or a folder in the file's place is never replaced.
  if (exists && !S_ISREG(old.st_mode)) return Failed(S_ISDIR(old.st_mode) ? EISDIR : EINVAL, why);
  // A file the user may not write stays as it is, as it would for a plain open.
  if (exists && ::access(target.c_str(), W_OK) != 0) return Failed(errno, why);
  const std::string dir = DirectoryOf(target);
  std::string temp;
  const int fd = TempBeside(target, &temp);
  if (fd < 0) return Failed(errno, why);
  int error = 0;
  auto step = [&error](bool ok) {
    if (!ok && error == 0) error = errno != 0 ? errno : EIO;
    return ok;
  };
  if (exists) {
    struct stat mine;
    if (::fstat(fd, &mine) != 0) {
      error = errno;
    } else if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
               ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      ::close(fd);
      ::unlink(temp.c_str());
      errno = 0;
      if (RewriteInPlace(target, bytes, mode)) return true;
      return Failed(errno != 0 ? errno : EIO, why);
    }
  }
  errno = 0;
  bool ok = error == 0 &&
            step(::fchmod(fd, mode >= 0 ? static_cast<mode_t>(mode)
                              : exists  ? old.st_mode & 07777
                                        : NewFileMode()) == 0) &&
            step(WriteAll(fd, bytes)) && step(::fsync(fd) == 0);
  ok = step(::close(fd) == 0) && ok;
  ok = ok && step(::rename(temp.c_str(), target.c_str()) == 0);
  if (!ok) {
    ::unlink(temp.c_str());
    return Failed(error, why);
  }
  SyncDirectory(dir);
  return true;
}

// A temporary name beside the copy until it is whole, so that a crash leaves no part of it.
bool CopyFileAtomically(const std::string& from, const std::string& to, std::string* why,
                        bool* fromFailed) {
  *fromFailed = true;
  const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) return Failed(errno, why);
  struct stat st;
  const int notFile = ::fstat(in, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
  if (notFile != 0) {
    ::close(in);
    return Failed(notFile, why);
  }
  *fromFailed = false;
  // The first piece is read before the copy is made: a file that cannot be read leaves none.
  std::vector<char> buf(64 * 1024);
  auto readPiece = [&](ssize_t& n) {
    do n = ::read(in, buf.data(), buf.size());
    while (n < 0 && errno == EINTR);
    return n >= 0;
  };
  ssize_t n = 0;
  if (!readPiece(n)) {
    const int error = errno;
    ::close(in);
    *fromFailed = true;
    return Failed(error, why);
  }
  std::string temp;
  const int out = TempBeside(to, &temp);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return Failed(error, why);
  }
  int error = ::fchmod(out, st.st_mode & 0777) == 0 ? 0 : errno;
  while (error == 0 && n > 0) {
    errno = 0;
    if (!WriteAll(out, buf.data(), static_cast<std::size_t>(n))) {
      error = errno != 0 ? errno : EIO;
    } else if (!readPiece(n)) {
      error = errno;
      *fromFailed = true;
    }
  }
  ::close(in);
  if (error == 0 && ::fsync(out) != 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), to.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return Failed(error, why);
  }
  SyncDirectory(DirectoryOf(to));
  return true;
}

bool RenameFile(const std::string& from, const std::string& to, std::string* why) {
  return ::rename(from.c_str(), to.c_str()) == 0 || Failed(errno, why);
}

bool RemoveFile(const std::string& path, std::string* why) {
  return ::unlink(path.c_str()) == 0 || Failed(errno, why);
}

}  // namespace platform::os
