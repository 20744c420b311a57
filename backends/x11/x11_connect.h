// Opening the X11 backend and its key output, for the choice of backends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "backends/key_output.h"

namespace platform::x11 {

// What XTestKeys may use of the X11 backend (x11_xtest.h).
class XTestPort;

struct X11Windows {
  std::unique_ptr<Backend> windows;
  XTestPort* xtest = nullptr;  // the same backend
};

// The backend, or none with *whyNot saying why the display cannot be used.
X11Windows TryCreateX11Backend(const std::string& appName, std::string* whyNot);
// Keys through XTest on that backend's display.
std::unique_ptr<KeyOutput> CreateXTestKeys(XTestPort& port);
// A second start's message to the copy running on this display; false when none runs.
bool TellRunningCopy(const std::string& appName, RemoteCommand command);

}  // namespace platform::x11
