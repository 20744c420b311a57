// The session bus's tray icon and the accessibility bus's focus watch, for the X11 and Wayland
// backends' wait (backends/unix/side_channels.h). Each opens its own connection the first time
// the program asks for it.
#pragma once

#include <systemd/sd-bus.h>

#include <deque>

#include "backends/unix/side_channels.h"

namespace platform::portal {

unix_shared::SideChannelMakers BusChannelMakers();

// A connection served from the backend's wait; what its handlers learn waits in commands.
class BusChannel : public unix_shared::SideChannel {
 public:
  explicit BusChannel(sd_bus* bus) : bus_(bus) {}
  ~BusChannel() override;
  pollfd Watch() override;
  int TimeoutMs() override;
  void Serve(std::deque<BackendEvent>& queue, double now) override;

 protected:
  sd_bus* bus_;
  std::deque<RemoteCommand> commands_;
};

// sayMissing: a line when no tray can show the item (none where the caller has another way).
std::unique_ptr<unix_shared::SideChannel> OpenTrayItem(const std::string& appName,
                                                       bool sayMissing);
std::unique_ptr<unix_shared::SideChannel> OpenTextFocusWatch(const std::string& appName);

}  // namespace platform::portal
