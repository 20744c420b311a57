// The key-sequence parser on any text: it either raises its one error or gives keys that
// are each one character or one known name, and that written out again parse the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/sendkeys.h"

namespace {

using platform::KeyStroke;

// Ends in abort, which libFuzzer reports as a crash and for which it keeps the input. The message
// gives just the length, since the text may hold any bytes, NUL included.
[[noreturn]] void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "keys fuzz: %s (%zu bytes)\n", what, text.size());
  std::abort();
}

// Built on the first call and shared by later inputs. The match is exact, so a name in another
// case or an alias the parser left unresolved counts as a failure.
const std::set<std::string>& CanonicalNames() {
  static const std::set<std::string> names = [] {
    std::set<std::string> s = {"BACKSPACE", "BREAK", "CAPSLOCK",   "DELETE", "DOWN",
                               "END",       "ENTER", "ESC",        "HELP",   "HOME",
                               "INSERT",    "LEFT",  "NUMLOCK",    "PGDN",   "PGUP",
                               "PRTSC",     "RIGHT", "SCROLLLOCK", "TAB",    "UP"};
    for (int i = 1; i <= 16; ++i) s.insert("F" + std::to_string(i));
    return s;
  }();
  return names;
}

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// One well-formed UTF-8 code point, or one byte that starts none.
bool OneCharacter(const std::string& t) {
  if (t.size() == 1) return true;
  const auto lead = static_cast<unsigned char>(t[0]);
  // The lead byte gives the length: 0xE2 & 0xF0 is 0xE0, so 3 bytes are wanted. ASCII, a
  // continuation byte or 0xF8 and above gives 0, which no text of two or more bytes matches. Empty
  // text would pass here, as 0 equals its size, so the caller must test for that first.
  const std::size_t want = (lead & 0xE0) == 0xC0   ? 2
                           : (lead & 0xF0) == 0xE0 ? 3
                           : (lead & 0xF8) == 0xF0 ? 4
                                                   : 0;
  if (want != t.size()) return false;
  for (std::size_t i = 1; i < t.size(); ++i)
    if (!Continuation(static_cast<unsigned char>(t[i]))) return false;
  return true;
}

// Gives every key its own modifiers and braces, with no groups or repeat counts: Shift and Ctrl on
// "a" become "+^{a}".
std::string Written(const std::vector<KeyStroke>& keys) {
  std::string out;
  for (const KeyStroke& k : keys) {
    if (k.modifiers & KeyStroke::kShift) out += '+';
    if (k.modifiers & KeyStroke::kCtrl) out += '^';
    if (k.modifiers & KeyStroke::kAlt) out += '%';
    out += "{" + k.text + "}";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<KeyStroke> keys;
  try {
    keys = platform::ParseKeys(text);
  } catch (const platform::RuntimeError& e) {
    // Refusing the text is a normal outcome, but just with this number. An exception of another
    // type is not caught and ends the run too.
    if (e.Number != platform::kErrInvalidProcedureCall) Fail("unexpected error number", text);
    return 0;
  }
  for (const KeyStroke& k : keys) {
    // Tested before the round trip because Written knows these three bits and would silently drop
    // another.
    if ((k.modifiers & ~(KeyStroke::kShift | KeyStroke::kCtrl | KeyStroke::kAlt)) != 0)
      Fail("unknown modifier bits", text);
    if (k.kind == KeyStroke::Kind::Named) {
      if (CanonicalNames().count(k.text) == 0) Fail("name not canonical", text);
    } else if (k.text.empty() || !OneCharacter(k.text)) {
      Fail("character key is not one character", text);
    }
  }
  std::vector<KeyStroke> again;
  try {
    again = platform::ParseKeys(Written(keys));
  } catch (const platform::RuntimeError&) {
    Fail("keys written out do not parse", text);
  }
  // Compares the whole sequence, so a lost, added or reordered key fails as well as a changed one.
  if (again != keys) Fail("keys written out parse to other keys", text);
  return 0;
}
