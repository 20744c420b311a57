#include "backends/unix/keysyms.h"

#include <cctype>
#include <utility>

#include "backends/utf8.h"

namespace platform::unix_shared {

namespace {

// The keysyms named here, as the X protocol numbers them (xkbcommon shares the numbers).
namespace sym {
constexpr std::uint32_t kSpace = 0x0020;
constexpr std::uint32_t kDigit0 = 0x0030;
constexpr std::uint32_t kLetterA = 0x0061;
constexpr std::uint32_t kBackSpace = 0xff08;
constexpr std::uint32_t kTab = 0xff09;
constexpr std::uint32_t kClear = 0xff0b;
constexpr std::uint32_t kReturn = 0xff0d;
constexpr std::uint32_t kScrollLock = 0xff14;
constexpr std::uint32_t kEscape = 0xff1b;
constexpr std::uint32_t kHome = 0xff50;
constexpr std::uint32_t kLeft = 0xff51;
constexpr std::uint32_t kUp = 0xff52;
constexpr std::uint32_t kRight = 0xff53;
constexpr std::uint32_t kDown = 0xff54;
constexpr std::uint32_t kPrior = 0xff55;
constexpr std::uint32_t kNext = 0xff56;
constexpr std::uint32_t kEnd = 0xff57;
constexpr std::uint32_t kPrint = 0xff61;
constexpr std::uint32_t kInsert = 0xff63;
constexpr std::uint32_t kHelp = 0xff6a;
constexpr std::uint32_t kBreak = 0xff6b;
constexpr std::uint32_t kNumLock = 0xff7f;
constexpr std::uint32_t kF1 = 0xffbe;
constexpr std::uint32_t kShiftL = 0xffe1;
constexpr std::uint32_t kShiftR = 0xffe2;
constexpr std::uint32_t kControlL = 0xffe3;
constexpr std::uint32_t kControlR = 0xffe4;
constexpr std::uint32_t kCapsLock = 0xffe5;
constexpr std::uint32_t kMetaL = 0xffe7;
constexpr std::uint32_t kMetaR = 0xffe8;
constexpr std::uint32_t kAltL = 0xffe9;
constexpr std::uint32_t kAltR = 0xffea;
constexpr std::uint32_t kSuperL = 0xffeb;
constexpr std::uint32_t kSuperR = 0xffec;
constexpr std::uint32_t kDelete = 0xffff;
}  // namespace sym

struct NamedKey {
  const char* name;
  std::uint32_t sym;
};

// Names stand in capitals because NamedKeysym capitalises its input before comparing; an entry
// with a small letter would never match. Function keys are worked out there, not listed here.
constexpr NamedKey kNamedKeys[] = {
    {"BACKSPACE", sym::kBackSpace},
    {"BKSP", sym::kBackSpace},
    {"BS", sym::kBackSpace},
    {"BREAK", sym::kBreak},
    {"CAPSLOCK", sym::kCapsLock},
    {"DELETE", sym::kDelete},
    {"DEL", sym::kDelete},
    {"DOWN", sym::kDown},
    {"END", sym::kEnd},
    {"ENTER", sym::kReturn},
    {"RETURN", sym::kReturn},
    {"ESC", sym::kEscape},
    {"ESCAPE", sym::kEscape},
    {"HELP", sym::kHelp},
    {"HOME", sym::kHome},
    {"INSERT", sym::kInsert},
    {"INS", sym::kInsert},
    {"LEFT", sym::kLeft},
    {"NUMLOCK", sym::kNumLock},
    {"PGDN", sym::kNext},
    {"PGUP", sym::kPrior},
    {"PRTSC", sym::kPrint},
    {"PRINTSCREEN", sym::kPrint},
    {"RIGHT", sym::kRight},
    {"SCROLLLOCK", sym::kScrollLock},
    {"TAB", sym::kTab},
    {"UP", sym::kUp},
};

}  // namespace

// The offsets below count on Key numbering its digits, letters and F1 to F16 without gaps, as the
// keysyms do: Key::F5 is 4 past Key::F1 and gives 0xffbe + 4 = 0xffc2.
std::uint32_t KeyKeysym(Key key) {
  if (key >= Key::Digit0 && key <= Key::Digit9)
    return sym::kDigit0 + (static_cast<int>(key) - static_cast<int>(Key::Digit0));
  // Letters give the small-letter keysym, so Key::C is 0x61 + 2 = 0x63.
  if (key >= Key::A && key <= Key::Z)
    return sym::kLetterA + (static_cast<int>(key) - static_cast<int>(Key::A));
  if (key >= Key::F1 && key <= Key::F16)
    return sym::kF1 + (static_cast<int>(key) - static_cast<int>(Key::F1));
  switch (key) {
    case Key::Backspace:
      return sym::kBackSpace;
    case Key::Tab:
      return sym::kTab;
    case Key::Clear:
      return sym::kClear;
    case Key::Enter:
      return sym::kReturn;
    // One keysym has to stand for the modifier here, so it is the left one; KeyKeysyms lists both
    // sides.
    case Key::Shift:
      return sym::kShiftL;
    case Key::Ctrl:
      return sym::kControlL;
    case Key::Alt:
      return sym::kAltL;
    case Key::CapsLock:
      return sym::kCapsLock;
    case Key::Escape:
      return sym::kEscape;
    case Key::Space:
      return sym::kSpace;
    case Key::PageUp:
      return sym::kPrior;
    case Key::PageDown:
      return sym::kNext;
    case Key::End:
      return sym::kEnd;
    case Key::Home:
      return sym::kHome;
    case Key::Left:
      return sym::kLeft;
    case Key::Up:
      return sym::kUp;
    case Key::Right:
      return sym::kRight;
    case Key::Down:
      return sym::kDown;
    case Key::PrintScreen:
      return sym::kPrint;
    case Key::Insert:
      return sym::kInsert;
    case Key::Delete:
      return sym::kDelete;
    case Key::SuperLeft:
      return sym::kSuperL;
    case Key::SuperRight:
      return sym::kSuperR;
    default:
      return kNoKeysym;
  }
}

// Every key that counts as the key when its state is asked.
std::vector<std::uint32_t> KeyKeysyms(Key key) {
  switch (key) {
    case Key::Shift:
      return {sym::kShiftL, sym::kShiftR};
    case Key::Ctrl:
      return {sym::kControlL, sym::kControlR};
    case Key::Alt:
      return {sym::kAltL, sym::kAltR, sym::kMetaL, sym::kMetaR};
    default: {
      const std::uint32_t ks = KeyKeysym(key);
      // A key without a keysym gives an empty list, not a list holding 0, so a loop over it asks
      // about nothing.
      return ks == kNoKeysym ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{ks};
    }
  }
}

std::uint32_t NamedKeysym(const std::string& text) {
  std::string name;
  // The cast to unsigned char matters: toupper is undefined for negative values, which a plain
  // char can hold for bytes above 0x7F.
  for (char c : text) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const NamedKey& k : kNamedKeys)
    if (name == k.name) return k.sym;
  // F5 gives n = 5 and 0xffbe + 4 = 0xffc2. F0 and F17 fall outside the range and a lone F is too
  // short, so these end as kNoKeysym.
  if (name.size() >= 2 && name[0] == 'F') {
    int n = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return kNoKeysym;
      n = n * 10 + (name[i] - '0');
    }
    if (n >= 1 && n <= 16) return sym::kF1 + (n - 1);
  }
  return kNoKeysym;
}

std::uint32_t CharKeysym(const std::string& text) {
  // Only gives 0 for empty text, for more than one character and for damaged UTF-8, so all of
  // those leave through case 0.
  const std::uint32_t cp = utf8::Only(text);
  switch (cp) {
    case 0:
      return kNoKeysym;
    case '\n':
    case '\r':
      return sym::kReturn;
    case '\t':
      return sym::kTab;
    case '\b':
      return sym::kBackSpace;
    case 0x1B:
      return sym::kEscape;
    default:
      break;
  }
  if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) return cp;  // Latin-1
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return kNoKeysym;
  // Beyond Latin-1 a keysym is the code point with 0x01000000 set: the euro sign, U+20AC, becomes
  // 0x010020AC.
  return 0x01000000 | cp;
}

namespace {

// The pads' legends with and without Shift.
constexpr std::pair<char, char> kShiftedLegends[] = {
    {'`', '~'}, {'1', '!'}, {'2', '@'}, {'3', '#'},  {'4', '$'}, {'5', '%'}, {'6', '^'},
    {'7', '&'}, {'8', '*'}, {'9', '('}, {'0', ')'},  {'-', '_'}, {'=', '+'}, {'/', '?'},
    {'[', '{'}, {']', '}'}, {'\\', '|'}, {';', ':'}, {'\'', '"'}, {',', '<'}, {'.', '>'},
};

constexpr std::pair<std::uint32_t, std::uint32_t> kDeadKeys[] = {
    {'`', 0xfe50 /*dead_grave*/},      {'\'', 0xfe51 /*dead_acute*/},
    {'^', 0xfe52 /*dead_circumflex*/}, {'~', 0xfe53 /*dead_tilde*/},
    {'"', 0xfe57 /*dead_diaeresis*/},
};

constexpr std::uint32_t kEuroSign = 0x20ac;

}  // namespace

std::uint32_t LegendKeysym(std::uint32_t keysym, bool shifted, bool capsOn) {
  if (keysym >= 'a' && keysym <= 'z') return shifted != capsOn ? keysym - 'a' + 'A' : keysym;
  if (keysym >= 'A' && keysym <= 'Z') return shifted != capsOn ? keysym - 'A' + 'a' : keysym;
  if (!shifted) return keysym;
  for (auto [plain, withShift] : kShiftedLegends)
    if (keysym == static_cast<std::uint32_t>(plain)) return static_cast<std::uint32_t>(withShift);
  return keysym;
}

std::uint32_t DeadKeyFor(std::uint32_t character) {
  for (auto [ch, dead] : kDeadKeys)
    if (ch == character) return dead;
  return kNoKeysym;
}

std::uint32_t KeysymCharacter(std::uint32_t keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) return keysym;
  if ((keysym & 0xff000000) == 0x01000000) return keysym & 0x00ffffff;
  return keysym == kEuroSign ? 0x20ac : 0;
}

}  // namespace platform::unix_shared
