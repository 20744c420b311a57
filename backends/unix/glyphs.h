// The legends' faces, chosen by fontconfig and opened with FreeType, and their glyphs rendered
// grey-scale with slight hinting, each once; a character the face lacks comes from a face
// that has it. The backends draw the coverage as their surfaces need.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "backends/backend.h"

struct FT_FaceRec_;

namespace platform::unix_shared {

class Glyphs {
 public:
  struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<std::uint8_t> coverage;  // rows of width bytes
    bool shipped = false;                // the backend has its own copy; coverage may be dropped
  };
  struct Face {
    FT_FaceRec_* ft = nullptr;
    bool embolden = false;
    double pixels = 0;
    int ascent = 0, descent = 0;
    std::string family;
    unsigned long glyphSet = 0;  // where the backend keeps its copies (an X glyph set); 0: none
    std::map<std::uint32_t, Glyph> glyphs;     // by glyph index
    std::map<std::uint32_t, Face*> fallbacks;  // by code point
    ~Face();
  };

  // wholePixels: the size rounded to whole pixels, as opposed to the exact fraction.
  explicit Glyphs(bool wholePixels);
  ~Glyphs();
  Glyphs(const Glyphs&) = delete;
  Glyphs& operator=(const Glyphs&) = delete;

  // At scale times 96 pixels per inch; nullptr when no face opens.
  Face* FaceFor(const FontSpec& f, double scale);
  // The glyph of cp, from base or the face *used that has it; its index to *index.
  Glyph& GlyphFor(Face& base, std::uint32_t cp, Face** used, std::uint32_t* index);
  // The advance and the line height.
  PixelSize Extent(const std::string& utf8, const FontSpec& f, double scale);
  // Every face opened, for the backend to free what it made for them.
  template <class F>
  void ForEachFace(F f) {
    for (auto& [key, face] : faces_)
      if (face != nullptr) f(*face);
  }

 private:
  Face* FallbackFor(Face& base, std::uint32_t cp);
  Face* Open(const std::string& file, int index, double pixels, bool embolden);

  bool wholePixels_;
  void* library_ = nullptr;  // FT_Library
  std::map<std::tuple<std::string, float, int, double>, Face*> bySpec_;
  std::map<std::tuple<std::string, int, double, bool>, std::unique_ptr<Face>> faces_;
};

}  // namespace platform::unix_shared
