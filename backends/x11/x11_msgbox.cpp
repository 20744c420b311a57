// The message box: a small framed window of our own with the text and an OK button; the
// pads ignore the pointer until it is closed.
#include <poll.h>

#include <cstdio>

#include "backends/unix/canvas.h"
#include "backends/unix/signals.h"
#include "backends/x11/x11_backend.h"

namespace platform::x11 {

void X11Backend::WaitForX() {
  if (lost_ || XPending(dpy_) > 0) return;
  pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {unix_shared::SignalFd(), POLLIN, 0}};
  poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
}

void X11Backend::MessageBox(const std::string& text, const std::string& title) {
  if (lost_ || modalBox_ != 0) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    return;
  }
  const unix_shared::MessageBoxLayout layout = unix_shared::LayOutMessageBox(*this, text);
  const NativeWindow box =
      CreateNativeWindow(unix_shared::MessageBoxSpec(*this, layout, title, appName_, dpi_));
  if (box == 0) return;
  XChangeProperty(dpy_, static_cast<Window>(box), atoms_.netWmWindowType, XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&atoms_.netWmWindowTypeDialog),
                  1);
  SetTopmost(box);
  HideFromTaskList(box);
  unix_shared::PaintMessageBox(*this, box, layout, false);
  if (XWin* w = Find(box)) MapNow(*w, true);  // the modal loop below never pumps the runtime
  modalBox_ = static_cast<Window>(box);

  unix_shared::RunMessageBox(
      *this, box, layout, queue_,
      [&] {
        if (unix_shared::TakeSignal())
          queue_.push_back(BackendEvent{EventType::Quit, 0, 0, 0, 1, Now()});
        Drain();
        return !lost_;
      },
      [&] { WaitForX(); });
  modalBox_ = 0;
  DestroyNativeWindow(box);
  NoticeLoss();
}

}  // namespace platform::x11
