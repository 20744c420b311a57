// Which running copy a second start tells: on Linux the one of the Wayland session, else the
// one of the X display (the same copy may be reached through either, as it runs).
#include "backends/system_commands.h"

#include <cstdlib>

#ifdef _WIN32
#include "backends/win32/win32_connect.h"
#else
#ifdef TASTRA_HAVE_X11
#include "backends/x11/x11_connect.h"
#endif
#ifdef TASTRA_HAVE_WAYLAND
#include "backends/wayland/wl_connect.h"
#endif
#endif

namespace platform {

namespace {

[[maybe_unused]] bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool TellRunningCopy(const std::string& appName, RemoteCommand command) {
#ifdef _WIN32
  return win32::TellRunningCopy(appName, command);
#else
#ifdef TASTRA_HAVE_WAYLAND
  if (Set("WAYLAND_DISPLAY") && wayland::TellRunningCopy(appName, command)) return true;
#endif
#ifdef TASTRA_HAVE_X11
  if (Set("DISPLAY") && x11::TellRunningCopy(appName, command)) return true;
#endif
  (void)appName;
  (void)command;
  return false;
#endif
}

}  // namespace platform
