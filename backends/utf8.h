// The one UTF-8 decoder of the program, beside the backend interface so that the runtime and
// every backend read text alike. A character is a whole sequence in its shortest form for a
// Unicode scalar value; any other byte (a torn or overlong sequence, a surrogate, a stray
// continuation byte, a value past U+10FFFF) is a character of its own, one byte long, so that
// it never swallows what follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::utf8 {

struct Character {
  std::uint32_t codePoint = 0;  // for a damaged byte, the byte itself
  std::size_t length = 1;       // bytes, at least 1
  bool valid = false;
};

// The character at text[at]; at must lie inside text.
Character At(std::string_view text, std::size_t at);
// The characters of text, each damaged byte as itself.
std::vector<std::uint32_t> CodePoints(std::string_view text);
std::size_t Count(std::string_view text);
// The code point when text is exactly one valid character, else 0.
std::uint32_t Only(std::string_view text);

}  // namespace platform::utf8
