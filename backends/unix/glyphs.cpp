#include "backends/unix/glyphs.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>

#include "backends/unix/key_fonts.h"
#include "backends/utf8.h"

namespace platform::unix_shared {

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

Glyphs::Face::~Face() {
  if (ft != nullptr) FT_Done_Face(ft);
}

Glyphs::Glyphs(bool wholePixels) : wholePixels_(wholePixels) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) == 0) library_ = lib;
}

Glyphs::~Glyphs() {
  bySpec_.clear();
  faces_.clear();
  if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

Glyphs::Face* Glyphs::Open(const std::string& file, int index, double pixels, bool embolden) {
  const auto key = std::make_tuple(file, index, pixels, embolden);
  auto it = faces_.find(key);
  if (it != faces_.end()) return it->second.get();
  auto face = std::make_unique<Face>();
  if (library_ == nullptr ||
      FT_New_Face(static_cast<FT_Library>(library_), file.c_str(), index, &face->ft) != 0) {
    face->ft = nullptr;
    faces_[key] = nullptr;
    return nullptr;
  }
  if (wholePixels_)
    FT_Set_Pixel_Sizes(face->ft, 0, static_cast<FT_UInt>(std::max(1.0, std::round(pixels))));
  else
    FT_Set_Char_Size(face->ft, 0, static_cast<FT_F26Dot6>(std::max(1.0, pixels) * 64), 0, 0);
  face->embolden = embolden;
  face->pixels = pixels;
  face->ascent = static_cast<int>((face->ft->size->metrics.ascender + 63) >> 6);
  face->descent = static_cast<int>((-face->ft->size->metrics.descender + 63) >> 6);
  if (face->ft->family_name != nullptr) face->family = face->ft->family_name;
  Face* raw = face.get();
  faces_[key] = std::move(face);
  return raw;
}

Glyphs::Face* Glyphs::FaceFor(const FontSpec& f, double scale) {
  const std::string family = f.face.empty() ? kDefaultFace : f.face;
  const float sizePt = (f.sizePt > 0 ? f.sizePt : kDefaultSizePt) * f.scale;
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

Glyphs::Face* Glyphs::FallbackFor(Face& base, std::uint32_t cp) {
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

Glyphs::Glyph& Glyphs::GlyphFor(Face& base, std::uint32_t cp, Face** used,
                                std::uint32_t* glyphIndex) {
  Face* face = &base;
  FT_UInt index = FT_Get_Char_Index(base.ft, cp);
  if (index == 0) {
    if (Face* other = FallbackFor(base, cp)) {
      face = other;
      index = FT_Get_Char_Index(other->ft, cp);
    }
  }
  *used = face;
  *glyphIndex = index;
  auto it = face->glyphs.find(index);
  if (it != face->glyphs.end()) return it->second;
  Glyph& g = face->glyphs[index];
  if (FT_Load_Glyph(face->ft, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) return g;
  FT_GlyphSlot slot = face->ft->glyph;
  if (face->embolden) FT_GlyphSlot_Embolden(slot);
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) return g;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(bm.width);
  g.rows = static_cast<int>(bm.rows);
  g.coverage.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows));
  for (int y = 0; y < g.rows; ++y)
    std::copy_n(bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, g.width,
                &g.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width)]);
  return g;
}

PixelSize Glyphs::Extent(const std::string& utf8, const FontSpec& f, double scale) {
  Face* face = FaceFor(f, scale);
  if (face == nullptr) return {static_cast<int>(utf8.size()) * 7, 14};
  int width = 0;
  for (std::uint32_t cp : utf8::CodePoints(utf8)) {
    Face* used = nullptr;
    std::uint32_t index = 0;
    width += GlyphFor(*face, cp, &used, &index).advance;
  }
  return {width, face->ascent + face->descent};
}

}  // namespace platform::unix_shared
