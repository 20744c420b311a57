// Runs part of a test as a process that file permissions bind: root may read and write
// whatever the mode bits say, so a check of a read-only file or folder would prove nothing
// under the root that ./test runs as. The part runs in a child process without the
// capabilities that override permissions (for root; any other user has none to drop), and
// its failures are the test's.
#pragma once

#if defined(__linux__)
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace tastra::testing {

// Drops, for good, what lets this process pass over file permissions. False if it could not.
inline bool DropFilePermissionOverride() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (const unsigned cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    const unsigned bit = 1u << (cap % 32);
    data[cap / 32].effective &= ~bit;
    data[cap / 32].permitted &= ~bit;
    data[cap / 32].inheritable &= ~bit;
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

inline void AsUnprivileged(const std::function<void()>& part) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!DropFilePermissionOverride()) {
      ADD_FAILURE() << "cannot drop the capabilities that override file permissions";
      std::fflush(nullptr);
      ::_exit(2);
    }
    part();
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the part run without the right to override file permissions failed (above)";
}

}  // namespace tastra::testing
#endif
