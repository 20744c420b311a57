/*
 * Small helpers over the C library and /proc for clocks, the program's folder and the last
 * message, with the UnixBackend methods passing straight through to them.
 */
#include "backends/unix/process.h"
#include "backends/unix/unix_backend.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace platform::unix_shared {

double MonotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double LocalSecondsSinceMidnight() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  // Counted from the local clock face: 13:30:15.5 gives 46800 + 1800 + 15 + 0.5 = 48615.5.
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9;
}

std::string ExecutableDirectory() {
  char path[4096];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string p(path, static_cast<std::size_t>(n));
  const std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  // A program directly under the root has its slash at 0, where substr would give an empty path.
  return slash == 0 ? "/" : p.substr(0, slash);
}

void SayDisplayGone(const std::string& appName, const char* what, const std::string& heldKeys) {
  if (heldKeys.empty()) {
    std::fprintf(stderr, "%s: the %s is gone; ending\n", appName.c_str(), what);
  } else {
    std::fprintf(stderr,
                 "%s: the %s is gone; ending with keys pressed that cannot be released: %s\n",
                 appName.c_str(), what, heldKeys.c_str());
  }
}

double UnixBackend::Now() { return MonotonicSeconds(); }
double UnixBackend::SecondsSinceMidnight() { return LocalSecondsSinceMidnight(); }
std::string UnixBackend::ProgramDirectory() { return ExecutableDirectory(); }

}  // namespace platform::unix_shared
