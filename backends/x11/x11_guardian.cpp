// No key left down by this program, however it ends. A guardian process, started with the
// backend, shares a page with the program in which the program marks every key it presses
// and every spare keycode it maps, and clears the mark once it is undone: plain stores, so
// that the key path makes no system call and never wakes the guardian. The guardian sleeps
// on a pipe whose other end only the program holds; when it closes with marks still set
// (SIGKILL, a crash, the OOM killer), they are released and unmapped through an X
// connection of the guardian's own. At start-up the keys an earlier run left down on the
// XTest device are released.
//
// Where it can, the guardian is a small program of its own carried inside this one
// (x11_guardian_waiter.cpp): a fork would keep a copy of the whole program's memory all
// session. It reads the page from a memory file, and to release what is marked it starts
// this program again with kReleaseKeys set, which does the releasing before anything else.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// clang-format off
#include "backends/x11/x11_backend.h"
#include <X11/extensions/XInput.h>  // after: Xlib's macros would break the program's headers
// clang-format on

namespace platform::x11 {

// One bit per keycode; only the program writes, and the guardian reads once it has gone.
struct GuardedKeys {
  std::atomic<std::uint64_t> down[4];
  std::atomic<std::uint64_t> mapped[4];
};
// As the waiter reads it: eight words, the down bits first.
static_assert(sizeof(GuardedKeys) == 8 * sizeof(std::uint64_t));

#ifdef TASTRA_GUARDIAN_WAITER
// The waiter's executable, as the build made it.
extern const unsigned char kGuardianWaiter[];
extern const std::size_t kGuardianWaiterSize;
#endif

namespace {

// The display to release the marked keys on: set only in the environment the waiter gives
// this program when it starts it again.
constexpr char kReleaseKeys[] = "TASTRA_RELEASE_KEYS";

void Mark(std::atomic<std::uint64_t>* bits, KeyCode kc, bool on) {
  const std::uint64_t bit = std::uint64_t{1} << (kc % 64);
  if (on)
    bits[kc / 64].fetch_or(bit, std::memory_order_relaxed);
  else
    bits[kc / 64].fetch_and(~bit, std::memory_order_relaxed);
}

bool Marked(const std::uint64_t* bits, unsigned kc) { return (bits[kc / 64] >> (kc % 64)) & 1; }

int QuietError(Display*, XErrorEvent*) { return 0; }
int EndQuietly(Display*) { _exit(0); }

// down and mapped: the page's bits, 256 each.
[[noreturn]] void ReleaseMarked(const char* displayName, const std::uint64_t* down,
                                const std::uint64_t* mapped) {
  XSetErrorHandler(QuietError);
  XSetIOErrorHandler(EndQuietly);
  Display* d = XOpenDisplay(displayName);
  if (d == nullptr) _exit(0);  // the display went with the program
  for (unsigned kc = 0; kc < 256; ++kc)
    if (Marked(down, kc)) XTestFakeKeyEvent(d, kc, False, CurrentTime);
  XSync(d, False);
  for (unsigned kc = 0; kc < 256; ++kc) {
    if (!Marked(mapped, kc)) continue;
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(d, static_cast<KeyCode>(kc), 1, &per);
    if (syms != nullptr) XFree(syms);
    if (per <= 0) continue;
    std::vector<KeySym> none(static_cast<std::size_t>(per), NoSymbol);
    XChangeKeyboardMapping(d, static_cast<int>(kc), per, none.data(), 1);
  }
  XSync(d, False);
  XCloseDisplay(d);
  _exit(0);
}

// This program started again by its waiter, the marks on descriptor 4: before the rest of
// the program's start-up, which must not run for it.
[[gnu::constructor(101)]] void ReleaseIfAsked() {
  const char* display = std::getenv(kReleaseKeys);
  if (display == nullptr) return;
  std::uint64_t bits[8];
  if (pread(4, bits, sizeof bits, 0) == static_cast<ssize_t>(sizeof bits))
    ReleaseMarked(display, bits, bits + 4);
  unsetenv(kReleaseKeys);  // not from the waiter after all: an ordinary start
}

// The guardian as a fork of the program, where the waiter cannot run.
[[noreturn]] void GuardianMain(int fd, const GuardedKeys* keys, const std::string& displayName,
                               const std::string& name) {
  // The program handles these for itself; the guardian outlives the program's handling.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(sig, SIG_IGN);
  prctl(PR_SET_NAME, name.c_str());
  // Nothing of the program's stays open here: its X connection must close when it ends.
  if (fd != 3) {
    dup2(fd, 3);
    fd = 3;
  }
  close_range(4, ~0U, 0);
  for (;;) {
    char byte = 0;
    const ssize_t n = read(fd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
  std::uint64_t bits[8];
  bool any = false;
  for (int i = 0; i < 4; ++i) {
    bits[i] = keys->down[i].load(std::memory_order_relaxed);
    bits[4 + i] = keys->mapped[i].load(std::memory_order_relaxed);
    any = any || bits[i] != 0 || bits[4 + i] != 0;
  }
  if (!any) _exit(0);  // a clean end
  ReleaseMarked(displayName.c_str(), bits, bits + 4);
}

// Above the descriptors the waiter is given them as, so that none is overwritten before it
// is passed on.
int Lifted(int fd) {
  if (fd < 0 || fd >= 10) return fd;
  const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return high;
}

// The waiter started, its pipe on pipeFd and the marks in the memory file marksFd (both
// lifted): false where it cannot run.
bool SpawnWaiter(int pipeFd, int marksFd, const std::string& displayName,
                 const std::string& name) {
#ifdef TASTRA_GUARDIAN_WAITER
  const int image = Lifted(memfd_create(name.c_str(), MFD_CLOEXEC));
  const int self = Lifted(open("/proc/self/exe", O_PATH | O_CLOEXEC));
  bool ok = image >= 0 && self >= 0 &&
            write(image, kGuardianWaiter, kGuardianWaiterSize) ==
                static_cast<ssize_t>(kGuardianWaiterSize);
  if (ok) {
    std::string release = std::string(kReleaseKeys) + "=" + displayName;
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(release.data());
    env.push_back(nullptr);
    std::string argv0 = name;
    char* argv[] = {argv0.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd, 3);
    posix_spawn_file_actions_adddup2(&actions, marksFd, 4);
    posix_spawn_file_actions_adddup2(&actions, self, 5);
    posix_spawn_file_actions_adddup2(&actions, image, 6);
    // Nothing else of the program's: its X connection must close when it ends.
    posix_spawn_file_actions_addclosefrom_np(&actions, 7);
    pid_t pid = -1;
    ok = posix_spawn(&pid, "/proc/self/fd/6", &actions, nullptr, argv, env.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  if (image >= 0) close(image);
  if (self >= 0) close(self);
  return ok;
#else
  (void)pipeFd, (void)marksFd, (void)displayName, (void)name;
  return false;
#endif
}

}  // namespace

void KeyGuardian::Start(const std::string& displayName, const std::string& appName) {
  if (keys_ != nullptr) return;
  const std::string name = appName.substr(0, 9) + " keys";
  const int marks = Lifted(memfd_create(name.c_str(), MFD_CLOEXEC));
  if (marks < 0) return;
  void* page = ftruncate(marks, sizeof(GuardedKeys)) == 0
                   ? mmap(nullptr, sizeof(GuardedKeys), PROT_READ | PROT_WRITE, MAP_SHARED,
                          marks, 0)
                   : MAP_FAILED;
  int fds[2];
  if (page == MAP_FAILED || pipe2(fds, O_CLOEXEC) != 0) {
    if (page != MAP_FAILED) munmap(page, sizeof(GuardedKeys));
    close(marks);
    return;
  }
  keys_ = new (page) GuardedKeys{};
  fds[0] = Lifted(fds[0]);
  // A child of the program, so that what it costs counts with the program's; it ends after
  // the program, whose end it waits for.
  if (fds[0] < 0 || !SpawnWaiter(fds[0], marks, displayName, name)) {
    const pid_t child = fds[0] < 0 ? -1 : fork();
    if (child == 0) {
      close(fds[1]);
      GuardianMain(fds[0], keys_, displayName, name);
    }
    if (child < 0) {
      if (fds[0] >= 0) close(fds[0]);
      close(fds[1]);
      close(marks);
      return;  // the marks still go to the page, which nobody reads
    }
  }
  close(fds[0]);
  close(marks);
  fd_ = fds[1];
}

KeyGuardian::~KeyGuardian() {
  if (fd_ >= 0) close(fd_);
  if (keys_ != nullptr) munmap(keys_, sizeof(GuardedKeys));
}

void KeyGuardian::Down(KeyCode kc) {
  if (keys_ != nullptr) Mark(keys_->down, kc, true);
}
void KeyGuardian::Up(KeyCode kc) {
  if (keys_ != nullptr) Mark(keys_->down, kc, false);
}
void KeyGuardian::Mapped(KeyCode kc) {
  if (keys_ != nullptr) Mark(keys_->mapped, kc, true);
}
void KeyGuardian::Restored(KeyCode kc) {
  if (keys_ != nullptr) Mark(keys_->mapped, kc, false);
}

// The XTest device's own key state: keys down there were pressed by an XTest client, never
// by the user's keyboard. Asked only when the core keyboard has any key down at all.
void ReleaseStaleXTestKeys(Display* dpy) {
  char core[32] = {};
  XQueryKeymap(dpy, core);
  if (std::all_of(std::begin(core), std::end(core), [](char c) { return c == 0; })) return;
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(dpy, XIAllDevices, &count);
  if (devices == nullptr) return;
  int id = -1;
  for (int i = 0; i < count && id < 0; ++i)
    if (devices[i].use == XISlaveKeyboard && std::strstr(devices[i].name, "XTEST") != nullptr)
      id = devices[i].deviceid;
  XIFreeDeviceInfo(devices);
  if (id < 0) return;
  ErrorGuard guard(dpy);
  XDevice* device = XOpenDevice(dpy, static_cast<XID>(id));
  if (device == nullptr) return;
  XDeviceState* state = XQueryDeviceState(dpy, device);
  bool any = false;
  if (state != nullptr) {
    auto* cls = state->data;
    for (int i = 0; i < state->num_classes; ++i) {
      if (cls->c_class == KeyClass) {
        const auto* keys = reinterpret_cast<const XKeyState*>(cls);
        // NOTE: the bits are indexed by keycode, whatever num_keys counts from.
        for (int kc = 8; kc < 256; ++kc) {
          if ((keys->keys[kc / 8] & (1 << (kc % 8))) == 0) continue;
          XTestFakeKeyEvent(dpy, static_cast<unsigned>(kc), False, CurrentTime);
          any = true;
        }
      }
      cls = reinterpret_cast<XInputClass*>(reinterpret_cast<char*>(cls) + cls->length);
    }
    XFreeDeviceState(state);
  }
  XCloseDevice(dpy, device);
  if (any) XSync(dpy, False);
}

}  // namespace platform::x11
