// The shows, hides and raises that the X11 and Wayland backends hold until the next pump, so
// that a window shown and hidden again within one handler (the ghost button during start-up)
// never flashes on the screen.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "backends/backend.h"

namespace platform::unix_shared {

class PendingShows {
 public:
  struct Batch {
    std::vector<std::pair<NativeWindow, bool>> visible;  // in the order asked, last word each
    std::vector<NativeWindow> raise;
    bool Empty() const { return visible.empty() && raise.empty(); }
  };

  void SetVisible(NativeWindow nw, bool visible) {
    std::erase_if(batch_.visible, [&](const auto& p) { return p.first == nw; });
    batch_.visible.emplace_back(nw, visible);
  }
  void Raise(NativeWindow nw) {
    if (std::find(batch_.raise.begin(), batch_.raise.end(), nw) == batch_.raise.end())
      batch_.raise.push_back(nw);
  }
  bool ShowsWaiting() const { return !batch_.visible.empty(); }
  void Forget(NativeWindow nw) {
    std::erase_if(batch_.visible, [&](const auto& p) { return p.first == nw; });
    std::erase(batch_.raise, nw);
  }
  // What was held, now to be applied; nothing is held after.
  Batch Take() { return std::exchange(batch_, Batch{}); }

 private:
  Batch batch_;
};

}  // namespace platform::unix_shared
