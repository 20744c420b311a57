#include "backends/unix/frame.h"

#include <algorithm>

#include "backends/unix/canvas.h"

namespace platform::unix_shared {

namespace {

bool InClient(const FrameShape& w, int cx, int cy) {
  return cx >= 0 && cy >= 0 && cx < w.clientWidth && cy < w.clientHeight;
}

FrameAction PointerAction(EventType type, int x, int y, int button) {
  return {FrameAction::Kind::Pointer, type, x, y, button};
}

}  // namespace

FrameAction FrameGesture::Press(const FrameShape& w, int x, int y, int anchorX, int anchorY,
                                int button) {
  const int cx = x - w.spec.clientOffsetX, cy = y - w.spec.clientOffsetY;
  if (dragging_ || closePressed_) return {};
  // Once a client button is held, further presses go to the client even outside its area, with
  // coordinates that may be negative or past its size.
  if (clientButtons_ == 0 && !InClient(w, cx, cy)) {
    // Only the left button in the strip above the client area acts; the side and bottom edges
    // ignore presses.
    if (!w.spec.framed || button != 1 || y < 0 || y >= w.spec.clientOffsetY) return {};
    if (Inside(CloseBox(w.spec, w.outer.Width()), x, y)) {
      closePressed_ = true;
    } else {
      dragging_ = true;
      anchorX_ = anchorX;
      anchorY_ = anchorY;
      dragLeft_ = w.outer.left;
      dragTop_ = w.outer.top;
    }
    return {};
  }
  clientButtons_ |= static_cast<unsigned>(button);
  return PointerAction(EventType::PointerDown, cx, cy, button);
}

FrameAction FrameGesture::Release(const FrameShape& w, int x, int y, int button) {
  if (dragging_) {
    if (button == 1) dragging_ = false;
    return {};
  }
  if (closePressed_) {
    if (button != 1) return {};
    closePressed_ = false;
    if (Inside(CloseBox(w.spec, w.outer.Width()), x, y)) return {FrameAction::Kind::Close};
    return {};
  }
  // A release whose press never reached the client is dropped, so the client gets no unmatched
  // PointerUp.
  if ((clientButtons_ & static_cast<unsigned>(button)) == 0) return {};
  clientButtons_ &= ~static_cast<unsigned>(button);
  return PointerAction(EventType::PointerUp, x - w.spec.clientOffsetX, y - w.spec.clientOffsetY,
                       button);
}

FrameAction FrameGesture::Motion(const FrameShape& w, int x, int y, int anchorX, int anchorY,
                                 int buttons) {
  if (dragging_) {
    const int left = dragLeft_ + anchorX - anchorX_;
    const int top = dragTop_ + anchorY - anchorY_;
    if (left == w.outer.left && top == w.outer.top) return {};
    return {FrameAction::Kind::Move, EventType::PointerMove, left, top};
  }
  if (closePressed_) return {};
  const int cx = x - w.spec.clientOffsetX, cy = y - w.spec.clientOffsetY;
  if (clientButtons_ != 0 || InClient(w, cx, cy)) {
    inClient_ = InClient(w, cx, cy);
    return PointerAction(EventType::PointerMove, cx, cy, buttons);
  }
  // Onto the caption bar or the frame: the client area is left as when the window is.
  return Leave();
}

FrameAction FrameGesture::Leave() {
  if (!inClient_) return {};
  inClient_ = false;
  return PointerAction(EventType::PointerLeave, 0, 0, 0);
}

FrameAction FrameGesture::Cancel() {
  dragging_ = false;
  closePressed_ = false;
  if (clientButtons_ == 0) return {};
  const int buttons = static_cast<int>(clientButtons_);
  clientButtons_ = 0;
  return PointerAction(EventType::PointerCancel, 0, 0, buttons);
}

PixelRect ClientClip(const FrameShape& w, const PixelRect* r) {
  const int ox = w.spec.clientOffsetX, oy = w.spec.clientOffsetY;
  // Offsets 3 and 21 with a 200 by 100 client give {3, 21, 203, 121}; r = {190, -5, 250, 10}
  // narrows that to {193, 21, 203, 31}.
  PixelRect c{ox, oy, ox + w.clientWidth, oy + w.clientHeight};
  if (r != nullptr) {
    c.left = std::max(c.left, ox + r->left);
    c.top = std::max(c.top, oy + r->top);
    c.right = std::min(c.right, ox + r->right);
    c.bottom = std::min(c.bottom, oy + r->bottom);
  }
  return c;
}

bool Empty(const PixelRect& r) { return r.right <= r.left || r.bottom <= r.top; }

void PushWindowEvent(std::deque<BackendEvent>& queue, NativeWindow modalBox,
                     const BackendEvent& e) {
  // A cancel still reaches its pad: it only ends what a touch began.
  const bool pointer = e.type == EventType::PointerDown || e.type == EventType::PointerUp ||
                       e.type == EventType::PointerMove;
  // Pointer events for other windows are discarded, not held back; their other events still queue,
  // and RunMessageBox leaves them there.
  if (modalBox != 0 && pointer && e.window != modalBox) return;
  queue.push_back(e);
}

}  // namespace platform::unix_shared
