// No key left down by this program, however it ends. A guardian process, started with the
// backend, shares a page with the program in which the program marks every key it presses
// and every spare keycode it maps, and clears the mark once it is undone: plain stores, so
// that the key path makes no system call and never wakes the guardian. The guardian sleeps
// on a pipe whose other end only the program holds; when it closes with marks still set
// (SIGKILL, a crash, the OOM killer), the guardian releases and unmaps them through an X
// connection of its own. At start-up the keys an earlier run left down on the XTest device
// are released.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <csignal>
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

namespace {

void Mark(std::atomic<std::uint64_t>* bits, KeyCode kc, bool on) {
  const std::uint64_t bit = std::uint64_t{1} << (kc % 64);
  if (on)
    bits[kc / 64].fetch_or(bit, std::memory_order_relaxed);
  else
    bits[kc / 64].fetch_and(~bit, std::memory_order_relaxed);
}

bool Marked(const std::atomic<std::uint64_t>* bits, unsigned kc) {
  return (bits[kc / 64].load(std::memory_order_relaxed) >> (kc % 64)) & 1;
}

int QuietError(Display*, XErrorEvent*) { return 0; }
int EndQuietly(Display*) { _exit(0); }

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
  bool any = false;
  for (unsigned kc = 0; kc < 256 && !any; ++kc)
    any = Marked(keys->down, kc) || Marked(keys->mapped, kc);
  if (!any) _exit(0);  // a clean end
  XSetErrorHandler(QuietError);
  XSetIOErrorHandler(EndQuietly);
  Display* d = XOpenDisplay(displayName.c_str());
  if (d == nullptr) _exit(0);  // the display went with the program
  for (unsigned kc = 0; kc < 256; ++kc)
    if (Marked(keys->down, kc)) XTestFakeKeyEvent(d, kc, False, CurrentTime);
  XSync(d, False);
  for (unsigned kc = 0; kc < 256; ++kc) {
    if (!Marked(keys->mapped, kc)) continue;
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

}  // namespace

void KeyGuardian::Start(const std::string& displayName, const std::string& appName) {
  if (keys_ != nullptr) return;
  void* page = mmap(nullptr, sizeof(GuardedKeys), PROT_READ | PROT_WRITE,
                    MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    munmap(page, sizeof(GuardedKeys));
    return;
  }
  keys_ = new (page) GuardedKeys{};
  const std::string name = appName.substr(0, 9) + " keys";
  // A child of the program, so that what it costs counts with the program's; it ends after
  // the program, whose end it waits for.
  const pid_t child = fork();
  if (child == 0) {
    close(fds[1]);
    GuardianMain(fds[0], keys_, displayName, name);
  }
  close(fds[0]);
  if (child < 0) {
    close(fds[1]);
    return;  // the marks still go to the page, which nobody reads
  }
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
