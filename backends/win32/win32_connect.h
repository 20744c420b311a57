// Opening the Win32 backend and its key output, for the choice of backends.
#pragma once

#include <memory>
#include <string>

#include "backends/backend.h"
#include "backends/key_output.h"

namespace platform::win32 {

std::unique_ptr<Backend> CreateWin32Backend(const std::string& appName);
std::unique_ptr<KeyOutput> CreateSendInputKeys();
// A second start's message to the copy this user runs in this session; false when none runs.
bool TellRunningCopy(const std::string& appName, RemoteCommand command);

}  // namespace platform::win32
