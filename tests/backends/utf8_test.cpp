// The one UTF-8 decoder: what counts as a character, and that a damaged byte stands alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "backends/utf8.h"

namespace platform::utf8 {
namespace {

TEST(Utf8, WholeShortestFormsDecodeAndEveryOtherByteStandsAlone) {
  struct {
    const char* name;
    std::string text;
    std::vector<std::uint32_t> want;
  } cases[] = {
      {"ASCII and NUL", std::string("a\0~", 3), {'a', 0, '~'}},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE9, 0x20AC, 0x1F600}},
      {"the last scalar value and the first past the surrogates", "\xF4\x8F\xBF\xBF\xEE\x80\x80",
       {0x10FFFF, 0xE000}},
      // A sequence cut short: its lead stands alone, and the next character is whole.
      {"torn before a letter", "\xE2\x82" "a", {0xE2, 0x82, 'a'}},
      {"torn at the end", "x\xF0\x9F\x98", {'x', 0xF0, 0x9F, 0x98}},
      {"a stray continuation byte", "\x80\xBF" "b", {0x80, 0xBF, 'b'}},
      // Longer than needed: "/" in two bytes, NUL in two, U+20AC in four.
      {"overlong", "\xC0\xAF\xC1\xBF\xF0\x82\x82\xAC", {0xC0, 0xAF, 0xC1, 0xBF, 0xF0, 0x82, 0x82, 0xAC}},
      {"overlong NUL", "\xC0\x80", {0xC0, 0x80}},
      {"a surrogate, high and low", "\xED\xA0\x80\xED\xBF\xBF",
       {0xED, 0xA0, 0x80, 0xED, 0xBF, 0xBF}},
      {"past U+10FFFF, and leads no sequence has", "\xF4\x90\x80\x80\xF8\xFF",
       {0xF4, 0x90, 0x80, 0x80, 0xF8, 0xFF}},
      // Read as a four-byte lead's low bits, F8 to FF followed by three continuation bytes
      // would make U+10000, U+100000 and more.
      {"F8 to FF before continuation bytes",
       "\xF8\x90\x80\x80\xFB\x80\x80\x80\xFC\x80\x80\x80\xFF\x80",
       {0xF8, 0x90, 0x80, 0x80, 0xFB, 0x80, 0x80, 0x80, 0xFC, 0x80, 0x80, 0x80, 0xFF, 0x80}},
      // The first and the last value of each length are whole characters.
      {"each length's lower bound", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80",
       {0x80, 0x800, 0x10000}},
      {"each length's upper bound, and the last before the surrogates",
       "\x7F\xDF\xBF\xEF\xBF\xBF\xED\x9F\xBF", {0x7F, 0x7FF, 0xFFFF, 0xD7FF}},
      // One below each lower bound is overlong.
      {"one below each lower bound", "\xC1\xBF\xE0\x9F\xBF\xF0\x8F\xBF\xBF",
       {0xC1, 0xBF, 0xE0, 0x9F, 0xBF, 0xF0, 0x8F, 0xBF, 0xBF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CodePoints(c.text), c.want);
    EXPECT_EQ(Count(c.text), c.want.size());
  }
}

TEST(Utf8, OnlyIsOneWholeCharacterOrNothing) {
  struct {
    std::string text;
    std::uint32_t want;
  } cases[] = {
      {"a", 'a'},          {"\xD0\xB6", 0x436}, {"\xF0\x9F\x98\x80", 0x1F600},
      {"", 0},             {"ab", 0},           {"\xD0", 0},
      {"\xD0\xB6" "a", 0}, {"\xC0\xAF", 0},     {"\xED\xA0\x80", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Only(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace platform::utf8
