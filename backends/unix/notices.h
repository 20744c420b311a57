// The notices the X11 and Wayland backends queue for the runtime without a window: that a
// change the strip's tick watches came, or that the work area changed.
#pragma once

#include <algorithm>
#include <deque>

#include "backends/backend.h"

namespace platform::unix_shared {

// One notice says it all until the runtime has taken it: the program asks for the news itself
// when it handles one.
inline void QueueNotice(std::deque<BackendEvent>& queue, EventType type, double now) {
  if (std::any_of(queue.begin(), queue.end(),
                  [&](const BackendEvent& e) { return e.type == type; }))
    return;
  queue.push_back(BackendEvent{type, 0, 0, 0, 0, now});
}

}  // namespace platform::unix_shared
