// A second start that only tells the running copy what to do (tastra3 --show and its like).
#pragma once

#include <string>

#include "backends/backend.h"

namespace platform {

// Tells the copy of appName that this user runs on this display or in this session; false
// when there is none to tell.
bool TellRunningCopy(const std::string& appName, RemoteCommand command);

}  // namespace platform
