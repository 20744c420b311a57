// What the executables run on: the windows and the keys, chosen together once at start-up.
#pragma once

#include <memory>
#include <string>

#include "backends/backend.h"
#include "backends/key_output.h"

namespace platform {

struct SystemBackend {
  std::unique_ptr<Backend> windows;
  std::unique_ptr<KeyOutput> keys;
  // Asked of the windows before any key output was made; a second copy gets keys that type
  // nothing.
  bool anotherInstance = false;
};

// Ends the process with one line on stderr when no window system can be used (status 1), or
// when TASTRA_BACKEND names none of the choices (status 2).
SystemBackend CreateSystemBackend(const std::string& appName);

}  // namespace platform
