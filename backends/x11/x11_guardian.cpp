// No key left down by this program, however it ends. A guardian process, started with the
// backend, hears through a socket of every key the program presses and releases and of every
// spare keycode it maps. When the socket closes with keys still down or keycodes still
// mapped (SIGKILL, a crash, the OOM killer), the guardian releases and unmaps them through an
// X connection of its own. At start-up the keys an earlier run left down on the XTest device
// are released.
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

// clang-format off
#include "backends/x11/x11_backend.h"
#include <X11/extensions/XInput.h>  // after: Xlib's macros would break the program's headers
// clang-format on

namespace platform::x11 {

namespace {

// One message: the operation, then the keycode.
constexpr char kDown = 'D', kUp = 'U', kMapped = 'M', kRestored = 'R';

int QuietError(Display*, XErrorEvent*) { return 0; }
int EndQuietly(Display*) { _exit(0); }

[[noreturn]] void GuardianMain(int fd, const std::string& displayName, const std::string& name) {
  // The program handles these for itself; the guardian outlives the program's handling.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(sig, SIG_IGN);
  prctl(PR_SET_NAME, name.c_str());
  // Nothing of the program's stays open here: its X connection must close when it ends.
  if (fd != 3) {
    dup2(fd, 3);
    fd = 3;
  }
  close_range(4, ~0U, 0);
  std::bitset<256> down, mapped;
  unsigned char buf[512];
  std::size_t have = 0;
  for (;;) {
    const ssize_t n = read(fd, buf + have, sizeof buf - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
    std::size_t i = 0;
    for (; i + 1 < have; i += 2) {
      const unsigned kc = buf[i + 1];
      switch (buf[i]) {
        case kDown: down.set(kc); break;
        case kUp: down.reset(kc); break;
        case kMapped: mapped.set(kc); break;
        case kRestored: mapped.reset(kc); break;
        default: break;
      }
    }
    std::memmove(buf, buf + i, have - i);
    have -= i;
  }
  if (down.none() && mapped.none()) _exit(0);  // a clean end
  XSetErrorHandler(QuietError);
  XSetIOErrorHandler(EndQuietly);
  Display* d = XOpenDisplay(displayName.c_str());
  if (d == nullptr) _exit(0);  // the display went with the program
  for (unsigned kc = 0; kc < down.size(); ++kc)
    if (down.test(kc)) XTestFakeKeyEvent(d, kc, False, CurrentTime);
  XSync(d, False);
  for (unsigned kc = 0; kc < mapped.size(); ++kc) {
    if (!mapped.test(kc)) continue;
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
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
  const std::string name = appName.substr(0, 9) + " keys";
  // A child of the program, so that what it costs counts with the program's; it ends after
  // the program, whose end it waits for.
  const pid_t child = fork();
  if (child == 0) {
    close(sv[0]);
    GuardianMain(sv[1], displayName, name);
  }
  close(sv[1]);
  if (child < 0) {
    close(sv[0]);
    return;
  }
  fd_ = sv[0];
}

KeyGuardian::~KeyGuardian() {
  if (fd_ >= 0) close(fd_);
}

void KeyGuardian::Send(char op, KeyCode kc) {
  if (fd_ < 0) return;
  const char msg[2] = {op, static_cast<char>(kc)};
  if (send(fd_, msg, sizeof msg, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof msg) &&
      errno != EINTR) {
    close(fd_);  // the guardian is gone; the program goes on without it
    fd_ = -1;
  }
}

void KeyGuardian::Down(KeyCode kc) { Send(kDown, kc); }
void KeyGuardian::Up(KeyCode kc) { Send(kUp, kc); }
void KeyGuardian::Mapped(KeyCode kc) { Send(kMapped, kc); }
void KeyGuardian::Restored(KeyCode kc) { Send(kRestored, kc); }

// The XTest device's own key state: keys down there were pressed by an XTest client, never
// by the user's keyboard.
void ReleaseStaleXTestKeys(Display* dpy) {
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
