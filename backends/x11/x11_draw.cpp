// Drawing into a window's back buffer with Xft; EndPaint shows the client area.

#include <algorithm>
#include <cstdio>

#include "backends/unix/key_fonts.h"
#include "backends/x11/x11_backend.h"

namespace platform::x11 {

using unix_shared::kDefaultFace;
using unix_shared::kDefaultSizePt;

XftColor* X11Backend::XftColourOf(Colour c) {
  auto it = colours_.find(c);
  if (it != colours_.end()) return &it->second;
  XRenderColor rc{};
  rc.red = static_cast<unsigned short>((c & 0xFF) * 257);
  rc.green = static_cast<unsigned short>(((c >> 8) & 0xFF) * 257);
  rc.blue = static_cast<unsigned short>(((c >> 16) & 0xFF) * 257);
  rc.alpha = 0xFFFF;
  XftColor xc{};
  XftColorAllocValue(dpy_, visual_, colormap_, &rc, &xc);
  return &colours_.emplace(c, xc).first->second;
}

XftFont* X11Backend::Font(const FontSpec& f) {
  const std::string face = f.face.empty() ? kDefaultFace : f.face;
  const float sizePt = (f.sizePt > 0 ? f.sizePt : kDefaultSizePt) * f.scale;
  const auto key = std::make_tuple(face, sizePt, f.weight);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  const double pixels = sizePt * dpi_ / 72.0;
  const int weight = FcWeightFromOpenType(std::clamp(f.weight, 1, 1000));
  // Fontconfig substitutes a face that is not installed by the nearest one it has.
  XftFont* font =
      XftFontOpen(dpy_, screen_, XFT_FAMILY, XftTypeString, face.c_str(), XFT_PIXEL_SIZE,
                  XftTypeDouble, pixels, XFT_WEIGHT, XftTypeInteger, weight, nullptr);
  if (font == nullptr) font = XftFontOpenName(dpy_, screen_, "sans");
  fonts_[key] = font;
  return font;
}

XftCanvas::XftCanvas(X11Backend& b, XWin& w) : b_(b), w_(w) {}

void XftCanvas::Fill(int x, int y, int width, int height, Colour c) {
  b_.FillBuffer(w_, x, y, width, height, c);
}

void XftCanvas::Text(int x, int top, const std::string& utf8, Colour c, const FontSpec& f,
                     const PixelRect& clip) {
  if (w_.draw == nullptr) return;
  XRectangle rect{static_cast<short>(clip.left), static_cast<short>(clip.top),
                  static_cast<unsigned short>(std::max(0, clip.Width())),
                  static_cast<unsigned short>(std::max(0, clip.Height()))};
  XftDrawSetClipRectangles(w_.draw, 0, 0, &rect, 1);
  b_.TextIntoBuffer(w_, x, top, utf8, c, b_.Font(f));
  XftDrawSetClip(w_.draw, None);
}

int XftCanvas::LineHeight(const FontSpec& f) {
  XftFont* font = b_.Font(f);
  return font != nullptr ? font->ascent + font->descent : 0;
}

void X11Backend::FreeDrawing() {
  for (auto& [key, font] : fonts_)
    if (font != nullptr) XftFontClose(dpy_, font);
  fonts_.clear();
  for (auto& [c, xc] : colours_) XftColorFree(dpy_, visual_, colormap_, &xc);
  colours_.clear();
}

void X11Backend::FillBuffer(XWin& w, int x, int y, int width, int height, Colour c) {
  if (width <= 0 || height <= 0 || w.draw == nullptr) return;
  XftDrawRect(w.draw, XftColourOf(c), x, y, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
}

void X11Backend::TextIntoBuffer(XWin& w, int x, int y, const std::string& utf8, Colour c,
                                XftFont* font) {
  if (utf8.empty() || font == nullptr || w.draw == nullptr) return;
  XftDrawStringUtf8(w.draw, XftColourOf(c), font, x, y + font->ascent,
                    reinterpret_cast<const FcChar8*>(utf8.data()), static_cast<int>(utf8.size()));
}

void X11Backend::BeginPaint(NativeWindow nw) {
  painting_ = lost_ ? nullptr : Find(nw);
  if (painting_ == nullptr) return;
  if (sender_ != nullptr) sender_->BeforePaint();  // the keys reach the application first
  EnsureBuffer(*painting_);
  SetClip(nullptr);
}

// Clips to the client area, and within it to the caller's rectangle if one is set.
void X11Backend::SetClip(const PixelRect* r) {
  if (painting_ == nullptr) return;
  XWin& w = *painting_;
  const PixelRect c = unix_shared::ClientClip(unix_shared::ShapeOf(w), r);
  clipEmpty_ = unix_shared::Empty(c);
  if (clipEmpty_ || w.draw == nullptr) return;
  XRectangle rect{static_cast<short>(c.left), static_cast<short>(c.top),
                  static_cast<unsigned short>(c.Width()), static_cast<unsigned short>(c.Height())};
  XftDrawSetClipRectangles(w.draw, 0, 0, &rect, 1);
}

void X11Backend::ApplyClip() {
  // The buffer changed under a paint: start again from the client area.
  SetClip(nullptr);
}

void X11Backend::FillRect(const PixelRect& r, Colour c) {
  if (painting_ == nullptr || clipEmpty_) return;
  XWin& w = *painting_;
  FillBuffer(w, w.spec.clientOffsetX + r.left, w.spec.clientOffsetY + r.top, r.Width(), r.Height(),
             c);
}

void X11Backend::FrameRect(const PixelRect& r, Colour c) {
  if (painting_ == nullptr || clipEmpty_ || r.Width() <= 0 || r.Height() <= 0) return;
  XWin& w = *painting_;
  const int x = w.spec.clientOffsetX + r.left, y = w.spec.clientOffsetY + r.top;
  FillBuffer(w, x, y, r.Width(), 1, c);
  FillBuffer(w, x, y + r.Height() - 1, r.Width(), 1, c);
  FillBuffer(w, x, y, 1, r.Height(), c);
  FillBuffer(w, x + r.Width() - 1, y, 1, r.Height(), c);
}

void X11Backend::DrawText(int x, int y, const std::string& utf8, Colour c, const FontSpec& f) {
  if (painting_ == nullptr || clipEmpty_) return;
  XWin& w = *painting_;
  TextIntoBuffer(w, w.spec.clientOffsetX + x, w.spec.clientOffsetY + y, utf8, c, Font(f));
}

PixelSize X11Backend::TextExtent(const std::string& utf8, const FontSpec& f) {
  if (lost_) return {static_cast<int>(utf8.size()) * 7, 14};
  XftFont* font = Font(f);
  if (font == nullptr) return {0, 0};
  XGlyphInfo info{};
  if (!utf8.empty())
    XftTextExtentsUtf8(dpy_, font, reinterpret_cast<const FcChar8*>(utf8.data()),
                       static_cast<int>(utf8.size()), &info);
  return {info.xOff, font->ascent + font->descent};
}

void X11Backend::EndPaint() {
  if (painting_ == nullptr) return;
  XWin& w = *painting_;
  painting_ = nullptr;
  if (w.draw != nullptr) XftDrawSetClip(w.draw, None);
  w.painted = true;
  if (!lost_ && w.visible) {
    Blit(w, w.spec.clientOffsetX, w.spec.clientOffsetY, w.clientWidth, w.clientHeight);
    XFlush(dpy_);
  }
}

}  // namespace platform::x11
