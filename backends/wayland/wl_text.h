// A form's picture in memory and the FreeType text drawn into it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "backends/backend.h"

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
  TextRenderer();
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // At scale, in the image's pixels: the advance and the line height.
  PixelSize Extent(const std::string& utf8, const FontSpec& f, double scale);
  void Draw(Image& image, int x, int top, const std::string& utf8, Colour c, const FontSpec& f,
            double scale, const PixelRect& clip);

 private:
  struct Face;
  struct Glyph;
  Face* FaceFor(const FontSpec& f, double scale);
  Face* FallbackFor(Face& base, std::uint32_t cp);
  const Glyph* GlyphFor(Face& face, std::uint32_t cp, Face** used);
  Face* Open(const std::string& file, int index, double pixels, bool embolden);

  void* library_ = nullptr;  // FT_Library
  std::map<std::tuple<std::string, float, int, double>, Face*> bySpec_;
  std::map<std::tuple<std::string, int, double, bool>, std::unique_ptr<Face>> faces_;
};

}  // namespace platform::wayland
