/*
 * Lets a wait loop serve an sd-bus connection: Watch gives what to poll, TimeoutMs how long the
 * poll may last, and Serve then runs the bus's handlers and turns the commands they left into
 * queued events.
 */
#include "backends/portal/bus_channels.h"

#include <time.h>

#include <cstdint>

namespace platform::portal {

BusChannel::~BusChannel() { sd_bus_flush_close_unref(bus_); }

pollfd BusChannel::Watch() {
  const int events = sd_bus_get_events(bus_);
  return {sd_bus_get_fd(bus_), static_cast<short>(events > 0 ? events : POLLIN), 0};
}

int BusChannel::TimeoutMs() {
  std::uint64_t at = 0;
  if (sd_bus_get_timeout(bus_, &at) < 0 || at == UINT64_MAX) return -1;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const std::uint64_t now =
      static_cast<std::uint64_t>(ts.tv_sec) * 1000000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
  // Rounded up so that the wait does not end early: 1 microsecond left gives 1 ms, 1001 give 2.
  return at <= now ? 0 : static_cast<int>((at - now + 999) / 1000);
}

void BusChannel::Serve(std::deque<BackendEvent>& queue, double now) {
  // A bus that went away reads as nothing more to come, as no bus would.
  for (int i = 0; i < 64 && sd_bus_process(bus_, nullptr) > 0; ++i) {
  }
  for (const RemoteCommand c : commands_)
    queue.push_back(BackendEvent{EventType::Command, 0, static_cast<int>(c), 0, 0, now});
  commands_.clear();
}

unix_shared::SideChannelMakers BusChannelMakers() {
  return {OpenTrayItem, OpenTextFocusWatch};
}

}  // namespace platform::portal
