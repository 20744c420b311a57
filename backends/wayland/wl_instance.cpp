// One running copy per deliverable and session: a lock on a file in the runtime directory,
// named after the deliverable and the Wayland display. The lock goes with the process.
// Beside it the copy that holds the lock listens on a socket, through which a second start
// tells it what it was started for: one byte, from a peer of the same user.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "backends/wayland/wl_backend.h"
#include "backends/wayland/wl_connect.h"

namespace platform::wayland {

namespace {

// The file for this deliverable and display in dir, with the given ending.
std::string InstanceFile(const std::string& dir, const std::string& appName, const char* ending) {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  std::string name = display != nullptr && *display != '\0' ? display : "wayland-0";
  for (char& c : name)
    if (c == '/') c = '_';
  return dir + "/" + appName + "-" + name + ending;
}

// The socket lives only in the user's own runtime directory; empty without one.
std::string SocketPath(const std::string& appName) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir == nullptr || *dir == '\0') return {};
  return InstanceFile(dir, appName, ".socket");
}

bool SocketAddress(const std::string& path, sockaddr_un& out) {
  out = {};
  out.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof out.sun_path) return false;
  std::memcpy(out.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

}  // namespace

bool WaylandBackend::AnotherInstanceRunning(const std::string& appName) {
  if (instanceFd_ >= 0) return false;
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  const std::string path =
      InstanceFile(dir != nullptr && *dir != '\0' ? dir : "/tmp", appName, ".lock");
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;  // nowhere to keep the lock: run
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return true;
  }
  instanceFd_ = fd;
  ListenForCommands(appName);
  return false;
}

// Only the holder of the lock gets here, so a socket file left there is a dead copy's.
void WaylandBackend::ListenForCommands(const std::string& appName) {
  sockaddr_un address;
  if (!SocketAddress(SocketPath(appName), address)) return;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  unlink(address.sun_path);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, static_cast<int>(kMostCommandPeers)) != 0) {
    close(fd);
    return;
  }
  commandFd_ = fd;
  commandPath_ = address.sun_path;
}

void WaylandBackend::StopCommands() {
  for (int peer : commandPeers_) close(peer);
  commandPeers_.clear();
  if (commandFd_ < 0) return;
  close(commandFd_);
  commandFd_ = -1;
  unlink(commandPath_.c_str());
}

int WaylandBackend::AddCommandFds(pollfd* fds) const {
  if (commandFd_ < 0) return 0;
  int n = 0;
  fds[n++] = {commandFd_, POLLIN, 0};
  for (int peer : commandPeers_) fds[n++] = {peer, POLLIN, 0};
  return n;
}

void WaylandBackend::ServeCommands() {
  if (commandFd_ < 0) return;
  for (int peer; (peer = accept4(commandFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
    if (!PeerIsThisUser(peer)) {
      close(peer);
      continue;
    }
    if (commandPeers_.size() >= kMostCommandPeers) {
      close(commandPeers_.front());
      commandPeers_.erase(commandPeers_.begin());
    }
    commandPeers_.push_back(peer);
  }
  std::erase_if(commandPeers_, [this](int peer) {
    unsigned char command = 0;
    const ssize_t got = recv(peer, &command, 1, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    if (got == 1 && IsRemoteCommand(command))
      queue_.push_back(BackendEvent{EventType::Command, 0, command, 0, 0, Now()});
    close(peer);
    return true;
  });
}

bool TellRunningCopy(const std::string& appName, RemoteCommand command) {
  sockaddr_un address;
  if (!SocketAddress(SocketPath(appName), address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const unsigned char byte = static_cast<unsigned char>(command);
  // The listener is this user's too, or it is no copy of ours.
  const bool told = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                    PeerIsThisUser(fd) && send(fd, &byte, 1, MSG_NOSIGNAL) == 1;
  close(fd);
  return told;
}

}  // namespace platform::wayland
