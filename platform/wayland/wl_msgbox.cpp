// The message box: a small layer surface of our own with the text and an OK button; the pads
// ignore the pointer until it is closed.
#include <cstdio>

#include "platform/unix/canvas.h"
#include "platform/unix/signals.h"
#include "platform/wayland/wl_backend.h"

namespace platform::wayland {

void WaylandBackend::MessageBox(const std::string& text, const std::string& title) {
  if (lost_ || modalBox_ != 0) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    return;
  }
  const unix_shared::MessageBoxLayout layout = unix_shared::LayOutMessageBox(*this, text);
  const NativeWindow box =
      CreateNativeWindow(unix_shared::MessageBoxSpec(*this, layout, title, appName_, 96));
  if (box == 0) return;
  unix_shared::PaintMessageBox(*this, box, layout, false);
  SetVisible(box, true);
  ApplyPending();  // the modal loop below never pumps the runtime
  modalBox_ = box;

  bool done = false, pressed = false;
  while (!done && !lost_) {
    if (unix_shared::TakeSignal()) queue_.push_back(BackendEvent{EventType::Quit, 0, 0, 0, 1, Now()});
    for (auto it = queue_.begin(); it != queue_.end();) {
      if (it->type == EventType::Quit) done = true;
      if (it->window != box) {
        ++it;
        continue;
      }
      const bool over = unix_shared::Inside(layout.button, it->x, it->y);
      switch (it->type) {
        case EventType::PointerDown:
          if (it->button == 1 && over) pressed = true;
          break;
        case EventType::PointerUp:
          if (pressed && over) done = true;
          pressed = false;
          break;
        case EventType::CloseRequest:
          done = true;
          break;
        default:
          break;
      }
      if (it->type != EventType::PointerMove || pressed)
        unix_shared::PaintMessageBox(*this, box, layout, pressed && over);
      it = queue_.erase(it);
    }
    ApplyPending();
    if (!done) Dispatch(-1);
  }
  modalBox_ = 0;
  DestroyNativeWindow(box);
  NoticeLoss();
}

}  // namespace platform::wayland
