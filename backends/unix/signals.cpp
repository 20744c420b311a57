/*
 * The handler only writes a byte to a pipe, whose read end can be polled; TakeSignal later drains
 * it in ordinary code.
 */
#include "backends/unix/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace platform::unix_shared {

namespace {

int pipeFds[2] = {-1, -1};

void OnSignal(int) {
  // write may change errno under the interrupted code.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(pipeFds[1], &byte, 1);
  errno = saved;
}

}  // namespace

void InstallSignalPipe() {
  if (pipeFds[0] >= 0) return;
  if (pipe(pipeFds) != 0) return;
  for (int fd : pipeFds) {
    // Non-blocking, so a full pipe cannot hang the handler and TakeSignal's loop ends once the
    // pipe is empty.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
  // A write to a dead connection must fail with EPIPE, not kill the program silently.
  signal(SIGPIPE, SIG_IGN);
}

int SignalFd() { return pipeFds[0]; }

bool TakeSignal() {
  if (pipeFds[0] < 0) return false;
  char buf[16];
  bool any = false;
  while (read(pipeFds[0], buf, sizeof buf) > 0) any = true;
  return any;
}

}  // namespace platform::unix_shared
