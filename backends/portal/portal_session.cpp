/*
 * Keeps the program's side of a desktop portal session whose bus work is done by a forked child,
 * the holder, at the other end of a socket pair. Open forks the child and waits for its first
 * message, Begin sends the request to start, and Notify sends one message per key. Take is the
 * only reader of the socket: it turns the holder's messages into state_, generation_, why_ and
 * unanswered_, which the waiting methods test in loops. Once the holder is gone, fd_ is -1 and no
 * key is taken. The restore token functions work on a private file, apart from the session.
 */
#include "backends/portal/portal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "backends/portal/portal_holder.h"
#include "backends/unix/process.h"
#include "os/os.h"

namespace platform::portal {

namespace {

// The holder asks the bus a few things, each with its own deadline, before its first answer.
constexpr double kOpenSeconds = 35;
// Letting go of the keys and closing the session, each call with a deadline of its own.
constexpr double kCloseSeconds = 10;

// The folder and the file are the user's alone, whatever they were found with.
void MakePrivate(const std::string& path, mode_t mode) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 07777) != mode)
    ::chmod(path.c_str(), mode);
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

}  // namespace

std::string RestoreTokenPath(const std::string& appName) {
  const std::string base = os::UserStateBase();
  if (base.empty()) return {};
  return base + "/" + appName + "/portal-restore-token";
}

std::string ReadRestoreToken(const std::string& path, std::string* why) {
  why->clear();
  if (path.empty()) return {};
  // Not through a link, and never waiting on a FIFO or a device in the file's place.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP)
      *why = "it is a symbolic link";
    else if (errno != ENOENT)
      *why = std::strerror(errno);
    return {};
  }
  struct stat st;
  // Asked of the open descriptor, so the answer is about the very file read below, even if the
  // path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *why = "it is not a regular file";
    return {};
  }
  if (st.st_uid == ::getuid() && (st.st_mode & 07777) != 0600) ::fchmod(fd, 0600);
  MakePrivate(FolderOf(path), 0700);
  char buf[1024];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  // A full buffer may be a cut-off token, so 1024 bytes or more count as none; 1023, line end
  // included, is the most that is taken.
  if (n <= 0 || n == static_cast<ssize_t>(sizeof buf)) return {};
  std::string token(buf, static_cast<std::size_t>(n));
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.pop_back();
  // Only visible ASCII passes. A byte above 0x7f fails whether char is signed (negative, below
  // 0x21) or unsigned (above 0x7e).
  for (char c : token)
    if (c < 0x21 || c > 0x7e) return {};
  return token;
}

bool WriteRestoreToken(const std::string& path, const std::string& token) {
  if (path.empty()) return false;
  const std::string folder = FolderOf(path);
  if (!os::MakeDirectories(folder)) return false;
  MakePrivate(folder, 0700);
  return os::ReplaceFileAtomically(path, token + "\n", nullptr, 0600);
}

std::unique_ptr<PortalSession> PortalSession::Open(const std::string& appName,
                                                   std::string* whyNot) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
    *whyNot =
        std::string("no socket for the desktop portal's session (") + std::strerror(errno) + ")";
    return nullptr;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    holder::Run(fds[1], appName);
  }
  // With this copy left open, recv would never report the end of the socket when the holder exits.
  close(fds[1]);
  if (child < 0) {
    *whyNot =
        std::string("no process for the desktop portal's session (") + std::strerror(errno) + ")";
    close(fds[0]);
    return nullptr;
  }
  auto session = std::unique_ptr<PortalSession>(new PortalSession(fds[0], child));
  // The reason is copied out before the return destroys the session, because Close writes its own
  // text over why_.
  if (!session->Take(unix_shared::MonotonicSeconds() + kOpenSeconds) ||
      session->state_ != State::Starting) {
    *whyNot =
        session->why_.empty() ? "the desktop portal's session could not be opened" : session->why_;
    return nullptr;
  }
  return session;
}

PortalSession::~PortalSession() {
  Close();
  // A holder that did not end in time is left to end by itself.
  if (holder_ > 0) waitpid(holder_, nullptr, ended_ ? 0 : WNOHANG);
}

bool PortalSession::Take(double deadline) {
  if (fd_ < 0) return false;
  for (;;) {
    char buf[4096];
    const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      if (buf[0] == holder::kClosed) return true;
      if (buf[0] == holder::kKeyDone) {
        if (unanswered_ > 0) --unanswered_;
        return true;
      }
      // A state message is the kind, the state, four bytes of generation, then the reason: 20
      // bytes carry a reason of 14, and 6 carry an empty one. Anything else is skipped and the
      // next message read.
      if (buf[0] != holder::kState || n < 6) continue;
      state_ = static_cast<State>(buf[1]);
      std::memcpy(&generation_, buf + 2, sizeof generation_);
      why_.assign(buf + 6, static_cast<std::size_t>(n - 6));
      return true;
    }
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      Gone();
      return false;
    }
    const double left = deadline - unix_shared::MonotonicSeconds();
    if (deadline == 0 || left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // The cast cuts off part milliseconds, so 0.4 ms left would poll for 0 and spin; the added one
    // makes it 1. The result is not needed, as the next recv tells what happened.
    poll(&p, 1, static_cast<int>(left * 1000) + 1);
  }
}

// The holder ended: its session went with it, and it let go of the keys first.
void PortalSession::Gone() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  ended_ = true;
  unanswered_ = 0;
  // A refusal or failure the holder already reported keeps its own reason.
  if (state_ != State::Refused && state_ != State::Failed) {
    state_ = State::Failed;
    if (why_.empty()) why_ = "the process holding the desktop portal's session ended";
  }
}

PortalSession::State PortalSession::Begin(double waitSeconds, const std::string& otherwise) {
  std::string m(1, holder::kBegin);
  m.append(reinterpret_cast<const char*>(&waitSeconds), sizeof waitSeconds);
  m += otherwise;
  if (send(fd_, m.data(), m.size(), MSG_NOSIGNAL) < 0) {
    Gone();
    return state_;
  }
  const double deadline = unix_shared::MonotonicSeconds() + waitSeconds;
  // Take returns after any one message, so the state is tested again each time. Still Starting at
  // the deadline is a valid result: Poll picks up the later answer.
  while (state_ == State::Starting && Take(deadline)) {
  }
  return state_;
}

PortalSession::State PortalSession::Poll() {
  while (Take(0)) {
  }
  return state_;
}

bool PortalSession::NotifyKeycode(int keycode, bool down) { return Notify(keycode, down, false); }

bool PortalSession::NotifyKeysym(std::uint32_t keysym, bool down) {
  return Notify(static_cast<std::int32_t>(keysym), down, true);
}

bool PortalSession::Notify(std::int32_t code, bool down, bool keysym) {
  if (state_ != State::Granted || fd_ < 0) return false;
  // The kind, four bytes of code, down, keysym: key code 30 going down is 30 in bytes 1 to 4, then
  // 1 and 0.
  char m[7] = {holder::kKey};
  std::memcpy(m + 1, &code, sizeof code);
  m[5] = down ? 1 : 0;
  m[6] = keysym ? 1 : 0;
  if (send(fd_, m, sizeof m, MSG_NOSIGNAL) < 0) {
    Gone();
    return false;
  }
  ++unanswered_;
  return true;
}

void PortalSession::WaitAnswered(double seconds) {
  const double deadline = unix_shared::MonotonicSeconds() + seconds;
  while (unanswered_ > 0 && Take(deadline)) {
  }
}

// Reads on past kClosed until the holder closes its end, which sets ended_ and lets the destructor
// wait for the child without hanging. A second call finds fd_ at -1 and does nothing.
void PortalSession::Close() {
  if (fd_ < 0) return;
  const char m = holder::kClose;
  if (send(fd_, &m, 1, MSG_NOSIGNAL) == 1) {
    const double deadline = unix_shared::MonotonicSeconds() + kCloseSeconds;
    // Whatever the holder still says before it is done.
    while (Take(deadline)) {
    }
  }
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  state_ = State::Failed;
  why_ = "the remote-control session was closed";
}

}  // namespace platform::portal
