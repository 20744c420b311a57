// Pointer input on a form: which control a touch lands on, the capture until the release,
// clicks and double clicks.
#include <cstdlib>

#include "runtime/forms.h"
#include "runtime/runtime.h"
#include "runtime/runtime_internal.h"

namespace platform {

using internal::Guarded;

CommandButton* Form::ButtonAt(float x, float y) {
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
    auto* b = dynamic_cast<CommandButton*>(*it);
    if (b != nullptr && b->Visible() && b->Enabled() && b->Contains(x, y)) return b;
  }
  return nullptr;
}

Label* Form::LabelAt(float x, float y) {
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
    auto* l = dynamic_cast<Label*>(*it);
    if (l != nullptr && l->Visible() && l->Enabled() && l->Contains(x, y)) return l;
  }
  return nullptr;
}

void WatchPointer(PointerWatcher watcher) { internal::State().pointerWatcher = std::move(watcher); }

void Form::HandlePointer(const BackendEvent& e) {
  if (!loaded_) return;
  const float x = e.x * internal::TwipsPerPixelX();
  const float y = e.y * internal::TwipsPerPixelY();
  if (PointerWatcher w = internal::State().pointerWatcher) {
    bool taken = false;
    Guarded([&] { taken = w(*this, e, x, y); });
    if (taken || !loaded_) return;
  }
  switch (e.type) {
    case EventType::PointerDown:
      PointerPressed(e, x, y);
      return;
    case EventType::PointerMove:
      PointerMoved(e, x, y);
      return;
    case EventType::PointerUp:
      PointerReleased(e, x, y);
      return;
    case EventType::PointerCancel:
      PointerCancelled();
      return;
    default:
      return;
  }
}

// A button takes the capture and shows pressed; a label gets its MouseDown or DblClick;
// the bare form takes the capture for itself.
void Form::PointerPressed(const BackendEvent& e, float x, float y) {
  if (CommandButton* b = ButtonAt(x, y)) {
    PressButton(*b);
    return;
  }
  Label* l = LabelAt(x, y);
  captureIsForm_ = l == nullptr;
  capture_ = l;
  if (l != nullptr) TouchLabel(*l, e, x, y);
}

void Form::Tap(float x, float y) {
  if (!loaded_) return;
  BackendEvent up{EventType::PointerUp, native_, internal::ToPixelsX(x), internal::ToPixelsY(y),
                  1, Clock()};
  // Queued first, so that the key sender's first wait ends the touch as a release would.
  auto& queue = internal::State().queue;
  queue.push_front(up);
  if (CommandButton* b = ButtonAt(x, y)) {
    PressButton(*b);
    return;
  }
  Label* l = LabelAt(x, y);
  captureIsForm_ = l == nullptr;
  capture_ = l;
  lastDownTarget_ = nullptr;  // the next real press is a press of its own
  if (l != nullptr) FireLabelMouse(*l, EventType::PointerDown, 1, x - l->Left(), y - l->Top());
}

void Form::PressButton(CommandButton& b) {
  capture_ = &b;
  pressedButton_ = &b;
  focused_ = &b;
  b.pressed_ = true;
  PaintButton(b);
}

void Form::TouchLabel(Label& l, const BackendEvent& e, float x, float y) {
  const bool dbl = IsDoubleClick(l, e);
  lastDownTime_ = e.time;
  lastDownX_ = e.x;
  lastDownY_ = e.y;
  lastDownTarget_ = &l;
  lastWasDblClick_ = dbl;
  if (dbl)
    FireDblClick(l);
  else
    FireLabelMouse(l, EventType::PointerDown, e.button, x - l.Left(), y - l.Top());
}

// The second touch of a pair on the same label, soon and near enough; a third starts anew.
bool Form::IsDoubleClick(const Label& l, const BackendEvent& e) const {
  Backend& be = CurrentBackend();
  return !lastWasDblClick_ && lastDownTarget_ == &l &&
         e.time - lastDownTime_ <= be.DoubleClickSeconds() &&
         std::abs(e.x - lastDownX_) <= be.DoubleClickDistance() &&
         std::abs(e.y - lastDownY_) <= be.DoubleClickDistance();
}

// Moves go to the captured label, or else to the label or the bare form under the pointer;
// a captured button and a button under the pointer take them silently.
void Form::PointerMoved(const BackendEvent& e, float x, float y) {
  if (capture_ != nullptr) {
    if (auto* l = dynamic_cast<Label*>(capture_))
      FireLabelMouse(*l, EventType::PointerMove, e.button, x - l->Left(), y - l->Top());
    return;
  }
  if (!captureIsForm_ && ButtonAt(x, y) != nullptr) return;
  if (Label* l = captureIsForm_ ? nullptr : LabelAt(x, y)) {
    FireLabelMouse(*l, EventType::PointerMove, e.button, x - l->Left(), y - l->Top());
  } else if (OnMouseMove) {
    auto h = OnMouseMove;
    Guarded([&] { h(e.button, 0, x, y); });
  }
}

// The release ends the capture: a button clicks when the pointer is still on it; the
// captured label, or with no capture the label under the pointer, gets its MouseUp.
void Form::PointerReleased(const BackendEvent& e, float x, float y) {
  Control* target = capture_;
  capture_ = nullptr;
  captureIsForm_ = false;
  if (auto* b = dynamic_cast<CommandButton*>(target)) {
    ReleaseButton(*b, x, y);
    return;
  }
  Label* l = target != nullptr ? dynamic_cast<Label*>(target) : LabelAt(x, y);
  if (l != nullptr) FireLabelMouse(*l, EventType::PointerUp, e.button, x - l->Left(), y - l->Top());
}

// The touch ends as a release would end it, except that a button does not click: the user
// did not let go on it. The captured label's MouseUp is what ends a held key's repeat.
void Form::PointerCancelled() {
  Control* target = capture_;
  capture_ = nullptr;
  captureIsForm_ = false;
  if (auto* b = dynamic_cast<CommandButton*>(target)) {
    b->pressed_ = false;
    pressedButton_ = nullptr;
    PaintButton(*b);
    return;
  }
  if (auto* l = dynamic_cast<Label*>(target)) FireLabelMouse(*l, EventType::PointerUp, 1, 0, 0);
}

void Form::ReleaseButton(CommandButton& b, float x, float y) {
  const std::uint64_t gen = generation_;
  b.pressed_ = false;
  pressedButton_ = nullptr;
  PaintButton(b);
  if (gen != generation_) return;  // drawing ran events that unloaded the form
  if (b.Contains(x, y)) FireClick(b);
}

void Form::FireClick(CommandButton& b) {
  ArrayEvents& ev = events_[b.ArrayName()];
  if (!ev.Click) return;
  auto h = ev.Click;  // the handler may replace itself
  const int index = b.Index();
  Guarded([&] { h(index); });
}

void Form::FireDblClick(Label& l) {
  ArrayEvents& ev = events_[l.ArrayName()];
  if (!ev.DblClick) return;
  auto h = ev.DblClick;
  const int index = l.Index();
  Guarded([&] { h(index); });
}

void Form::FireLabelMouse(Label& l, EventType type, int button, float lx, float ly) {
  ArrayEvents& ev = events_[l.ArrayName()];
  auto& handler = type == EventType::PointerDown ? ev.MouseDown
                  : type == EventType::PointerUp ? ev.MouseUp
                                                 : ev.MouseMove;
  if (!handler) return;
  auto h = handler;
  const int index = l.Index();
  Guarded([&] { h(index, button, 0, lx, ly); });
}

}  // namespace platform
