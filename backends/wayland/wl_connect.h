// Opening the Wayland backend, for the choice between the Unix backends.
#pragma once

#include <memory>
#include <string>

#include "backends/backend.h"

namespace platform::wayland {

// The backend, or nullptr with *whyNot saying what the session lacks.
std::unique_ptr<Backend> TryCreateWaylandBackend(const std::string& appName, std::string* whyNot);

}  // namespace platform::wayland
