// GDI drawing into one back buffer per window. The runtime paints whenever it likes (a key
// pressed mid-touch, a legend colour changed), not only inside WM_PAINT, so the buffer keeps
// the client area and WM_PAINT only copies it back.
#include <algorithm>
#include <cmath>

#include "backends/win32/win32_backend.h"

namespace platform::win32 {

namespace {

// GDI reads the high byte of a COLORREF as a palette flag, so it is cleared. The rest passes
// unchanged and must already have red in its lowest byte: 0xFF0000FF becomes 0x000000FF, pure red.
COLORREF ToColorRef(Colour c) { return static_cast<COLORREF>(c) & 0x00FFFFFFu; }


// The forms designer's default face for legends and labels.
constexpr char kDefaultFace[] = "MS Sans Serif";
constexpr float kDefaultSizePt = 8;

}  // namespace

void Win32Backend::ResizeBuffer(Win32Window& win) {
  // An empty client area still gets a one-pixel bitmap in the screen's format; for a zero size GDI
  // would return a monochrome one.
  const int cx = std::max(1, win.clientWidth);
  const int cy = std::max(1, win.clientHeight);
  const HBITMAP fresh = ::CreateCompatibleBitmap(screenDc_, cx, cy);
  // On failure the window keeps its old buffer, so there is still something to draw into.
  if (fresh == nullptr) return;
  const HBITMAP old = win.buffer;
  // In the middle of a paint the old bitmap is selected into bufferDc_ and could not be deleted.
  // Selecting the new one frees it, and bufferDcOldBitmap_ still holds the bitmap that EndPaint
  // has to put back.
  if (painting_ == &win) {
    ::SelectObject(bufferDc_, fresh);
  } else if (old != nullptr) {
    // Keep what was drawn so that a larger window does not flash black until repainted.
    const HDC from = ::CreateCompatibleDC(screenDc_);
    const HDC to = ::CreateCompatibleDC(screenDc_);
    const HGDIOBJ oldFrom = ::SelectObject(from, old);
    const HGDIOBJ oldTo = ::SelectObject(to, fresh);
    ::BitBlt(to, 0, 0, cx, cy, from, 0, 0, SRCCOPY);
    ::SelectObject(from, oldFrom);
    ::SelectObject(to, oldTo);
    ::DeleteDC(from);
    ::DeleteDC(to);
  }
  win.buffer = fresh;
  if (old != nullptr) ::DeleteObject(old);
}

void Win32Backend::PaintFromBuffer(Win32Window& win) {
  PAINTSTRUCT ps;
  // This is the system's BeginPaint, not the member. It marks the area as painted even when
  // nothing is copied; without it WM_PAINT would keep coming.
  const HDC dc = ::BeginPaint(win.hwnd, &ps);
  if (!win.bufferDrawn) {
    // With nothing drawn yet the runtime is asked to paint. Its EndPaint then copies the buffer to
    // the screen and sets bufferDrawn, so later WM_PAINTs are served from the buffer.
    Push(EventType::Expose, win.hwnd);
  } else if (painting_ == &win) {
    // Painting pumps events (a pressed button's drawing does): the buffer is ours already.
    ::BitBlt(dc, 0, 0, win.clientWidth, win.clientHeight, bufferDc_, 0, 0, SRCCOPY);
  } else {
    const HDC mem = ::CreateCompatibleDC(dc);
    const HGDIOBJ old = ::SelectObject(mem, win.buffer);
    ::BitBlt(dc, 0, 0, win.clientWidth, win.clientHeight, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
  }
  ::EndPaint(win.hwnd, &ps);
}

void Win32Backend::BeginPaint(NativeWindow w) {
  // One window is painted at a time, through the single bufferDc_, so an unfinished paint is
  // completed first. If the new window is unknown or has no buffer, painting_ stays null and the
  // drawing calls do nothing until the next BeginPaint.
  if (painting_ != nullptr) EndPaint();
  Win32Window* win = Find(w);
  if (win == nullptr || win->buffer == nullptr) return;
  painting_ = win;
  bufferDcOldBitmap_ = ::SelectObject(bufferDc_, win->buffer);
  ::SelectClipRgn(bufferDc_, nullptr);
}

void Win32Backend::EndPaint() {
  Win32Window* win = painting_;
  if (win == nullptr) return;
  ::SelectClipRgn(bufferDc_, nullptr);
  if (const HDC dc = ::GetDC(win->hwnd)) {
    ::BitBlt(dc, 0, 0, win->clientWidth, win->clientHeight, bufferDc_, 0, 0, SRCCOPY);
    ::ReleaseDC(win->hwnd, dc);
  }
  ::SelectObject(bufferDc_, bufferDcOldBitmap_);
  win->bufferDrawn = true;
  painting_ = nullptr;
}

RECT Win32Backend::ToDevice(const PixelRect& r) const {
  // Edges are scaled, not widths, so rectangles that touch still touch after rounding. From 96 to
  // 144 DPI, 0 to 1 and 1 to 2 become 0 to 2 and 2 to 3, with no gap or overlap.
  return {ToDevice(r.left), ToDevice(r.top), ToDevice(r.right), ToDevice(r.bottom)};
}

void Win32Backend::FillRect(const PixelRect& r, Colour c) {
  if (painting_ == nullptr) return;
  const RECT rc = ToDevice(r);
  ::SetDCBrushColor(bufferDc_, ToColorRef(c));
  ::FillRect(bufferDc_, &rc, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

void Win32Backend::FrameRect(const PixelRect& r, Colour c) {
  if (painting_ == nullptr) return;
  // Only the rectangle is scaled: the border stays one screen pixel thick at every DPI.
  const RECT rc = ToDevice(r);
  ::SetDCBrushColor(bufferDc_, ToColorRef(c));
  ::FrameRect(bufferDc_, &rc, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

void Win32Backend::SetClip(const PixelRect* r) {
  if (painting_ == nullptr) return;
  if (r == nullptr) {
    ::SelectClipRgn(bufferDc_, nullptr);
    return;
  }
  const RECT rc = ToDevice(*r);
  // SelectClipRgn works on a copy, so the region can be deleted at once. The new clip replaces the
  // previous one and does not intersect with it.
  const HRGN region = ::CreateRectRgn(rc.left, rc.top, rc.right, rc.bottom);
  ::SelectClipRgn(bufferDc_, region);
  ::DeleteObject(region);
}

HFONT Win32Backend::FontFor(const FontSpec& f, UINT dpi) {
  const std::string face = f.face.empty() ? kDefaultFace : f.face;
  const float size = (f.sizePt > 0 ? f.sizePt : kDefaultSizePt) * f.scale;
  // The key holds the resolved face and the scaled size, so an empty face and the default named
  // outright share one font. Each DPI gets its own entry, and entries live until the destructor.
  const auto key = std::make_tuple(face, size, f.weight, dpi);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  LOGFONTW lf{};
  // A negative height asks for the character height without internal leading, as point sizes are
  // meant. 8 points at 96 DPI is 10.67, so -11; at 144 DPI it is -16.
  lf.lfHeight = -static_cast<LONG>(std::lround(size * dpi / 72.0));
  lf.lfWeight = f.weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  const std::wstring wface = Widen(face);
  wcsncpy_s(lf.lfFaceName, LF_FACESIZE, wface.c_str(), _TRUNCATE);
  HFONT font = ::CreateFontIndirectW(&lf);
  fonts_[key] = font;
  return font;
}

void Win32Backend::DrawText(int x, int y, const std::string& utf8, Colour c, const FontSpec& f) {
  if (painting_ == nullptr || utf8.empty()) return;
  const std::wstring text = Widen(utf8);
  const HGDIOBJ old = ::SelectObject(bufferDc_, FontFor(f, painting_->dpi));
  ::SetTextColor(bufferDc_, ToColorRef(c));
  ::SetBkMode(bufferDc_, TRANSPARENT);
  ::TextOutW(bufferDc_, ToDevice(x), ToDevice(y), text.c_str(), static_cast<int>(text.size()));
  ::SelectObject(bufferDc_, old);
}

// In the runtime's pixels, whichever window is being painted.
PixelSize Win32Backend::TextExtent(const std::string& utf8, const FontSpec& f) {
  const std::wstring text = Widen(utf8);
  // Measuring at referenceDpi_ keeps a layout the same on every monitor. DrawText uses a font
  // rounded for the window's own DPI, so the text on the screen can differ slightly from this
  // extent scaled up.
  const HGDIOBJ old = ::SelectObject(bufferDc_, FontFor(f, referenceDpi_));
  SIZE size{};
  ::GetTextExtentPoint32W(bufferDc_, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(bufferDc_, old);
  return {size.cx, size.cy};
}

}  // namespace platform::win32
