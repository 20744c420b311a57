// Which windows and which keys the program runs on, chosen once at start-up. On Linux:
// Wayland where the session is Wayland and the compositor offers what the keyboard needs,
// else X11 (XWayland too), else one line saying what is missing; a build may have either
// alone. Each window backend has its
// usual sender; another pairing is said in one line. A new sender is one file and one line
// here.
#include "backends/system_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include "backends/win32/win32_connect.h"
#else
#ifdef TASTRA_HAVE_X11
#include "backends/x11/x11_connect.h"
#endif
#ifdef TASTRA_HAVE_WAYLAND
#include "backends/wayland/wl_connect.h"
#endif
#ifdef TASTRA_HAVE_PORTAL
#include "backends/portal/portal_connect.h"
#endif
#endif

namespace platform {

namespace {

SystemBackend Pair(const std::string& appName, std::unique_ptr<Backend> windows,
                   const char* windowsName, std::unique_ptr<KeyOutput> keys, const char* usual) {
  if (std::strcmp(keys->Name(), usual) != 0)
    std::fprintf(stderr, "%s: windows through %s, keys through %s\n", appName.c_str(), windowsName,
                 keys->Name());
  return {std::move(windows), std::move(keys)};
}

}  // namespace

#ifdef _WIN32

SystemBackend CreateSystemBackend(const std::string& appName) {
  std::unique_ptr<Backend> windows = win32::CreateWin32Backend(appName);
  std::unique_ptr<KeyOutput> keys = win32::CreateSendInputKeys();
  return Pair(appName, std::move(windows), "Win32", std::move(keys), "SendInput");
}

#else

SystemBackend CreateSystemBackend(const std::string& appName) {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string waylandWhy;
#ifdef TASTRA_HAVE_PORTAL
  bool portalAsked = false;  // asked once, so that its reason is said once
#endif
  if (wayland != nullptr && *wayland != '\0') {
#ifdef TASTRA_HAVE_WAYLAND
    if (auto windows = wayland::TryCreateWaylandBackend(appName, &waylandWhy)) {
      if (auto keys = wayland::CreateVirtualKeyboardKeys(*windows))
        return Pair(appName, std::move(windows), "Wayland", std::move(keys),
                    "the virtual keyboard");
      waylandWhy = "this compositor offers no zwp_virtual_keyboard_manager_v1";
#ifdef TASTRA_HAVE_PORTAL
      // KDE: the layer shell for the pads, the desktop portal for the keys.
      std::string portalWhy;
      portalAsked = true;
      if (auto keys = portal::CreatePortalKeys(appName, *windows, nullptr, &portalWhy))
        return Pair(appName, std::move(windows), "Wayland", std::move(keys),
                    "the virtual keyboard");
      waylandWhy += " and " + portalWhy;
#endif
    }
#else
    waylandWhy = "this build has no Wayland backend";
#endif
  }
#ifdef TASTRA_HAVE_X11
  std::string x11Why;
  if (auto windows = x11::TryCreateX11Backend(appName, &x11Why)) {
    std::unique_ptr<KeyOutput> keys = x11::CreateXTestKeys(*windows);
#ifdef TASTRA_HAVE_PORTAL
    // GNOME: no layer shell and no virtual keyboard, but the desktop portal's remote control.
    // A second copy ends as soon as it starts: it must not show the user the portal's dialog.
    // Asking here claims the name for this copy, and the start-up's own question agrees.
    if (!waylandWhy.empty() && windows->AnotherInstanceRunning(appName))
      return {std::move(windows), std::move(keys)};
    if (!waylandWhy.empty() && !portalAsked) {
      std::string portalWhy;
      if (auto portalKeys =
              portal::CreatePortalKeys(appName, *windows, std::move(keys), &portalWhy))
        return Pair(appName, std::move(windows), "X11 (XWayland)", std::move(portalKeys), "XTest");
      waylandWhy += " and " + portalWhy;
      keys = x11::CreateXTestKeys(*windows);
    }
#endif
    if (!waylandWhy.empty())
      std::fprintf(stderr, "%s: %s; running under XWayland, where the keys reach X programs only\n",
                   appName.c_str(), waylandWhy.c_str());
    return Pair(appName, std::move(windows), "X11", std::move(keys), "XTest");
  }
  if (!waylandWhy.empty())
    std::fprintf(stderr, "%s: %s: run the keyboard under XWayland with DISPLAY set\n",
                 appName.c_str(), waylandWhy.c_str());
  else if (wayland == nullptr || *wayland == '\0')
    std::fprintf(stderr, "%s: %s, and WAYLAND_DISPLAY is not set\n", appName.c_str(),
                 x11Why.c_str());
  else
    std::fprintf(stderr, "%s: %s\n", appName.c_str(), x11Why.c_str());
#else
  if (!waylandWhy.empty())
    std::fprintf(stderr, "%s: %s, and this build has no X11 backend to use DISPLAY\n",
                 appName.c_str(), waylandWhy.c_str());
  else
    std::fprintf(stderr, "%s: this build runs on Wayland only, and WAYLAND_DISPLAY is not set\n",
                 appName.c_str());
#endif
  std::exit(1);
}

#endif

}  // namespace platform
