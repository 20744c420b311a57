// The legends' glyphs blended into the form's picture.
#include "backends/wayland/wl_text.h"

#include <algorithm>

#include "backends/utf8.h"

namespace platform::wayland {

// Colour holds red in its lowest byte and blue in its third, the pixel the other way round, so the
// two swap places: 0x0000FF becomes 0xFFFF0000. Anything in the top byte of c is dropped and the
// pixel is made opaque.
std::uint32_t PixelOf(Colour c) {
  const std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

void Image::Resize(int w, int h, Colour fill) {
  // No side goes below one pixel, so a form of no size still has a picture to draw into.
  w = std::max(1, w);
  h = std::max(1, h);
  if (w == width && h == height) return;
  std::vector<std::uint32_t> fresh(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                                   PixelOf(fill));
  // Copied row by row because the two rows differ in length. A picture that was empty has height
  // 0, so its empty vector is never indexed.
  for (int y = 0; y < std::min(h, height); ++y)
    std::copy_n(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)],
                std::min(w, width), &fresh[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)]);
  pixels = std::move(fresh);
  width = w;
  height = h;
}

void Image::Fill(const PixelRect& r, Colour c, const PixelRect& clip) {
  // Right and bottom are exclusive. Cutting to the image as well as to clip lets callers pass
  // negative or oversized rectangles.
  const int left = std::max({r.left, clip.left, 0}), right = std::min({r.right, clip.right, width});
  const int top = std::max({r.top, clip.top, 0}), bottom = std::min({r.bottom, clip.bottom, height});
  if (left >= right || top >= bottom) return;
  const std::uint32_t p = PixelOf(c);
  for (int y = top; y < bottom; ++y)
    std::fill_n(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(left)],
                right - left, p);
}

void TextRenderer::Draw(Image& image, int x, int top, const std::string& utf8, Colour c,
                        const FontSpec& f, double scale, const PixelRect& clip) {
  using unix_shared::Glyphs;
  Glyphs::Face* face = glyphs_.FaceFor(f, scale);
  if (face == nullptr || utf8.empty()) return;
  const int left = std::max(clip.left, 0), right = std::min(clip.right, image.width);
  const int upper = std::max(clip.top, 0), lower = std::min(clip.bottom, image.height);
  const std::uint32_t sr = c & 0xFF, sg = (c >> 8) & 0xFF, sb = (c >> 16) & 0xFF;
  // Glyphs hang from the baseline, not from top: with top 10, ascent 12 and g.top 9 the baseline
  // is 22 and the glyph's first row lands on 13.
  const int baseline = top + face->ascent;
  int pen = x;
  for (std::uint32_t cp : utf8::CodePoints(utf8)) {
    Glyphs::Face* used = nullptr;
    std::uint32_t index = 0;
    const Glyphs::Glyph& g = glyphs_.GlyphFor(*face, cp, &used, &index);
    const int gx = pen + g.left, gy = baseline - g.top;
    // Rows above the clip are skipped by starting further down: with upper 20 and gy 13 the loop
    // starts at row 7. Columns do the same with left, so no index into the image is negative.
    for (int row = std::max(0, upper - gy); row < g.rows && gy + row < lower; ++row) {
      std::uint32_t* line =
          &image.pixels[static_cast<std::size_t>(gy + row) * static_cast<std::size_t>(image.width)];
      const std::uint8_t* cov = &g.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(g.width)];
      for (int col = std::max(0, left - gx); col < g.width && gx + col < right; ++col) {
        const std::uint32_t a = cov[col];
        if (a == 0) continue;
        std::uint32_t& d = line[gx + col];
        const std::uint32_t dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
        // The 127 rounds to the nearest value: 255 over 0 at coverage 128 gives 32767 / 255 = 128.
        // Coverage 255 yields the text colour exactly.
        const std::uint32_t r = (sr * a + dr * (255 - a) + 127) / 255;
        const std::uint32_t gg = (sg * a + dg * (255 - a) + 127) / 255;
        const std::uint32_t b = (sb * a + db * (255 - a) + 127) / 255;
        d = 0xFF000000u | (r << 16) | (gg << 8) | b;
      }
    }
    // The pen moves on even if the glyph was wholly clipped, so the rest of the text keeps its
    // place.
    pen += g.advance;
  }
}

}  // namespace platform::wayland
