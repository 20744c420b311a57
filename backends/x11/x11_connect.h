// Opening the X11 backend and its key output, for the choice of backends.
#pragma once

#include <memory>
#include <string>

#include "backends/backend.h"
#include "backends/key_output.h"

namespace platform::x11 {

// The backend, or nullptr with *whyNot saying why the display cannot be used.
std::unique_ptr<Backend> TryCreateX11Backend(const std::string& appName, std::string* whyNot);
// Keys through XTest on that backend's display; nullptr for any other backend.
std::unique_ptr<KeyOutput> CreateXTestKeys(Backend& windows);
// A second start's message to the copy running on this display; false when none runs.
bool TellRunningCopy(const std::string& appName, RemoteCommand command);

}  // namespace platform::x11
