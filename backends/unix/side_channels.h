// Connections to the desktop beside the window system's own (the session bus for a tray icon,
// the accessibility bus for the focus): opened only when the program asks for what they
// serve, watched by the backend's one wait, and what they learn queued as its events.
#pragma once

#include <poll.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "backends/backend.h"

namespace platform::unix_shared {

class SideChannel {
 public:
  virtual ~SideChannel() = default;
  // The descriptor and events to wait for; a negative descriptor is passed over.
  virtual pollfd Watch() = 0;
  // Milliseconds until the channel must be served even without input, -1 for none.
  virtual int TimeoutMs() = 0;
  // Reads and answers what came, queueing the events it means.
  virtual void Serve(std::deque<BackendEvent>& queue, double now) = 0;
  // For a tray icon: whether a desktop's tray shows it now.
  virtual bool Hosted() { return false; }
};

// How the channels are made: set by the choice of backends where the build has a bus.
struct SideChannelMakers {
  std::function<std::unique_ptr<SideChannel>(const std::string& appName, bool sayMissing)>
      trayIcon;
  std::function<std::unique_ptr<SideChannel>(const std::string& appName)> textFocus;
};
void SetSideChannelMakers(SideChannelMakers makers);

// The backends' answers to Backend::ShowTrayIcon and Backend::WatchTextFocus. sayMissing: a
// line when no tray shows the icon; a backend with a tray of its own says it instead.
bool OpenTrayIcon(const std::string& appName, bool sayMissing = true);
// Whether the icon OpenTrayIcon made is shown by a desktop's tray now.
bool TrayIconHosted();
bool OpenTextFocusWatch(const std::string& appName);

inline constexpr int kMostSideChannels = 2;
// Fills fds with the channels' watches and returns how many; shortens *timeoutMs to theirs.
int AddSideChannelFds(pollfd* fds, int* timeoutMs);
// poll with the wait that AddSideChannelFds left in timeoutMs, but as long as `seconds` asks
// (negative: no deadline) where the channels did not shorten it: poll's whole milliseconds,
// rounded up, made each 20 ms of a held key's repeat up to a millisecond longer.
int PollFor(pollfd* fds, nfds_t count, double seconds, int timeoutMs);
// Serves every open channel (cheap when nothing came).
void ServeSideChannels(std::deque<BackendEvent>& queue, double now);

}  // namespace platform::unix_shared
