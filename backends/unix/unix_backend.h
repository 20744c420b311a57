// What the X11 and Wayland backends answer alike: the clocks, the double-click facts and the
// program's folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backends/backend.h"

namespace platform::unix_shared {

class UnixBackend : public Backend {
 public:
  double Now() final;
  double SecondsSinceMidnight() final;
  double DoubleClickSeconds() final { return 0.5; }
  int DoubleClickDistance() final { return 4; }
  std::string ProgramDirectory() final;
  // Through the sound server (PulseAudio, or PipeWire's), loaded on first use.
  void PlaySamples(const std::vector<std::int16_t>& samples, int rate) final;
  // Through the buses of side_channels.h, where the build has them.
  bool ShowTrayIcon(const std::string& appName) override;
  bool WatchTextFocus(const std::string& appName) override;
};

}  // namespace platform::unix_shared
