// What the X11 and Wayland backends answer alike: the clocks, the double-click facts and the
// program's folder.
#pragma once

#include <string>

#include "backends/backend.h"

namespace platform::unix_shared {

class UnixBackend : public Backend {
 public:
  double Now() final;
  double SecondsSinceMidnight() final;
  double DoubleClickSeconds() final { return 0.5; }
  int DoubleClickDistance() final { return 4; }
  std::string ProgramDirectory() final;
};

}  // namespace platform::unix_shared
