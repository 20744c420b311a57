// Opening the X11 backend and its key output, for the choice of backends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "backends/key_output.h"

namespace platform::x11 {

// What XTestKeys may use of the X11 backend: the sending half on its connection. The keymap,
// the spare keycodes and the key guardian stay with the backend, whose event loop follows
// the layout and gives the spare keycodes back.
class XTestPort {
 public:
  virtual ~XTestPort() = default;
  virtual void InjectXTestKey(const KeyEvent& e) = 0;
  virtual bool SendXTestSequence(const std::vector<KeyStroke>& keys) = 0;
  virtual bool XTestHolds(Key key) const = 0;
  virtual void ReleaseXTestKeys() = 0;  // nothing once the display is gone
};

struct X11Windows {
  std::unique_ptr<Backend> windows;
  XTestPort* xtest = nullptr;  // the same backend
};

// The backend, or none with *whyNot saying why the display cannot be used.
X11Windows TryCreateX11Backend(const std::string& appName, std::string* whyNot);
// Keys through XTest on that backend's display.
std::unique_ptr<KeyOutput> CreateXTestKeys(XTestPort& port);
// A second start's message to the copy running on this display; false when none runs.
bool TellRunningCopy(const std::string& appName, RemoteCommand command);

}  // namespace platform::x11
