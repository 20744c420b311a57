// Which windows and which keys the program runs on, chosen once at start-up from a table of
// candidate pairs tried in order: the first whose windows open and whose keys can be sent
// wins. TASTRA_BACKEND names one of them to try it alone. A new pairing of what exists is a
// row here; a new key output is its own files (and their place in CMakeLists.txt), a
// KeyRoute (key_output.h) and a case in MakeKeys; a new window backend, a Windows value and
// a case in OpenWindows.
#include "backends/system_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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
#include "backends/portal/bus_channels.h"
#include "backends/portal/portal_connect.h"
#endif
#endif

namespace platform {

namespace wayland {
class WaylandShare;
}
namespace x11 {
class XTestPort;
}

namespace {

enum class Windows { Win32, Wayland, X11 };

// A window backend as opened, with what its key outputs may share of it.
struct Opened {
  std::unique_ptr<Backend> windows;
  wayland::WaylandShare* wayland = nullptr;
  x11::XTestPort* xtest = nullptr;
};

struct Candidate {
  const char* name;  // TASTRA_BACKEND's value for it
  Windows windows;
  KeyRoute keys;
  // Tried by itself only in a Wayland session: the Wayland backend, and a key output that is
  // no better than XTest on a plain X server.
  bool waylandSession;
};

constexpr Candidate kCandidates[] = {
#ifdef _WIN32
    {"win32", Windows::Win32, KeyRoute::SendInput, false},
#else
    {"wayland", Windows::Wayland, KeyRoute::VirtualKeyboard, true},
#ifdef TASTRA_HAVE_PORTAL
    // KDE: the layer shell for the pads, the desktop portal for the keys.
    {"wayland-portal", Windows::Wayland, KeyRoute::Portal, true},
    // GNOME: no layer shell and no virtual keyboard, but the desktop portal's remote
    // control; XTest until the user grants it.
    {"x11-portal", Windows::X11, KeyRoute::Portal, true},
#endif
    {"x11", Windows::X11, KeyRoute::XTest, false},
#endif
};

#ifndef TASTRA_HAVE_PORTAL
// GNOME and KDE give the keyboard no way to type into their own programs but the portal.
constexpr const char* kNoPortal =
    "this build has no desktop portal (libsystemd-dev was not installed when it was built)";
#endif

#ifdef TASTRA_HAVE_X11
constexpr bool kHaveX11 = true;
#else
constexpr bool kHaveX11 = false;
#endif
#ifdef TASTRA_HAVE_WAYLAND
constexpr bool kHaveWayland = true;
#else
constexpr bool kHaveWayland = false;
#endif

// A choice whose window backend was left out of the build is none of its choices.
bool Built(const Candidate& c) {
  switch (c.windows) {
    case Windows::X11: return kHaveX11;
    case Windows::Wayland: return kHaveWayland;
    default: return true;
  }
}

// The key output each window backend comes with: another one is said in one line.
KeyRoute UsualKeys(Windows w) {
  switch (w) {
    case Windows::Win32: return KeyRoute::SendInput;
    case Windows::Wayland: return KeyRoute::VirtualKeyboard;
    case Windows::X11: return KeyRoute::XTest;
  }
  return KeyRoute::Nowhere;
}

const char* WindowsName(Windows w, bool waylandSession) {
  switch (w) {
    case Windows::Win32: return "Win32";
    case Windows::Wayland: return "Wayland";
    case Windows::X11: return waylandSession ? "X11 (XWayland)" : "X11";
  }
  return "";
}

Opened OpenWindows(Windows w, const std::string& appName, std::string* why) {
  switch (w) {
#ifdef _WIN32
    case Windows::Win32: return {win32::CreateWin32Backend(appName)};
#endif
#ifdef TASTRA_HAVE_WAYLAND
    case Windows::Wayland: {
      wayland::WaylandWindows opened = wayland::TryCreateWaylandBackend(appName, why);
      return {std::move(opened.windows), opened.share};
    }
#else
    case Windows::Wayland: *why = "this build has no Wayland backend"; return {};
#endif
#ifdef TASTRA_HAVE_X11
    case Windows::X11: {
      x11::X11Windows opened = x11::TryCreateX11Backend(appName, why);
      return {std::move(opened.windows), nullptr, opened.xtest};
    }
#else
    case Windows::X11: *why = "this build has no X11 backend"; return {};
#endif
    default: break;
  }
  (void)appName;
  *why = "this build has no such backend";
  return {};
}

std::unique_ptr<KeyOutput> MakeKeys(KeyRoute route, Windows w, Opened& opened,
                                    const std::string& appName, std::string* why) {
  Backend& windows = *opened.windows;
  std::unique_ptr<KeyOutput> keys;
  switch (route) {
#ifdef _WIN32
    case KeyRoute::SendInput: keys = win32::CreateSendInputKeys(); break;
#endif
#ifdef TASTRA_HAVE_WAYLAND
    case KeyRoute::VirtualKeyboard:
      if (opened.wayland != nullptr)
        keys = wayland::CreateVirtualKeyboardKeys(*opened.wayland, appName);
      if (!keys) *why = "this compositor offers no zwp_virtual_keyboard_manager_v1";
      break;
#endif
#ifdef TASTRA_HAVE_X11
    case KeyRoute::XTest:
      if (opened.xtest != nullptr) keys = x11::CreateXTestKeys(*opened.xtest);
      break;
#endif
#ifdef TASTRA_HAVE_PORTAL
    case KeyRoute::Portal: {
      std::unique_ptr<KeyOutput> fallback;
      if (w == Windows::X11) fallback = MakeKeys(KeyRoute::XTest, w, opened, appName, why);
      // On Wayland the keymap comes through the backend's own connection.
      keys = portal::CreatePortalKeys(appName, windows, opened.wayland, std::move(fallback), why);
      break;
    }
#endif
    default: break;
  }
  (void)w, (void)windows, (void)appName;
  if (!keys && why->empty()) *why = "this build cannot send keys that way";
  return keys;
}

// A second copy's keys: it ends before it could type, and no key output may show the user a
// dialog for it.
class NoKeys : public KeyOutput {
 public:
  void InjectKey(const KeyEvent&) override {}
  bool SendKeySequence(const std::vector<KeyStroke>&) override { return false; }
  KeyState OwnKeyState(Key) override { return {}; }
  void ReleaseAll() override {}
  KeyRoute Route() const override { return KeyRoute::Nowhere; }
};

std::string Joined(const std::vector<std::string>& reasons) {
  std::string all;
  for (const std::string& r : reasons) all += (all.empty() ? "" : " and ") + r;
  return all;
}

const Candidate* Forced(const std::string& appName) {
  const char* forced = std::getenv("TASTRA_BACKEND");
  if (forced == nullptr || *forced == '\0') return nullptr;
  std::string names;
  for (const Candidate& c : kCandidates) {
    if (!Built(c)) continue;
    if (std::strcmp(c.name, forced) == 0) return &c;
    names += (names.empty() ? "" : ", ") + std::string(c.name);
  }
  std::fprintf(stderr, "%s: TASTRA_BACKEND=%s is none of this build's choices (%s)\n",
               appName.c_str(), forced, names.c_str());
  std::exit(2);
}

}  // namespace

SystemBackend CreateSystemBackend(const std::string& appName) {
#ifdef TASTRA_HAVE_PORTAL
  // Made only when the program asks for a tray icon or the focus: a start that does not
  // opens no bus for them.
  unix_shared::SetSideChannelMakers(portal::BusChannelMakers());
#endif
  const Candidate* forced = Forced(appName);
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const bool waylandSession = display != nullptr && *display != '\0';
  // What kept each candidate of the Wayland session out (or the forced one), in order.
  std::vector<std::string> reasons;
  std::string x11Why;
  Opened opened;
  Windows open = Windows::X11;
  std::vector<Windows> failed;
  std::vector<KeyRoute> refused;
  for (const Candidate& c : kCandidates) {
    if (forced != nullptr ? &c != forced : c.waylandSession && !waylandSession) continue;
    std::string why;
    if (!opened.windows || open != c.windows) {
      if (std::find(failed.begin(), failed.end(), c.windows) != failed.end()) continue;
      opened = {};  // the last one's connection, and its claim on the name, go first
      opened = OpenWindows(c.windows, appName, &why);
      if (!opened.windows) {
        failed.push_back(c.windows);
        // Without X11 the last line says what to do about it.
        if (c.windows == Windows::X11 && forced == nullptr)
          x11Why = why;
        else
          reasons.push_back(why);
        continue;
      }
      open = c.windows;
      // Before any key output is made: a second copy ends at once, and must not show the user
      // the portal's dialog on its way out.
      if (opened.windows->AnotherInstanceRunning(appName))
        return {std::move(opened.windows), std::make_unique<NoKeys>(), true};
    }
    // A key output that could not be made on one backend cannot on the next either.
    if (std::find(refused.begin(), refused.end(), c.keys) != refused.end()) continue;
    std::unique_ptr<KeyOutput> keys = MakeKeys(c.keys, c.windows, opened, appName, &why);
    if (!keys) {
      refused.push_back(c.keys);
      reasons.push_back(why);
      continue;
    }
#ifndef TASTRA_HAVE_PORTAL
    if (!reasons.empty() && c.keys == KeyRoute::XTest) reasons.push_back(kNoPortal);
#endif
    if (!reasons.empty() && c.keys == KeyRoute::XTest)
      std::fprintf(stderr, "%s: %s; running under XWayland, where the keys reach X programs only\n",
                   appName.c_str(), Joined(reasons).c_str());
    // A key output still waiting for its grant, or refused, has said so itself.
    const KeyRoute route = keys->Route();
    if (route != UsualKeys(c.windows) && route != KeyRoute::Nowhere)
      std::fprintf(stderr, "%s: windows through %s, keys through %s\n", appName.c_str(),
                   WindowsName(c.windows, waylandSession), KeyRouteName(route));
    return {std::move(opened.windows), std::move(keys), false};
  }
  if (forced != nullptr)
    std::fprintf(stderr, "%s: TASTRA_BACKEND=%s: %s\n", appName.c_str(), forced->name,
                 Joined(reasons).c_str());
  else if (!reasons.empty())
    std::fprintf(stderr,
                 kHaveX11 ? "%s: %s: run the keyboard under XWayland with DISPLAY set\n"
                          : "%s: %s, and this build has no X11 backend to use DISPLAY\n",
                 appName.c_str(), Joined(reasons).c_str());
  else if (kHaveX11)
    std::fprintf(stderr, "%s: %s, and WAYLAND_DISPLAY is not set\n", appName.c_str(),
                 x11Why.c_str());
  else
    std::fprintf(stderr, "%s: this build runs on Wayland only, and WAYLAND_DISPLAY is not set\n",
                 appName.c_str());
  std::exit(1);
}

}  // namespace platform
