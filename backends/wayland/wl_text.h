// A form's picture in memory and the FreeType text drawn into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "backends/unix/glyphs.h"

namespace platform::wayland {

// Opaque 0xFFRRGGBB pixels; the rectangles are in its own pixels.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  // A new size; what fits of the old picture stays, the rest is fill.
  void Resize(int w, int h, Colour fill);
  void Fill(const PixelRect& r, Colour c, const PixelRect& clip);
};

std::uint32_t PixelOf(Colour c);

class TextRenderer {
 public:
  // At scale, in the image's pixels: the advance and the line height.
  PixelSize Extent(const std::string& utf8, const FontSpec& f, double scale) {
    return glyphs_.Extent(utf8, f, scale);
  }
  void Draw(Image& image, int x, int top, const std::string& utf8, Colour c, const FontSpec& f,
            double scale, const PixelRect& clip);

 private:
  unix_shared::Glyphs glyphs_{true};
};

}  // namespace platform::wayland
