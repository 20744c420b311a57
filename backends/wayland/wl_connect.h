// Opening the Wayland backend and its key sender, for the choice of backends.
#pragma once

#include <memory>
#include <string>

#include "backends/backend.h"
#include "backends/key_output.h"

namespace platform::wayland {

// The backend, or nullptr with *whyNot saying what the session lacks.
std::unique_ptr<Backend> TryCreateWaylandBackend(const std::string& appName, std::string* whyNot);
// Keys through the virtual keyboard on that backend's connection; nullptr for any other.
std::unique_ptr<KeyOutput> CreateVirtualKeyboardKeys(Backend& windows);

}  // namespace platform::wayland
