// Opening the Win32 backend and its key output, for the choice of backends.
#pragma once

#include <memory>
#include <string>

#include "backends/backend.h"
#include "backends/key_output.h"

namespace platform::win32 {

std::unique_ptr<Backend> CreateWin32Backend(const std::string& appName);
std::unique_ptr<KeyOutput> CreateSendInputKeys();

}  // namespace platform::win32
