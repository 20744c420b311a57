// The message box: a small layer surface of our own with the text and an OK button; the pads
// ignore the pointer until it is closed.
#include <cstdio>

#include "backends/unix/canvas.h"
#include "backends/unix/signals.h"
#include "backends/wayland/wl_backend.h"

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

  unix_shared::RunMessageBox(
      *this, box, layout, queue_,
      [&] {
        if (unix_shared::TakeSignal())
          queue_.push_back(BackendEvent{EventType::Quit, 0, 0, 0, 1, Now()});
        return !lost_;
      },
      [&] {
        ApplyPending();  // the box as just painted (the OK button pressed) before the wait
        Dispatch(kNoDeadline);
      });
  modalBox_ = 0;
  DestroyNativeWindow(box);
  NoticeLoss();
}

}  // namespace platform::wayland
