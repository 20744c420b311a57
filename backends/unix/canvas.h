// What the X11 and Wayland backends draw alike: a framed form's frame, caption bar and close
// box, and the message box, on whatever surface the backend draws into.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "backends/backend.h"

namespace platform::unix_shared {

// A window's whole picture in its own pixels (the outer rectangle's origin at 0, 0).
class FrameCanvas {
 public:
  virtual ~FrameCanvas() = default;
  virtual void Fill(int x, int y, int width, int height, Colour c) = 0;
  // The text's box starts at x, top; nothing outside clip is drawn.
  virtual void Text(int x, int top, const std::string& utf8, Colour c, const FontSpec& f,
                    const PixelRect& clip) = 0;
  virtual int LineHeight(const FontSpec& f) = 0;
};

constexpr Colour kFrameFace = 0x00C8D0D4;

// The close box in outer-window pixels.
PixelRect CloseBox(const WindowSpec& spec, int outerWidth);
// The frame and caption bar around the client area; nothing for an unframed form.
// scale: the program's own on top of the screen's DPI, which the caption's text follows as the
// bar does.
void PaintFrame(FrameCanvas& canvas, const WindowSpec& spec, int outerWidth, int outerHeight,
                double scale = 1);

// The message box: its text in lines, and the client size and OK button that fit them.
struct MessageBoxLayout {
  std::vector<std::string> lines;
  int clientWidth = 0, clientHeight = 0;
  int lineHeight = 0;
  PixelRect button;
};
MessageBoxLayout LayOutMessageBox(Backend& b, const std::string& text);
// A framed spec for the box, centred on the work area, at pixels per inch dpi.
WindowSpec MessageBoxSpec(Backend& b, const MessageBoxLayout& layout, const std::string& title,
                          const std::string& appName, double dpi);
// Paints the box's client area through the backend's drawing calls.
void PaintMessageBox(Backend& b, NativeWindow box, const MessageBoxLayout& layout, bool pressed);

// The box's modal loop over the backend's event queue: pump() reads what has arrived into the
// queue (false when the connection is gone), wait() sleeps until more may have. Ends when the
// box is closed, its OK button clicked, or the session ends (the Quit stays queued). Events of
// other windows stay queued for after the box.
void RunMessageBox(Backend& b, NativeWindow box, const MessageBoxLayout& layout,
                   std::deque<BackendEvent>& queue, const std::function<bool()>& pump,
                   const std::function<void()>& wait);

bool Inside(const PixelRect& r, int x, int y);

}  // namespace platform::unix_shared
