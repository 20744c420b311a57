// The frame both Unix backends draw themselves, as far as input and clipping go: what a press,
// a move and a release of the pointer do to a framed window (the caption bar's drag, the
// close box, the client area's input), worked out without a display. Each backend translates
// its own events in and carries the answer out.
#pragma once

#include <deque>

#include "backends/backend.h"

namespace platform::unix_shared {

// A window as the gesture sees it: its spec, outer rectangle and client size.
struct FrameShape {
  const WindowSpec& spec;
  PixelRect outer;
  int clientWidth = 0, clientHeight = 0;
};
template <class Win>
FrameShape ShapeOf(const Win& w) {
  return {w.spec, w.outer, w.clientWidth, w.clientHeight};
}

struct FrameAction {
  enum class Kind {
    Nothing,
    Pointer,  // pointer is PointerDown, PointerUp, PointerMove or PointerCancel, at x, y in
              // client pixels, or PointerLeave
    Close,    // the close box was clicked
    Move,     // the window's outer left and top go to x, y
  };
  Kind kind = Kind::Nothing;
  EventType pointer = EventType::PointerMove;
  int x = 0, y = 0;
  int button = 0;  // 1 left, 2 right, 4 middle; for a move of the pointer, the buttons held
  bool operator==(const FrameAction&) const = default;
};

// One window's pointer gesture. Positions are in the window's outer pixels; the anchor is
// where the pointer is for reckoning a drag (the screen on X11; the surface on Wayland, whose
// compositors give it relative to where the surface was when the button went down).
class FrameGesture {
 public:
  FrameAction Press(const FrameShape& w, int x, int y, int anchorX, int anchorY, int button);
  FrameAction Release(const FrameShape& w, int x, int y, int button);
  FrameAction Motion(const FrameShape& w, int x, int y, int anchorX, int anchorY, int buttons);
  // The pointer left the window: a PointerLeave when it was last over the client area.
  FrameAction Leave();
  // The window system took the pointer away: whatever the press began ends without its
  // release, a touch in the client area as a PointerCancel.
  FrameAction Cancel();
  // Buttons pressed inside the client area and not yet released.
  unsigned ClientButtons() const { return clientButtons_; }

 private:
  unsigned clientButtons_ = 0;
  bool dragging_ = false;
  int anchorX_ = 0, anchorY_ = 0, dragLeft_ = 0, dragTop_ = 0;
  bool closePressed_ = false;
  bool inClient_ = false;  // the last move was over the client area
};

// The client area in outer pixels, narrowed to r (client pixels) when one is given; empty
// (right <= left or bottom <= top) when nothing may be drawn.
PixelRect ClientClip(const FrameShape& w, const PixelRect* r);
bool Empty(const PixelRect& r);

// Queues an event for a window. While a message box is up its window alone takes the pointer:
// the pads wait for the box.
void PushWindowEvent(std::deque<BackendEvent>& queue, NativeWindow modalBox,
                     const BackendEvent& e);

}  // namespace platform::unix_shared
