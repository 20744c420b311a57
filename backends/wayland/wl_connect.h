// Opening the Wayland backend and its key output, for the choice of backends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "backends/backend.h"
#include "backends/key_output.h"

struct wl_display;
struct wl_interface;
struct wl_seat;

namespace platform::wayland {

// What a key output may share of the Wayland backend's connection: the display, the seat,
// the compositor's globals bound on request. The backend outlives every key output made on
// it, and its own event loop reads the connection.
class WaylandShare {
 public:
  virtual ~WaylandShare() = default;
  virtual wl_display* Display() = 0;
  virtual wl_seat* Seat() = 0;
  virtual bool SeatHasKeyboard() const = 0;
  // The compositor's global of that interface bound for the caller, who destroys it, at the
  // version offered and at most the one given; nullptr when it offers none.
  virtual void* BindGlobal(const wl_interface* iface, std::uint32_t version) = 0;
  virtual bool Alive() const = 0;  // false once the connection is gone
  virtual void Flush() = 0;        // sends the requests made
  // Set by a key output: the keys it holds, named for the line said when the connection goes.
  std::function<std::string()> heldKeys;
  // Set by a key output: called once, when the compositor has shown the program's first
  // picture, for work that would otherwise hold the compositor up on the way there.
  std::function<void()> firstFrameShown;
};

struct WaylandWindows {
  std::unique_ptr<Backend> windows;
  WaylandShare* share = nullptr;  // the same backend
};

// The backend's windows, or none with *whyNot saying what the session lacks. A compositor
// with the layer shell but no virtual keyboard (KWin) gives windows whose keys go another way.
WaylandWindows TryCreateWaylandBackend(const std::string& appName, std::string* whyNot);
// Keys through the virtual keyboard on that connection; nullptr where the compositor offers
// no virtual keyboard.
std::unique_ptr<KeyOutput> CreateVirtualKeyboardKeys(WaylandShare& share,
                                                     const std::string& appName);
// A second start's message to the copy running in this session; false when none listens.
bool TellRunningCopy(const std::string& appName, RemoteCommand command);

}  // namespace platform::wayland
