// Key sequences: single characters, {name} or {c} groups, + ^ % for Shift, Ctrl and Alt,
// ~ for Enter, parentheses to hold a modifier over several keys, and {name n} to repeat.
#include <algorithm>
#include <cctype>
#include <map>

#include "backends/utf8.h"
#include "runtime/errors.h"
#include "runtime/runtime.h"
#include "runtime/sendkeys.h"

namespace platform {

namespace {

const std::map<std::string, std::string>& KeyNames() {
  static const std::map<std::string, std::string> names = [] {
    std::map<std::string, std::string> m = {
        {"BACKSPACE", "BACKSPACE"}, {"BS", "BACKSPACE"},   {"BKSP", "BACKSPACE"},
        {"BREAK", "BREAK"},         {"CAPSLOCK", "CAPSLOCK"}, {"DELETE", "DELETE"},
        {"DEL", "DELETE"},          {"DOWN", "DOWN"},       {"END", "END"},
        {"ENTER", "ENTER"},         {"ESC", "ESC"},         {"HELP", "HELP"},
        {"HOME", "HOME"},           {"INSERT", "INSERT"},   {"INS", "INSERT"},
        {"LEFT", "LEFT"},           {"NUMLOCK", "NUMLOCK"}, {"PGDN", "PGDN"},
        {"PGUP", "PGUP"},           {"PRTSC", "PRTSC"},     {"RIGHT", "RIGHT"},
        {"SCROLLLOCK", "SCROLLLOCK"}, {"TAB", "TAB"},       {"UP", "UP"},
    };
    for (int i = 1; i <= 16; ++i) {
      std::string f = "F";  // appended: GCC 12 at -O3 warns falsely on "F" + std::string
      f += std::to_string(i);
      m[f] = f;
    }
    return m;
  }();
  return names;
}

[[noreturn]] void Invalid() { Raise(kErrInvalidProcedureCall, "Invalid procedure call or argument"); }

// Length in bytes of the UTF-8 character at text[i]; a damaged byte is a character of its
// own, so that it never swallows the keys after it.
std::size_t CharacterLength(const std::string& text, std::size_t i) {
  return utf8::At(text, i).length;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Parses the text of one brace group into keys.
void ParseGroup(const std::string& body, int modifiers, std::vector<KeyStroke>& out) {
  std::string name = body;
  int repeat = 1;
  const auto space = body.rfind(' ');
  if (space != std::string::npos && space > 0 && space + 1 < body.size() &&
      std::all_of(body.begin() + static_cast<long>(space) + 1, body.end(),
                  [](unsigned char c) { return std::isdigit(c) != 0; })) {
    name = body.substr(0, space);
    const std::string digits = body.substr(space + 1);
    if (digits.size() > 4) Invalid();
    repeat = std::stoi(digits);
  }
  if (name.empty()) Invalid();
  KeyStroke k;
  k.modifiers = modifiers;
  if (CharacterLength(name, 0) == name.size()) {
    k.kind = KeyStroke::Kind::Character;
    k.text = name;
  } else {
    auto it = KeyNames().find(Upper(name));
    if (it == KeyNames().end()) Invalid();
    k.kind = KeyStroke::Kind::Named;
    k.text = it->second;
  }
  for (int i = 0; i < repeat; ++i) out.push_back(k);
}

}  // namespace

std::vector<KeyStroke> ParseKeys(const std::string& text) {
  std::vector<KeyStroke> out;
  int pending = 0;      // modifiers for the next key or group
  int groupMods = -1;   // modifiers held over a parenthesised group, -1 outside one
  std::size_t i = 0;
  auto current = [&] { return pending | (groupMods < 0 ? 0 : groupMods); };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '+' || c == '^' || c == '%') {
      pending |= c == '+' ? KeyStroke::kShift : c == '^' ? KeyStroke::kCtrl : KeyStroke::kAlt;
      ++i;
      if (i >= text.size()) Invalid();
      continue;
    }
    if (c == '(') {
      if (groupMods >= 0) Invalid();
      groupMods = pending;
      pending = 0;
      ++i;
      continue;
    }
    if (c == ')') {
      if (groupMods < 0) Invalid();
      groupMods = -1;
      ++i;
      continue;
    }
    if (c == '{') {
      // "{}}" and "{{}" are the braces themselves.
      std::size_t close;
      if (i + 2 < text.size() && text[i + 2] == '}' && (text[i + 1] == '}' || text[i + 1] == '{')) {
        close = i + 2;
      } else {
        close = text.find('}', i + 1);
        if (close == std::string::npos) Invalid();
      }
      ParseGroup(text.substr(i + 1, close - i - 1), current(), out);
      pending = 0;
      i = close + 1;
      continue;
    }
    if (c == '}') Invalid();
    KeyStroke k;
    k.modifiers = current();
    pending = 0;
    if (c == '~') {
      k.kind = KeyStroke::Kind::Named;
      k.text = "ENTER";
      ++i;
    } else {
      const std::size_t len = CharacterLength(text, i);
      k.kind = KeyStroke::Kind::Character;
      k.text = text.substr(i, len);
      i += len;
    }
    out.push_back(k);
  }
  if (groupMods >= 0) Invalid();
  return out;
}

void SendKeys(const std::string& text) {
  const std::vector<KeyStroke> keys = ParseKeys(text);
  if (keys.empty()) return;
  if (!CurrentKeys().SendKeySequence(keys))
    Raise(kErrInvalidProcedureCall, "Invalid procedure call or argument");
}

}  // namespace platform
