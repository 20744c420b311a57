// Text with FreeType, faces chosen by fontconfig, grey-scale with slight hinting, blended
// into the form's picture; a character the face lacks comes from a face that has it.
#include "backends/wayland/wl_text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>

#include "backends/unix/key_fonts.h"
#include "backends/unix/keysyms.h"
#include "backends/utf8.h"

namespace platform::wayland {


std::uint32_t PixelOf(Colour c) {
  const std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

void Image::Resize(int w, int h, Colour fill) {
  w = std::max(1, w);
  h = std::max(1, h);
  if (w == width && h == height) return;
  std::vector<std::uint32_t> fresh(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                                   PixelOf(fill));
  for (int y = 0; y < std::min(h, height); ++y)
    std::copy_n(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)],
                std::min(w, width), &fresh[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)]);
  pixels = std::move(fresh);
  width = w;
  height = h;
}

void Image::Fill(const PixelRect& r, Colour c, const PixelRect& clip) {
  const int left = std::max({r.left, clip.left, 0}), right = std::min({r.right, clip.right, width});
  const int top = std::max({r.top, clip.top, 0}), bottom = std::min({r.bottom, clip.bottom, height});
  if (left >= right || top >= bottom) return;
  const std::uint32_t p = PixelOf(c);
  for (int y = top; y < bottom; ++y)
    std::fill_n(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(left)],
                right - left, p);
}

struct TextRenderer::Glyph {
  int left = 0, top = 0, width = 0, rows = 0, advance = 0;
  std::vector<std::uint8_t> coverage;
};

struct TextRenderer::Face {
  FT_Face ft = nullptr;
  bool embolden = false;
  double pixels = 0;
  int ascent = 0, descent = 0;
  std::string family;
  std::map<std::uint32_t, Glyph> glyphs;  // by glyph index
  std::map<std::uint32_t, Face*> fallbacks;  // by code point
  ~Face() {
    if (ft != nullptr) FT_Done_Face(ft);
  }
};

TextRenderer::TextRenderer() {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) == 0) library_ = lib;
}

TextRenderer::~TextRenderer() {
  bySpec_.clear();
  faces_.clear();
  if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

TextRenderer::Face* TextRenderer::Open(const std::string& file, int index, double pixels,
                                       bool embolden) {
  const auto key = std::make_tuple(file, index, pixels, embolden);
  auto it = faces_.find(key);
  if (it != faces_.end()) return it->second.get();
  auto face = std::make_unique<Face>();
  if (library_ == nullptr ||
      FT_New_Face(static_cast<FT_Library>(library_), file.c_str(), index, &face->ft) != 0) {
    faces_[key] = nullptr;
    return nullptr;
  }
  FT_Set_Pixel_Sizes(face->ft, 0, static_cast<FT_UInt>(std::max(1.0, std::round(pixels))));
  face->embolden = embolden;
  face->pixels = pixels;
  face->ascent = static_cast<int>((face->ft->size->metrics.ascender + 63) >> 6);
  face->descent = static_cast<int>((-face->ft->size->metrics.descender + 63) >> 6);
  if (face->ft->family_name != nullptr) face->family = face->ft->family_name;
  Face* raw = face.get();
  faces_[key] = std::move(face);
  return raw;
}

namespace {

// The best installed match for the pattern: its file, index and whether to embolden.
bool Match(FcPattern* pattern, std::string* file, int* index, bool* embolden) {
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match == nullptr) return false;
  FcChar8* path = nullptr;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr;
  if (ok) *file = reinterpret_cast<const char*>(path);
  if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
  FcBool bold = FcFalse;
  *embolden = FcPatternGetBool(match, FC_EMBOLDEN, 0, &bold) == FcResultMatch && bold;
  FcPatternDestroy(match);
  return ok;
}

}  // namespace

TextRenderer::Face* TextRenderer::FaceFor(const FontSpec& f, double scale) {
  const std::string family = f.face.empty() ? unix_shared::kDefaultFace : f.face;
  const float sizePt = (f.sizePt > 0 ? f.sizePt : unix_shared::kDefaultSizePt) * f.scale;
  const auto key = std::make_tuple(family, sizePt, f.weight, scale);
  auto it = bySpec_.find(key);
  if (it != bySpec_.end()) return it->second;
  const double pixels = sizePt * 96.0 / 72.0 * scale;
  FcPattern* pattern = FcPatternCreate();
  Face* face = nullptr;
  if (pattern != nullptr) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixels);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(f.weight, 1, 1000)));
    std::string file;
    int index = 0;
    bool embolden = false;
    // Fontconfig substitutes a face that is not installed by the nearest one it has.
    if (Match(pattern, &file, &index, &embolden)) face = Open(file, index, pixels, embolden);
    FcPatternDestroy(pattern);
  }
  bySpec_[key] = face;
  return face;
}

TextRenderer::Face* TextRenderer::FallbackFor(Face& base, std::uint32_t cp) {
  auto it = base.fallbacks.find(cp);
  if (it != base.fallbacks.end()) return it->second;
  Face* found = nullptr;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* set = FcCharSetCreate();
  if (pattern != nullptr && set != nullptr && FcCharSetAddChar(set, cp)) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(base.family.c_str()));
    FcPatternAddCharSet(pattern, FC_CHARSET, set);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, base.pixels);
    std::string file;
    int index = 0;
    bool embolden = false;
    if (Match(pattern, &file, &index, &embolden)) {
      found = Open(file, index, base.pixels, embolden || base.embolden);
      if (found != nullptr && FT_Get_Char_Index(found->ft, cp) == 0) found = nullptr;
    }
  }
  if (set != nullptr) FcCharSetDestroy(set);
  if (pattern != nullptr) FcPatternDestroy(pattern);
  base.fallbacks[cp] = found;
  return found;
}

const TextRenderer::Glyph* TextRenderer::GlyphFor(Face& base, std::uint32_t cp, Face** used) {
  Face* face = &base;
  FT_UInt index = FT_Get_Char_Index(base.ft, cp);
  if (index == 0) {
    if (Face* other = FallbackFor(base, cp)) {
      face = other;
      index = FT_Get_Char_Index(other->ft, cp);
    }
  }
  *used = face;
  auto it = face->glyphs.find(index);
  if (it != face->glyphs.end()) return &it->second;
  Glyph& g = face->glyphs[index];
  if (FT_Load_Glyph(face->ft, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) return &g;
  FT_GlyphSlot slot = face->ft->glyph;
  if (face->embolden) FT_GlyphSlot_Embolden(slot);
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) return &g;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return &g;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(bm.width);
  g.rows = static_cast<int>(bm.rows);
  g.coverage.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows));
  for (int y = 0; y < g.rows; ++y)
    std::copy_n(bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, g.width,
                &g.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width)]);
  return &g;
}

namespace {

}  // namespace

PixelSize TextRenderer::Extent(const std::string& utf8, const FontSpec& f, double scale) {
  Face* face = FaceFor(f, scale);
  if (face == nullptr) return {static_cast<int>(utf8.size()) * 7, 14};
  int width = 0;
  for (std::uint32_t cp : utf8::CodePoints(utf8)) {
    Face* used = nullptr;
    width += GlyphFor(*face, cp, &used)->advance;
  }
  return {width, face->ascent + face->descent};
}

void TextRenderer::Draw(Image& image, int x, int top, const std::string& utf8, Colour c,
                        const FontSpec& f, double scale, const PixelRect& clip) {
  Face* face = FaceFor(f, scale);
  if (face == nullptr || utf8.empty()) return;
  const int left = std::max(clip.left, 0), right = std::min(clip.right, image.width);
  const int upper = std::max(clip.top, 0), lower = std::min(clip.bottom, image.height);
  const std::uint32_t sr = c & 0xFF, sg = (c >> 8) & 0xFF, sb = (c >> 16) & 0xFF;
  const int baseline = top + face->ascent;
  int pen = x;
  for (std::uint32_t cp : utf8::CodePoints(utf8)) {
    Face* used = nullptr;
    const Glyph& g = *GlyphFor(*face, cp, &used);
    const int gx = pen + g.left, gy = baseline - g.top;
    for (int row = std::max(0, upper - gy); row < g.rows && gy + row < lower; ++row) {
      std::uint32_t* line =
          &image.pixels[static_cast<std::size_t>(gy + row) * static_cast<std::size_t>(image.width)];
      const std::uint8_t* cov = &g.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(g.width)];
      for (int col = std::max(0, left - gx); col < g.width && gx + col < right; ++col) {
        const std::uint32_t a = cov[col];
        if (a == 0) continue;
        std::uint32_t& d = line[gx + col];
        const std::uint32_t dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
        const std::uint32_t r = (sr * a + dr * (255 - a) + 127) / 255;
        const std::uint32_t gg = (sg * a + dg * (255 - a) + 127) / 255;
        const std::uint32_t b = (sb * a + db * (255 - a) + 127) / 255;
        d = 0xFF000000u | (r << 16) | (gg << 8) | b;
      }
    }
    pen += g.advance;
  }
}

}  // namespace platform::wayland
