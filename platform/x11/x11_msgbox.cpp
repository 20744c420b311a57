// The message box: a small framed window of our own with the text and an OK button; the
// pads ignore the pointer until it is closed.
#include <poll.h>

#include <algorithm>
#include <cstdio>

#include "platform/x11/x11_backend.h"

namespace platform::x11 {

namespace {

constexpr Colour kBoxFace = 0x00C8D0D4;
constexpr Colour kBoxText = 0x00000000;
constexpr int kPad = 14;
constexpr int kButtonWidth = 80, kButtonHeight = 26;
const FontSpec kBoxFont{"", 9, 400};

// Treats CR LF, a lone CR and a lone LF each as one break: "a\r\nb\n" gives "a", "b" and "". The
// list starts with one empty line, so even empty text yields a line to measure and draw.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r')
      lines.emplace_back();
    else
      lines.back() += text[i];
  }
  return lines;
}

// The right and bottom edges lie outside, so a button from 60 to 140 takes x = 139 but not 140.
bool Inside(const PixelRect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

// Redraws the whole box from the face colour up on each call, so no trace of the button's previous
// state has to be erased. The caller passes the same lines and button rectangle it sized the
// window from.
void X11Backend::PaintMessageBox(NativeWindow box, const std::vector<std::string>& lines,
                                 const PixelRect& button, bool pressed) {
  XWin* w = Find(box);
  if (w == nullptr) return;
  BeginPaint(box);
  FillRect({0, 0, w->clientWidth, w->clientHeight}, kBoxFace);
  const int lineHeight = TextExtent("X", kBoxFont).cy;
  for (std::size_t i = 0; i < lines.size(); ++i)
    DrawText(kPad, kPad + static_cast<int>(i) * lineHeight, lines[i], kBoxText, kBoxFont);
  FillRect(button, kBoxFace);
  FrameRect(button, 0x00404040);
  FrameRect({button.left + 1, button.top + 1, button.right - 1, button.bottom - 1},
            pressed ? 0x00808080 : 0x00FFFFFF);
  const PixelSize ok = TextExtent("OK", kBoxFont);
  // The label is centred in the button and moves one pixel right and down while pressed.
  DrawText(button.left + (button.Width() - ok.cx) / 2 + (pressed ? 1 : 0),
           button.top + (button.Height() - ok.cy) / 2 + (pressed ? 1 : 0), "OK", kBoxText,
           kBoxFont);
  EndPaint();
}

void X11Backend::WaitForX() {
  // Events that Xlib has already read from the socket would not wake poll, so they are checked
  // first. XPending also flushes our buffered requests, without which the box might not be drawn
  // while we sleep.
  if (lost_ || XPending(dpy_) > 0) return;
  pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {SignalFd(), POLLIN, 0}};
  // Without a signal descriptor only the X connection is polled. The timeout of -1 waits until one
  // of them has something to read.
  poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
}

void X11Backend::MessageBox(const std::string& text, const std::string& title) {
  if (lost_ || modalBox_ != 0) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    return;
  }
  const std::vector<std::string> lines = Lines(text);
  int textWidth = 0;
  for (const std::string& l : lines) textWidth = std::max(textWidth, TextExtent(l, kBoxFont).cx);
  const int lineHeight = TextExtent("X", kBoxFont).cy;
  // Border and caption scale with the resolution: 3 and 21 pixels at 96 dpi, 6 and 42 at 192.
  const int frame = static_cast<int>(dpi_ * 3 / 96 + 0.5);
  const int caption = static_cast<int>(dpi_ * 21 / 96 + 0.5);
  const int cw = std::max({textWidth + 2 * kPad, kButtonWidth + 2 * kPad, 200});
  // Two lines of 15 pixels give 14 + 30 + 14 + 26 + 14 = 98, which puts the button between y = 58
  // and 84.
  const int ch = kPad + static_cast<int>(lines.size()) * lineHeight + kPad + kButtonHeight + kPad;
  const PixelRect button{(cw - kButtonWidth) / 2, ch - kPad - kButtonHeight,
                         (cw + kButtonWidth) / 2, ch - kPad};

  PixelRect wa;
  WorkArea(wa);
  WindowSpec spec;
  spec.formName = "MsgBox";
  spec.appName = appName_;
  spec.caption = title;
  spec.framed = true;
  spec.clientOffsetX = frame;
  spec.clientOffsetY = caption;
  spec.clientWidth = cw;
  spec.clientHeight = ch;
  const int ow = cw + 2 * frame, oh = ch + caption + frame;
  const int left = (wa.left + wa.right - ow) / 2, top = (wa.top + wa.bottom - oh) / 2;
  spec.outer = {left, top, left + ow, top + oh};
  const NativeWindow box = CreateNativeWindow(spec);
  if (box == 0) return;
  XChangeProperty(dpy_, static_cast<Window>(box), atoms_.netWmWindowType, XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&atoms_.netWmWindowTypeDialog),
                  1);
  SetTopmost(box);
  HideFromTaskList(box);
  PaintMessageBox(box, lines, button, false);
  if (XWin* w = Find(box)) MapNow(*w, true);  // the modal loop below never pumps the runtime
  modalBox_ = static_cast<Window>(box);

  bool done = false, pressed = false;
  while (!done && !lost_) {
    if (TakeSignal()) queue_.push_back(BackendEvent{EventType::Quit, 0, 0, 0, 1, Now()});
    Drain();
    for (auto it = queue_.begin(); it != queue_.end();) {
      if (it->type == EventType::Quit) done = true;
      // Events for other windows stay queued in their order for whoever reads the queue after the
      // box closes.
      if (it->window != box) {
        ++it;
        continue;
      }
      const bool over = Inside(button, it->x, it->y);
      switch (it->type) {
        case EventType::PointerDown:
          if (it->button == 1 && over) pressed = true;
          break;
        // A click counts only if it both starts and ends on the button; a release elsewhere
        // cancels it.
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
      // Plain pointer movement changes nothing visible, but with the button held it may enter or
      // leave the OK button.
      if (it->type != EventType::PointerMove || pressed)
        PaintMessageBox(box, lines, button, pressed && over);
      it = queue_.erase(it);
    }
    // Waiting after the closing event would block until some unrelated input came.
    if (!done) WaitForX();
  }
  modalBox_ = 0;
  DestroyNativeWindow(box);
  NoticeLoss();
}

}  // namespace platform::x11
