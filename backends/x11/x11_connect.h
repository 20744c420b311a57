// Opening the X11 backend, for the choice between the Unix backends.
#pragma once

#include <memory>
#include <string>

#include "backends/backend.h"

namespace platform::x11 {

// The backend, or nullptr with *whyNot saying why the display cannot be used.
std::unique_ptr<Backend> TryCreateX11Backend(const std::string& appName, std::string* whyNot);

}  // namespace platform::x11
