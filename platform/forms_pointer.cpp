// Pointer input on a form: which control a touch lands on, the capture until the release,
// clicks and double clicks.
#include <cmath>
#include <cstdlib>

#include "platform/forms.h"
#include "platform/runtime.h"
#include "platform/runtime_internal.h"

namespace platform {

using internal::Guarded;

// Walks from the top of the z-order down. Hidden and disabled buttons are passed over, so a touch
// on one reaches whatever enabled button lies beneath.
CommandButton* Form::ButtonAt(float x, float y) {
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
    auto* b = dynamic_cast<CommandButton*>(*it);
    if (b != nullptr && b->Visible() && b->Enabled() && b->Contains(x, y)) return b;
  }
  return nullptr;
}

// The same walk for labels. A touch-down asks ButtonAt first, so a button wins even under a label.
Label* Form::LabelAt(float x, float y) {
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
    auto* l = dynamic_cast<Label*>(*it);
    if (l != nullptr && l->Visible() && l->Enabled() && l->Contains(x, y)) return l;
  }
  return nullptr;
}

void Form::HandlePointer(const BackendEvent& e) {
  if (!loaded_) return;
  const float x = e.x * internal::TwipsPerPixelX();
  const float y = e.y * internal::TwipsPerPixelY();
  const std::uint64_t gen = generation_;

  // Handlers get positions relative to the label: a touch at 450 on a label whose left is 300
  // reports 150. While the label has the capture, values can be negative or exceed its size.
  auto labelEvent = [&](Label* l, EventType type) {
    ArrayEvents& ev = events_[l->ArrayName()];
    const int index = l->Index();
    const float lx = x - l->Left();
    const float ly = y - l->Top();
    auto& handler = type == EventType::PointerDown ? ev.MouseDown
                    : type == EventType::PointerUp ? ev.MouseUp
                                                   : ev.MouseMove;
    if (handler) {
      auto h = handler;  // the handler may replace itself
      Guarded([&] { h(index, e.button, 0, lx, ly); });
    }
  };

  switch (e.type) {
    case EventType::PointerDown: {
      // A button takes capture and focus and is painted pressed, but its Click waits for the
      // release.
      if (CommandButton* b = ButtonAt(x, y)) {
        capture_ = b;
        pressedButton_ = b;
        focused_ = b;
        b->pressed_ = true;
        PaintButton(*b);
        return;
      }
      Label* l = LabelAt(x, y);
      if (l == nullptr) {
        capture_ = nullptr;
        // With capture_ null, this flag alone tells a touch held on the bare form from no touch at
        // all.
        captureIsForm_ = true;
        return;
      }
      capture_ = l;
      captureIsForm_ = false;
      const Backend& be = CurrentBackend();
      // The second of two downs counts as double only on the same label, soon and near enough, and
      // never right after another double. With a limit of 0.5 s, downs at 0.0, 0.2 and 0.4 give
      // MouseDown, DblClick, MouseDown.
      const bool dbl = !lastWasDblClick_ && lastDownTarget_ == l &&
                       e.time - lastDownTime_ <= const_cast<Backend&>(be).DoubleClickSeconds() &&
                       std::abs(e.x - lastDownX_) <= const_cast<Backend&>(be).DoubleClickDistance() &&
                       std::abs(e.y - lastDownY_) <= const_cast<Backend&>(be).DoubleClickDistance();
      // Recorded before any handler runs, so events handled inside it compare against this touch.
      lastDownTime_ = e.time;
      lastDownX_ = e.x;
      lastDownY_ = e.y;
      lastDownTarget_ = l;
      lastWasDblClick_ = dbl;
      if (dbl) {
        ArrayEvents& ev = events_[l->ArrayName()];
        if (ev.DblClick) {
          auto h = ev.DblClick;
          const int index = l->Index();
          Guarded([&] { h(index); });
        }
      } else {
        labelEvent(l, EventType::PointerDown);
      }
      return;
    }
    case EventType::PointerMove: {
      if (capture_ != nullptr) {
        // The captured label gets moves even outside its bounds; a captured button swallows them.
        if (auto* l = dynamic_cast<Label*>(capture_)) labelEvent(l, EventType::PointerMove);
        return;
      }
      // A touch held on the form reports to the form even over controls. Otherwise a button under
      // the pointer silences the move, and a label takes it before the form does.
      if (captureIsForm_ || ButtonAt(x, y) == nullptr) {
        if (Label* l = captureIsForm_ ? nullptr : LabelAt(x, y)) {
          labelEvent(l, EventType::PointerMove);
        } else if (OnMouseMove) {
          auto h = OnMouseMove;
          Guarded([&] { h(e.button, 0, x, y); });
        }
      }
      return;
    }
    case EventType::PointerUp: {
      Control* target = capture_;
      // Cleared before the handlers, or an Unload from MouseUp would send the label a second
      // release.
      capture_ = nullptr;
      captureIsForm_ = false;
      if (auto* b = dynamic_cast<CommandButton*>(target)) {
        b->pressed_ = false;
        pressedButton_ = nullptr;
        PaintButton(*b);
        if (gen != generation_) return;
        // Sliding off before letting go cancels the click.
        if (b->Contains(x, y)) {
          ArrayEvents& ev = events_[b->ArrayName()];
          if (ev.Click) {
            auto h = ev.Click;
            const int index = b->Index();
            Guarded([&] { h(index); });
          }
        }
        return;
      }
      Label* l = dynamic_cast<Label*>(target);
      // Without a captured control, as after a touch begun on the bare form, the label under the
      // release gets the event.
      if (l == nullptr && target == nullptr) l = LabelAt(x, y);
      if (l != nullptr) labelEvent(l, EventType::PointerUp);
      return;
    }
    default:
      return;
  }
}

}  // namespace platform
