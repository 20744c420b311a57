/*
 * Decodes UTF-8 one character at a time: At does the checking, and the loops over text step by the
 * length it returns, which is at least 1, so they always end.
 */
#include "backends/utf8.h"

namespace platform::utf8 {

Character At(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  Character damaged{lead, 1, false};
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  std::uint32_t cp = 0, least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1Fu, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0Fu, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07u, least = 0x10000;
  } else {
    return damaged;  // a continuation byte, or a lead no sequence has
  }
  // A sequence cut off by the end of text is caught before byte(i) could read past it.
  if (text.size() - at < length) return damaged;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return damaged;
    // E2 82 AC builds up 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (byte(i) & 0x3Fu);
  }
  // least rejects overlong forms: C0 80 decodes to 0, below 0x80, so C0 counts as one damaged
  // byte.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return damaged;
  return {cp, length, true};
}

std::vector<std::uint32_t> CodePoints(std::string_view text) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const Character c = At(text, i);
    out.push_back(c.codePoint);
    i += c.length;
  }
  return out;
}

std::size_t Count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += At(text, i).length) ++n;
  return n;
}

std::uint32_t Only(std::string_view text) {
  if (text.empty()) return 0;
  const Character c = At(text, 0);
  return c.valid && c.length == text.size() ? c.codePoint : 0;
}

}  // namespace platform::utf8
