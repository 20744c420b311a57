#include "backends/unix/side_channels.h"

#include "backends/unix/unix_backend.h"


namespace platform::unix_shared {

namespace {

struct Channels {
  SideChannelMakers makers;
  std::unique_ptr<SideChannel> tray;
  std::unique_ptr<SideChannel> focus;
};

Channels& State() {
  static Channels c;
  return c;
}

}  // namespace

void SetSideChannelMakers(SideChannelMakers makers) { State().makers = std::move(makers); }

bool OpenTrayIcon(const std::string& appName, bool sayMissing) {
  Channels& c = State();
  if (!c.tray && c.makers.trayIcon) c.tray = c.makers.trayIcon(appName, sayMissing);
  return c.tray != nullptr;
}

bool TrayIconHosted() { return State().tray && State().tray->Hosted(); }

bool OpenTextFocusWatch(const std::string& appName) {
  Channels& c = State();
  if (!c.focus && c.makers.textFocus) c.focus = c.makers.textFocus(appName);
  return c.focus != nullptr;
}

int AddSideChannelFds(pollfd* fds, int* timeoutMs) {
  int n = 0;
  for (SideChannel* ch : {State().tray.get(), State().focus.get()}) {
    if (ch == nullptr) continue;
    fds[n++] = ch->Watch();
    const int t = ch->TimeoutMs();
    if (t >= 0 && (*timeoutMs < 0 || t < *timeoutMs)) *timeoutMs = t;
  }
  return n;
}

int PollFor(pollfd* fds, nfds_t count, double seconds, int timeoutMs) {
  if (timeoutMs < 0) return ppoll(fds, count, nullptr, nullptr);
  const double asked = timeoutMs / 1000.0;
  // Where the channels are due sooner, or the deadline lay beyond an int of milliseconds.
  if (timeoutMs != WaitMilliseconds(seconds) || seconds > asked) seconds = asked;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  return ppoll(fds, count, &ts, nullptr);
}

void ServeSideChannels(std::deque<BackendEvent>& queue, double now) {
  for (SideChannel* ch : {State().tray.get(), State().focus.get()})
    if (ch != nullptr) ch->Serve(queue, now);
}

}  // namespace platform::unix_shared

namespace platform::unix_shared {

bool UnixBackend::ShowTrayIcon(const std::string& appName) { return OpenTrayIcon(appName); }
bool UnixBackend::WatchTextFocus(const std::string& appName) {
  return OpenTextFocusWatch(appName);
}

}  // namespace platform::unix_shared
