// Opening the desktop portal's key output, for the choice of backends.
#pragma once

#include <memory>
#include <string>

#include "backends/backend.h"
#include "backends/key_output.h"

namespace platform::wayland {
class WaylandShare;
}

namespace platform::portal {

// Keys through the portal of the session bus, beside the windows of any backend; until the
// user grants it, and for good if the user refuses, through fallback. The compositor's
// keymap comes through the Wayland backend's connection where the windows are Wayland's
// (wayland), else through a connection of its own. nullptr with *whyNot when the session has
// no such portal or no keymap to read.
std::unique_ptr<KeyOutput> CreatePortalKeys(const std::string& appName, Backend& windows,
                                            wayland::WaylandShare* wayland,
                                            std::unique_ptr<KeyOutput> fallback,
                                            std::string* whyNot);

}  // namespace platform::portal
