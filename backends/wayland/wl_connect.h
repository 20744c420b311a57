// Opening the Wayland backend and its key output, for the choice of backends.
#pragma once

#include <memory>
#include <string>

#include "backends/backend.h"
#include "backends/key_output.h"

namespace platform::wayland {

// The backend's windows, or nullptr with *whyNot saying what the session lacks. A compositor
// with the layer shell but no virtual keyboard (KWin) gives windows whose keys go another way.
std::unique_ptr<Backend> TryCreateWaylandBackend(const std::string& appName, std::string* whyNot);
// Keys through the virtual keyboard on that backend's connection; nullptr for any other
// backend and where the compositor offers no virtual keyboard.
std::unique_ptr<KeyOutput> CreateVirtualKeyboardKeys(Backend& windows);
// A second start's message to the copy running in this session; false when none listens.
bool TellRunningCopy(const std::string& appName, RemoteCommand command);

}  // namespace platform::wayland
