// Pointer and touch input through the frame's gesture (backends/unix/frame.h). Each finger is
// a press and release of its own, so a second finger while one is held is a second press.
#include <linux/input-event-codes.h>

#include <utility>

#include "backends/wayland/wl_backend.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace platform::wayland {

namespace {

// Button numbers as the forms runtime counts them: 1 left, 2 right, 4 middle.
int FormButton(std::uint32_t button) {
  switch (button) {
    case BTN_LEFT:
      return 1;
    case BTN_RIGHT:
      return 2;
    case BTN_MIDDLE:
      return 4;
    // Side buttons and the like give 0, which OnPointerButton takes as a button to drop.
    default:
      return 0;
  }
}

WaylandBackend* Self(void* data) { return static_cast<WaylandBackend*>(data); }

// The data pointer is the backend given at wl_pointer_add_listener. Events of no use here still
// get an empty function, since libwayland does not accept a null entry for an event that arrives.
// The compositor's times are dropped: Push stamps the events itself.
const wl_pointer_listener kPointerListener = {
    .enter = [](void* d, wl_pointer*, std::uint32_t, wl_surface* s, wl_fixed_t x,
                wl_fixed_t y) { Self(d)->OnPointerEnter(s, wl_fixed_to_double(x), wl_fixed_to_double(y)); },
    .leave = [](void* d, wl_pointer*, std::uint32_t, wl_surface* s) { Self(d)->OnPointerLeave(s); },
    .motion = [](void* d, wl_pointer*, std::uint32_t, wl_fixed_t x,
                 wl_fixed_t y) { Self(d)->OnPointerMotion(wl_fixed_to_double(x), wl_fixed_to_double(y)); },
    .button = [](void* d, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                 std::uint32_t state) {
      Self(d)->OnPointerButton(button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    },
    .axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

// Down, up and motion act as they arrive, without waiting for the frame event that groups them.
const wl_touch_listener kTouchListener = {
    .down = [](void* d, wl_touch*, std::uint32_t, std::uint32_t, wl_surface* s, std::int32_t id,
               wl_fixed_t x, wl_fixed_t y) {
      Self(d)->OnTouchDown(s, id, wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    .up = [](void* d, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t id) { Self(d)->OnTouchUp(id); },
    .motion = [](void* d, wl_touch*, std::uint32_t, std::int32_t id, wl_fixed_t x, wl_fixed_t y) {
      Self(d)->OnTouchMotion(id, wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    .frame = [](void*, wl_touch*) {},
    .cancel = [](void* d, wl_touch*) { Self(d)->OnTouchCancel(); },
    .shape = [](void*, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) {},
    .orientation = [](void*, wl_touch*, std::int32_t, wl_fixed_t) {},
};

}  // namespace

// The event carries the seat's whole set of capabilities and may come again at any time. The null
// checks keep a repeated set from making a second pointer or touch object, and a device that goes
// and comes back gets a new one.
void WaylandBackend::OnSeatCapabilities(std::uint32_t caps) {
  seatKeyboard_ = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool pointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool touch = (caps & WL_SEAT_CAPABILITY_TOUCH) != 0;
  if (pointer && pointer_ == nullptr) {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &kPointerListener, this);
  } else if (!pointer && pointer_ != nullptr) {
    wl_pointer_release(pointer_);
    pointer_ = nullptr;
    // With no window under the pointer, motion and button handling return early until the next
    // enter.
    pointerWin_ = nullptr;
  }
  if (touch && touch_ == nullptr) {
    touch_ = wl_seat_get_touch(seat_);
    wl_touch_add_listener(touch_, &kTouchListener, this);
  } else if (!touch && touch_ != nullptr) {
    wl_touch_release(touch_);
    touch_ = nullptr;
    fingers_.clear();
  }
}

void WaylandBackend::Push(EventType type, const WlWin& w, int x, int y, int button) {
  unix_shared::PushWindowEvent(queue_, modalBox_, {type, w.id, x, y, button, Now()});
}

// ------------------------------------------------------------------ one press, anywhere

int WaylandBackend::AnchorX(const WlWin& w, int x) const {
  if (!positionsFollowMoves_) return x;
  // While moves are in flight, outer already holds the newest target but the compositor may still
  // report against an earlier place. With appliedLeft 110, outer.left 130 and a move in flight, x
  // 20 gives 120; once none is in flight it gives 150.
  return x + (w.movesInFlight > 0 ? w.appliedLeft : w.outer.left);
}
int WaylandBackend::AnchorY(const WlWin& w, int y) const {
  if (!positionsFollowMoves_) return y;
  return y + (w.movesInFlight > 0 ? w.appliedTop : w.outer.top);
}

void WaylandBackend::Press(WlWin& w, int x, int y, int button) {
  // The gesture gets the position twice: relative to the surface, and with the window's corner
  // added where positions follow moves. The second stays the same when only the surface moves
  // under a still pointer.
  Carry(w, w.gesture.Press(unix_shared::ShapeOf(w), x, y, AnchorX(w, x), AnchorY(w, y), button));
}

void WaylandBackend::Release(WlWin& w, int x, int y, int button) {
  Carry(w, w.gesture.Release(unix_shared::ShapeOf(w), x, y, button));
}

void WaylandBackend::Motion(WlWin& w, int x, int y, int buttons) {
  Carry(w, w.gesture.Motion(unix_shared::ShapeOf(w), x, y, AnchorX(w, x), AnchorY(w, y), buttons));
}

// Press, Release, Motion and the cancels all end here: the gesture only decides, and this carries
// the decision out, so at most one event is queued for each call.
void WaylandBackend::Carry(WlWin& w, const unix_shared::FrameAction& a) {
  using Kind = unix_shared::FrameAction::Kind;
  switch (a.kind) {
    case Kind::Nothing:
      break;
    case Kind::Pointer:
      Push(a.pointer, w, a.x, a.y, a.button);
      break;
    case Kind::Close:
      Push(EventType::CloseRequest, w);
      break;
    case Kind::Move:
      // The size is read from the old rectangle before the assignment: left 100 and right 300
      // moved to 150 become 150 and 350.
      w.outer = {a.x, a.y, a.x + w.outer.Width(), a.y + w.outer.Height()};
      MoveSurface(w);
      Push(EventType::Moved, w, a.x, a.y);
      break;
  }
}

void WaylandBackend::MoveSurface(WlWin& w) {
  if (w.layer == nullptr) return;
  if (w.movesInFlight == 0) {
    w.appliedLeft = w.outer.left;
    w.appliedTop = w.outer.top;
  }
  // The margins go in the order top, right, bottom, left. They are pending state until the commit
  // below, so neither call moves the surface without the other.
  zwlr_layer_surface_v1_set_margin(w.layer, w.outer.top, 0, 0, w.outer.left);
  wl_surface_commit(w.surface);
  if (positionsFollowMoves_) {
    // The compositor answers the sync after it has taken the commit in: the positions it
    // reports from then on are relative to the new place.
    auto move = std::make_unique<MoveInFlight>();
    *move = {this, w.id, w.outer.left, w.outer.top, wl_display_sync(display_)};
    static const wl_callback_listener kTaken = {
        .done = [](void* data, wl_callback*, std::uint32_t) {
          auto* m = static_cast<MoveInFlight*>(data);
          m->owner->OnMoveTaken(m);
        }};
    // libwayland keeps the listener's address, hence the static table. The raw pointer must be
    // taken before the unique_ptr is moved into the list; the object itself stays where it is when
    // the list grows.
    wl_callback_add_listener(move->callback, &kTaken, move.get());
    ++w.movesInFlight;
    movesInFlight_.push_back(std::move(move));
  }
  Flush();
}

// Answers come in the order of the syncs. With moves to 110 and then 130 in flight, the first
// answer sets appliedLeft to 110 and leaves one, the second sets 130 and leaves none.
void WaylandBackend::OnMoveTaken(MoveInFlight* move) {
  // Looked up by id, as the window may have closed while the answer was on its way.
  if (WlWin* w = Find(move->window)) {
    w->appliedLeft = move->left;
    w->appliedTop = move->top;
    --w->movesInFlight;
  }
  wl_callback_destroy(move->callback);
  // This frees move, so it must come after the last use of it.
  std::erase_if(movesInFlight_, [&](const auto& m) { return m.get() == move; });
}

// ------------------------------------------------------------------ pointer

void WaylandBackend::OnPointerEnter(wl_surface* s, double x, double y) {
  // Set before NotePointerOnScreen, which needs the window to find its corner. It is null for a
  // surface that is none of the backend's windows.
  pointerWin_ = FindSurface(s);
  pointerX_ = x;
  pointerY_ = y;
  NotePointerOnScreen();
  if (pointerWin_ != nullptr)
    Motion(*pointerWin_, static_cast<int>(x), static_cast<int>(y), 0);
}

void WaylandBackend::OnPointerLeave(wl_surface* s) {
  // A leave for another surface must not end the gesture of the window the pointer is on now.
  if (pointerWin_ == nullptr || pointerWin_->surface != s) return;
  // A compositor keeps the pointer on the surface while a button is held: a leave then means
  // it took the pointer for itself (a shell's switcher, a grab), and no release will come.
  Carry(*pointerWin_, pointerWin_->gesture.Cancel());
  Carry(*pointerWin_, pointerWin_->gesture.Leave());
  pointerWin_ = nullptr;
}

// Where the pointer is for a surface that moves under it: a compositor that reports positions
// relative to where the surface is now sends nothing when only the surface moved.
void WaylandBackend::NotePointerOnScreen() {
  if (!positionsFollowMoves_ || pointerWin_ == nullptr) return;
  pointerScreenX_ = AnchorX(*pointerWin_, static_cast<int>(pointerX_));
  pointerScreenY_ = AnchorY(*pointerWin_, static_cast<int>(pointerY_));
}

void WaylandBackend::OnPointerMotion(double x, double y) {
  pointerX_ = x;
  pointerY_ = y;
  // Noted before Motion, which may move the window and so change the corner that x and y were
  // reported against.
  NotePointerOnScreen();
  if (pointerWin_ == nullptr) return;
  Motion(*pointerWin_, static_cast<int>(x), static_cast<int>(y),
         static_cast<int>(pointerWin_->gesture.ClientButtons()));
}

void WaylandBackend::OnPointerButton(std::uint32_t button, bool press) {
  const int b = FormButton(button);
  if (b == 0 || pointerWin_ == nullptr) return;
  int x = static_cast<int>(pointerX_), y = static_cast<int>(pointerY_);
  if (positionsFollowMoves_) {
    // AnchorX of 0 is the corner alone, so this turns the noted place back into a surface
    // position. Noted at 120 with the corner now at 110, the press is at 10, even if no motion was
    // reported since.
    x = pointerScreenX_ - AnchorX(*pointerWin_, 0);
    y = pointerScreenY_ - AnchorY(*pointerWin_, 0);
  }
  if (press)
    Press(*pointerWin_, x, y, b);
  else
    Release(*pointerWin_, x, y, b);
}

// ------------------------------------------------------------------ touch

void WaylandBackend::OnTouchDown(wl_surface* s, std::int32_t id, double x, double y) {
  WlWin* w = FindSurface(s);
  if (w == nullptr) return;
  const int sx = static_cast<int>(x), sy = static_cast<int>(y);
  const int cx = sx - w->spec.clientOffsetX, cy = sy - w->spec.clientOffsetY;
  const bool inClient = cx >= 0 && cy >= 0 && cx < w->clientWidth && cy < w->clientHeight;
  // Where the finger lands decides its route until it lifts: one that starts in the client area
  // and slides onto the caption still sends client events, with coordinates that may be negative
  // or past the edge.
  Finger f{w->id, sx, sy, inClient};
  fingers_[id] = f;
  if (inClient)
    Push(EventType::PointerDown, *w, cx, cy, 1);
  else
    Press(*w, sx, sy, 1);  // the caption bar: drag or close
}

void WaylandBackend::OnTouchUp(std::int32_t id) {
  auto it = fingers_.find(id);
  if (it == fingers_.end()) return;
  // A copy, since the erase ends the entry. It goes before the window is looked up, so a closed
  // window leaves no finger behind. An up event carries no position: the last one stored is used.
  const Finger f = it->second;
  fingers_.erase(it);
  WlWin* w = Find(f.window);
  if (w == nullptr) return;
  if (f.inClient)
    Push(EventType::PointerUp, *w, f.x - w->spec.clientOffsetX, f.y - w->spec.clientOffsetY, 1);
  else
    Release(*w, f.x, f.y, 1);
}

void WaylandBackend::OnTouchMotion(std::int32_t id, double x, double y) {
  auto it = fingers_.find(id);
  // A finger that went down on no known window was never stored, and its later events end here.
  if (it == fingers_.end()) return;
  Finger& f = it->second;
  f.x = static_cast<int>(x);
  f.y = static_cast<int>(y);
  WlWin* w = Find(f.window);
  if (w == nullptr) return;
  if (f.inClient)
    Push(EventType::PointerMove, *w, f.x - w->spec.clientOffsetX, f.y - w->spec.clientOffsetY, 1);
  else
    Motion(*w, f.x, f.y, 1);
}

void WaylandBackend::OnTouchCancel() {
  // The compositor took the touches for itself: each finger ends without its release.
  const auto fingers = std::move(fingers_);
  // A moved-from map is valid but its content is unspecified, so it is emptied explicitly.
  fingers_.clear();
  for (const auto& [id, f] : fingers) {
    WlWin* w = Find(f.window);
    if (w == nullptr) continue;
    if (f.inClient)
      Push(EventType::PointerCancel, *w, 0, 0, 1);
    else
      Carry(*w, w->gesture.Cancel());
  }
}

}  // namespace platform::wayland
