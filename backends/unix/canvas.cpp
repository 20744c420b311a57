#include "backends/unix/canvas.h"

#include <algorithm>

namespace platform::unix_shared {

namespace {

constexpr Colour kFrameLight = 0x00FFFFFF;
constexpr Colour kFrameShadow = 0x00808080;
constexpr Colour kFrameDark = 0x00404040;
constexpr Colour kCaptionBar = 0x006A240A;  // a deep blue
constexpr Colour kCaptionText = 0x00FFFFFF;
const FontSpec kCaptionFont{"", 8, 700};

constexpr Colour kBoxText = 0x00000000;
constexpr int kPad = 14;
constexpr int kButtonWidth = 80, kButtonHeight = 26;
const FontSpec kBoxFont{"", 9, 400};

}  // namespace

// The right and bottom edges count as outside, so rectangles that only touch share no pixel.
bool Inside(const PixelRect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// With client offsets 3 and 21 and an outer width of 200, the caption runs from 3 to 20, the box
// is 13 pixels square and the result is {182, 5, 195, 18}. Painting and the pointer gesture both
// call this, which keeps the picture and the clickable area the same.
PixelRect CloseBox(const WindowSpec& spec, int outerWidth) {
  const int frame = spec.clientOffsetX;
  const int top = frame, bottom = spec.clientOffsetY - 1;
  const int size = std::max(4, bottom - top - 4);
  const int right = outerWidth - frame - 2;
  return {right - size, top + (bottom - top - size) / 2, right,
          top + (bottom - top - size) / 2 + size};
}

void PaintFrame(FrameCanvas& c, const WindowSpec& spec, int W, int H, double scale) {
  if (!spec.framed) return;
  const int frame = spec.clientOffsetX, capBottom = spec.clientOffsetY - 1;
  // Frame: a raised edge around a face-coloured band.
  const int offY = spec.clientOffsetY;
  c.Fill(0, 0, W, offY, kFrameFace);
  c.Fill(0, offY, frame, H - offY, kFrameFace);
  c.Fill(W - frame, offY, frame, H - offY, kFrameFace);
  c.Fill(0, H - frame, W, frame, kFrameFace);
  c.Fill(0, H - 1, W, 1, kFrameDark);
  c.Fill(W - 1, 0, 1, H, kFrameDark);
  c.Fill(1, 1, W - 2, 1, kFrameLight);
  c.Fill(1, 1, 1, H - 2, kFrameLight);
  c.Fill(1, H - 2, W - 2, 1, kFrameShadow);
  c.Fill(W - 2, 1, 1, H - 2, kFrameShadow);
  // Caption bar with the caption and the close box.
  c.Fill(frame, frame, W - 2 * frame, capBottom - frame, kCaptionBar);
  const PixelRect box = CloseBox(spec, W);
  FontSpec font = kCaptionFont;
  font.scale = static_cast<float>(scale);
  const int textTop = frame + (capBottom - frame - c.LineHeight(font)) / 2;
  c.Text(frame + 3, textTop, spec.caption, kCaptionText, font,
         {frame, frame, std::max(frame, box.left - 2), std::max(frame, capBottom)});
  c.Fill(box.left, box.top, box.Width(), box.Height(), kFrameFace);
  c.Fill(box.left, box.top, box.Width(), 1, kFrameLight);
  c.Fill(box.left, box.top, 1, box.Height(), kFrameLight);
  c.Fill(box.left, box.bottom - 1, box.Width(), 1, kFrameDark);
  c.Fill(box.right - 1, box.top, 1, box.Height(), kFrameDark);
  // The cross, drawn as squares along both diagonals.
  const int inset = 3, span = box.Width() - 2 * inset;
  for (int i = 0; i < span - 1; ++i) {
    c.Fill(box.left + inset + i, box.top + inset + i, 2, 2, 0);
    c.Fill(box.right - inset - 2 - i, box.top + inset + i, 2, 2, 0);
  }
}

MessageBoxLayout LayOutMessageBox(Backend& b, const std::string& text) {
  MessageBoxLayout m;
  m.lines.emplace_back();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The CR of a CR LF pair is skipped and its LF breaks the line, so the pair makes one break,
    // not two. Empty text still yields one empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r')
      m.lines.emplace_back();
    else
      m.lines.back() += text[i];
  }
  int textWidth = 0;
  for (const std::string& l : m.lines) textWidth = std::max(textWidth, b.TextExtent(l, kBoxFont).cx);
  m.lineHeight = b.TextExtent("X", kBoxFont).cy;
  m.clientWidth = std::max({textWidth + 2 * kPad, kButtonWidth + 2 * kPad, 200});
  // Two lines of 15 pixels give 14 + 30 + 14 + 26 + 14 = 98, with the button from 58 to 84.
  m.clientHeight =
      kPad + static_cast<int>(m.lines.size()) * m.lineHeight + kPad + kButtonHeight + kPad;
  m.button = {(m.clientWidth - kButtonWidth) / 2, m.clientHeight - kPad - kButtonHeight,
              (m.clientWidth + kButtonWidth) / 2, m.clientHeight - kPad};
  return m;
}

WindowSpec MessageBoxSpec(Backend& b, const MessageBoxLayout& m, const std::string& title,
                          const std::string& appName, double dpi) {
  PixelRect wa{};
  if (!b.WorkArea(wa)) wa = {0, 0, b.ScreenSize().cx, b.ScreenSize().cy};
  // Adding 0.5 before the cast rounds to the nearest pixel: 96 dpi gives 3 and 21, 144 dpi gives 5
  // and 32.
  const int frame = static_cast<int>(dpi * 3 / 96 + 0.5);
  const int caption = static_cast<int>(dpi * 21 / 96 + 0.5);
  WindowSpec spec;
  spec.formName = "MsgBox";
  spec.appName = appName;
  spec.caption = title;
  spec.framed = true;
  spec.clientOffsetX = frame;
  spec.clientOffsetY = caption;
  spec.clientWidth = m.clientWidth;
  spec.clientHeight = m.clientHeight;
  const int ow = m.clientWidth + 2 * frame, oh = m.clientHeight + caption + frame;
  const int left = (wa.left + wa.right - ow) / 2, top = (wa.top + wa.bottom - oh) / 2;
  spec.outer = {left, top, left + ow, top + oh};
  return spec;
}

void PaintMessageBox(Backend& b, NativeWindow box, const MessageBoxLayout& m, bool pressed) {
  b.BeginPaint(box);
  b.FillRect({0, 0, m.clientWidth, m.clientHeight}, kFrameFace);
  for (std::size_t i = 0; i < m.lines.size(); ++i)
    b.DrawText(kPad, kPad + static_cast<int>(i) * m.lineHeight, m.lines[i], kBoxText, kBoxFont);
  const PixelRect& button = m.button;
  b.FillRect(button, kFrameFace);
  b.FrameRect(button, 0x00404040);
  b.FrameRect({button.left + 1, button.top + 1, button.right - 1, button.bottom - 1},
              pressed ? 0x00808080 : 0x00FFFFFF);
  const PixelSize ok = b.TextExtent("OK", kBoxFont);
  b.DrawText(button.left + (button.Width() - ok.cx) / 2 + (pressed ? 1 : 0),
             button.top + (button.Height() - ok.cy) / 2 + (pressed ? 1 : 0), "OK", kBoxText,
             kBoxFont);
  b.EndPaint();
}

void RunMessageBox(Backend& b, NativeWindow box, const MessageBoxLayout& layout,
                   std::deque<BackendEvent>& queue, const std::function<bool()>& pump,
                   const std::function<void()>& wait) {
  bool done = false, pressed = false;
  while (!done && pump()) {
    for (auto it = queue.begin(); it != queue.end();) {
      if (it->type == EventType::Quit) done = true;
      // A Quit for another window is also passed over here, so it ends the loop yet stays queued
      // for the caller.
      if (it->window != box) {
        ++it;
        continue;
      }
      const bool over = Inside(layout.button, it->x, it->y);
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
      // A move with nothing pressed changes no pixel; during a press it may cross the button's
      // edge, so the sunken look must follow.
      if (it->type != EventType::PointerMove || pressed)
        PaintMessageBox(b, box, layout, pressed && over);
      it = queue.erase(it);
    }
    if (!done) wait();
  }
}

}  // namespace platform::unix_shared
