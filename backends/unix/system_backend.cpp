// Which backend runs: Wayland where the session is Wayland and the compositor offers what the
// keyboard needs, else X11 (XWayland too), else one line saying what is missing.
#include <cstdio>
#include <cstdlib>

#include "backends/backend.h"
#include "backends/x11/x11_connect.h"
#ifdef TASTRA_HAVE_WAYLAND
#include "backends/wayland/wl_connect.h"
#endif

namespace platform {

std::unique_ptr<Backend> CreateSystemBackend(const std::string& appName) {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string waylandWhy;
  if (wayland != nullptr && *wayland != '\0') {
#ifdef TASTRA_HAVE_WAYLAND
    if (auto b = wayland::TryCreateWaylandBackend(appName, &waylandWhy)) return b;
#else
    waylandWhy = "this build has no Wayland backend";
#endif
  }
  std::string x11Why;
  if (auto b = x11::TryCreateX11Backend(appName, &x11Why)) {
    if (!waylandWhy.empty())
      std::fprintf(stderr, "%s: %s; running under XWayland, where the keys reach X programs only\n",
                   appName.c_str(), waylandWhy.c_str());
    return b;
  }
  if (!waylandWhy.empty())
    std::fprintf(stderr, "%s: %s: run the keyboard under XWayland with DISPLAY set\n",
                 appName.c_str(), waylandWhy.c_str());
  else if (wayland == nullptr || *wayland == '\0')
    std::fprintf(stderr, "%s: %s, and WAYLAND_DISPLAY is not set\n", appName.c_str(),
                 x11Why.c_str());
  else
    std::fprintf(stderr, "%s: %s\n", appName.c_str(), x11Why.c_str());
  std::exit(1);
}

}  // namespace platform
