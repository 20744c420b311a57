// One running copy per deliverable and session: a lock on a file in the runtime directory,
// named after the deliverable and the Wayland display. The lock goes with the process.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

#include "backends/wayland/wl_backend.h"

namespace platform::wayland {

bool WaylandBackend::AnotherInstanceRunning(const std::string& appName) {
  if (instanceFd_ >= 0) return false;
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  const char* display = std::getenv("WAYLAND_DISPLAY");
  std::string name = display != nullptr && *display != '\0' ? display : "wayland-0";
  for (char& c : name)
    if (c == '/') c = '_';
  const std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/" +
                           appName + "-" + name + ".lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;  // nowhere to keep the lock: run
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return true;
  }
  instanceFd_ = fd;
  return false;
}

}  // namespace platform::wayland
