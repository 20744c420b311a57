// Drawing into a window's back buffer through XRender: fills, and the legends' FreeType
// glyphs, each sent to the server once into a glyph set of its face; EndPaint shows the
// client area.

#include <algorithm>
#include <cstdio>

#include "backends/utf8.h"
#include "backends/x11/x11_backend.h"

namespace platform::x11 {

namespace {

// Colour keeps red in its low byte, then green, then blue. Multiplying by 257 spreads 0..255 over
// XRender's 16 bits exactly: 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF.
XRenderColor RenderColour(Colour c) {
  XRenderColor rc{};
  rc.red = static_cast<unsigned short>((c & 0xFF) * 257);
  rc.green = static_cast<unsigned short>(((c >> 8) & 0xFF) * 257);
  rc.blue = static_cast<unsigned short>(((c >> 16) & 0xFF) * 257);
  rc.alpha = 0xFFFF;
  return rc;
}

// One channel of 0..255 into the visual's bits for it.
unsigned long Channel(unsigned value, unsigned long mask) {
  // __builtin_ctzl is undefined for zero, so an absent channel has to leave here.
  if (mask == 0) return 0;
  const int shift = __builtin_ctzl(mask);
  const unsigned long top = mask >> shift;
  // Adding 127 rounds to the nearest step. With mask 0xF800, shift is 11 and top 31, so 128 gives
  // 4095 / 255 = 16, placed as 0x8000.
  return ((value * top + 127) / 255) << shift;
}

}  // namespace

unsigned long X11Backend::PixelOf(Colour c) const {
  if (visual_->red_mask == 0) return (c & 0xFFFFFF) > 0x7F7F7F ? WhitePixel(dpy_, screen_) : 0;
  return Channel(c & 0xFF, visual_->red_mask) | Channel((c >> 8) & 0xFF, visual_->green_mask) |
         Channel((c >> 16) & 0xFF, visual_->blue_mask);
}

// Each colour gets one solid picture on the server, reused by later text and kept until
// FreeDrawing; callers must not free it.
Picture X11Backend::SolidOf(Colour c) {
  auto it = solids_.find(c);
  if (it != solids_.end()) return it->second;
  const XRenderColor rc = RenderColour(c);
  return solids_[c] = XRenderCreateSolidFill(dpy_, &rc);
}

unix_shared::Glyphs& X11Backend::GlyphCache() {
  // Whole pixels would round the captions' 8 points (10.7 pixels at 96 dpi) up.
  if (glyphs_ == nullptr) glyphs_ = std::make_unique<unix_shared::Glyphs>(false);
  return *glyphs_;
}

// 96 dpi counts as scale 1, so 144 dpi asks for 1.5. Callers have to handle a null face.
unix_shared::Glyphs::Face* X11Backend::FaceFor(const FontSpec& f) {
  return GlyphCache().FaceFor(f, dpi_ / 96.0);
}

BufferCanvas::BufferCanvas(X11Backend& b, XWin& w) : b_(b), w_(w) {}

void BufferCanvas::Fill(int x, int y, int width, int height, Colour c) {
  b_.FillBuffer(w_, x, y, width, height, c);
}

// Coordinates and clip are the buffer's own, with no client offset added. The clip lasts for this
// call only: afterwards the picture is left unclipped, and an earlier clip is not put back.
void BufferCanvas::Text(int x, int top, const std::string& utf8, Colour c, const FontSpec& f,
                        const PixelRect& clip) {
  if (w_.picture == 0) return;
  b_.ClipBuffer(w_, &clip);
  b_.TextIntoPicture(w_.picture, x, top, utf8, c, f);
  b_.ClipBuffer(w_, nullptr);
}

int BufferCanvas::LineHeight(const FontSpec& f) {
  const unix_shared::Glyphs::Face* face = b_.FaceFor(f);
  return face != nullptr ? face->ascent + face->descent : 0;
}

// The glyph sets live on the server and their ids only in the faces, so they are freed before the
// cache goes. Dropping the cache also forgets which glyphs were shipped, so the next text sends
// them again into new sets.
void X11Backend::FreeDrawing() {
  if (glyphs_ != nullptr)
    glyphs_->ForEachFace([&](unix_shared::Glyphs::Face& face) {
      if (face.glyphSet != 0) XRenderFreeGlyphSet(dpy_, face.glyphSet);
    });
  glyphs_.reset();
  for (auto& [c, picture] : solids_) XRenderFreePicture(dpy_, picture);
  solids_.clear();
}

// A null rectangle lifts the clip. A negative extent would wrap to a huge unsigned short, so it is
// held at zero, which lets nothing through.
void X11Backend::ClipBuffer(XWin& w, const PixelRect* r) {
  if (w.picture == 0) return;
  if (r == nullptr) {
    XRenderPictureAttributes pa{};
    pa.clip_mask = None;
    XRenderChangePicture(dpy_, w.picture, CPClipMask, &pa);
    return;
  }
  XRectangle rect{static_cast<short>(r->left), static_cast<short>(r->top),
                  static_cast<unsigned short>(std::max(0, r->Width())),
                  static_cast<unsigned short>(std::max(0, r->Height()))};
  XRenderSetPictureClipRectangles(dpy_, w.picture, 0, 0, &rect, 1);
}

void X11Backend::FillPicture(Picture p, int x, int y, int width, int height, Colour c) {
  // The extents are cast to unsigned below, where -1 would turn into an enormous fill.
  if (width <= 0 || height <= 0 || p == 0) return;
  const XRenderColor rc = RenderColour(c);
  XRenderFillRectangle(dpy_, PictOpSrc, p, &rc, x, y, static_cast<unsigned>(width),
                       static_cast<unsigned>(height));
}

void X11Backend::FillBuffer(XWin& w, int x, int y, int width, int height, Colour c) {
  FillPicture(w.picture, x, y, width, height, c);
}

// Collects the glyph indices, ships those the server lacks, then draws the whole string with one
// request. The caller gives the top of the line; the baseline is worked out from the ascent of the
// face asked for, and fallback glyphs share it.
void X11Backend::TextIntoPicture(Picture p, int x, int top, const std::string& utf8, Colour c,
                                 const FontSpec& f) {
  using unix_shared::Glyphs;
  if (utf8.empty() || p == 0) return;
  Glyphs::Face* face = FaceFor(f);
  if (face == nullptr) return;
  // The glyphs in runs of one face each (a fallback face has a glyph set of its own).
  std::vector<unsigned> ids;
  std::vector<std::pair<GlyphSet, std::size_t>> runs;  // and where each starts in ids
  ids.reserve(utf8.size());
  for (std::uint32_t cp : utf8::CodePoints(utf8)) {
    Glyphs::Face* used = nullptr;
    std::uint32_t index = 0;
    // The index is only meaningful within the face returned in used, which may be a fallback;
    // hence the glyph goes into that face's set.
    Glyphs::Glyph& g = GlyphCache().GlyphFor(*face, cp, &used, &index);
    if (used->glyphSet == 0) used->glyphSet = XRenderCreateGlyphSet(dpy_, glyphFormat_);
    if (!g.shipped) {
      XGlyphInfo info{};
      info.width = static_cast<unsigned short>(g.width);
      info.height = static_cast<unsigned short>(g.rows);
      // XRender wants the origin relative to the bitmap's left edge, the opposite sign of the
      // bearing: a glyph starting 2 pixels right of the pen has x = -2.
      info.x = static_cast<short>(-g.left);
      info.y = static_cast<short>(g.top);
      info.xOff = static_cast<short>(g.advance);
      // The server's rows are padded to four bytes.
      const int stride = (g.width + 3) & ~3;
      // A glyph 5 wide and 7 high takes rows of 8, 56 bytes in all, with the padding zero.
      std::vector<char> data(static_cast<std::size_t>(stride) * static_cast<std::size_t>(g.rows));
      for (int row = 0; row < g.rows; ++row)
        std::copy_n(&g.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(g.width)],
                    g.width,
                    &data[static_cast<std::size_t>(row) * static_cast<std::size_t>(stride)]);
      const ::Glyph id = index;
      XRenderAddGlyphs(dpy_, used->glyphSet, &id, &info, 1, data.data(),
                       static_cast<int>(data.size()));
      g.shipped = true;
      // Swapping with an empty vector really releases the memory. The coverage is gone from here
      // on, so shipped must hold as long as the glyph set does.
      std::vector<std::uint8_t>().swap(g.coverage);
    }
    if (runs.empty() || runs.back().first != used->glyphSet)
      runs.emplace_back(used->glyphSet, ids.size());
    ids.push_back(index);
  }
  std::vector<XGlyphElt32> elts(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // Three glyphs of one face and two of a fallback give starts 0 and 3, so the runs end at 3 and
    // 5.
    const std::size_t end = i + 1 < runs.size() ? runs[i + 1].second : ids.size();
    elts[i].glyphset = runs[i].first;
    // These point into ids, which must not grow again before the request is made.
    elts[i].chars = &ids[runs[i].second];
    elts[i].nchars = static_cast<int>(end - runs[i].second);
    // The first run starts at the pen; each next one where the glyphs before it left it.
    elts[i].xOff = i == 0 ? x : 0;
    elts[i].yOff = i == 0 ? top + face->ascent : 0;
  }
  XRenderCompositeText32(dpy_, PictOpOver, SolidOf(c), p, glyphFormat_, 0, 0, 0, 0, elts.data(),
                         static_cast<int>(elts.size()));
}

// An unknown window or a lost display leaves painting_ null, which turns the drawing calls up to
// EndPaint into no-ops.
void X11Backend::BeginPaint(NativeWindow nw) {
  painting_ = lost_ ? nullptr : Find(nw);
  if (painting_ == nullptr) return;
  if (sender_ != nullptr) sender_->BeforePaint();  // the keys reach the application first
  // The clip is set on the buffer's picture, so the buffer has to exist first.
  EnsureBuffer(*painting_);
  SetClip(nullptr);
}

// Clips to the client area, and within it to the caller's rectangle if one is set.
void X11Backend::SetClip(const PixelRect* r) {
  if (painting_ == nullptr) return;
  XWin& w = *painting_;
  const PixelRect c = unix_shared::ClientClip(unix_shared::ShapeOf(w), r);
  clipEmpty_ = unix_shared::Empty(c);
  // An empty clip is not sent; clipEmpty_ makes the drawing calls return instead, while the
  // picture keeps its former clip.
  if (!clipEmpty_) ClipBuffer(w, &c);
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

// The one-pixel border lies inside the rectangle: 10 by 6 at the client's origin fills rows 0 and
// 5 and columns 0 and 9.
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
  TextIntoPicture(w.picture, w.spec.clientOffsetX + x, w.spec.clientOffsetY + y, utf8, c, f);
}

PixelSize X11Backend::TextExtent(const std::string& utf8, const FontSpec& f) {
  // Without a display a rough size stands in, 7 pixels per byte: "abc" gives 21 by 14.
  if (lost_) return {static_cast<int>(utf8.size()) * 7, 14};
  return GlyphCache().Extent(utf8, f, dpi_ / 96.0);
}

void X11Backend::EndPaint() {
  if (painting_ == nullptr) return;
  XWin& w = *painting_;
  painting_ = nullptr;
  // Drawing through BufferCanvas outside a paint must not inherit this paint's clip.
  ClipBuffer(w, nullptr);
  // Set for hidden windows too: from now on an exposure is answered from the buffer alone, without
  // an Expose event to the program.
  w.painted = true;
  if (!lost_ && w.visible) {
    Blit(w, w.spec.clientOffsetX, w.spec.clientOffsetY, w.clientWidth, w.clientHeight);
    XFlush(dpy_);
  }
}

}  // namespace platform::x11
