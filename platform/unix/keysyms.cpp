/*
 * Turns virtual-key codes, key names and single characters into X11 keysyms, each along its own
 * route. Codes go through ranges and a switch, names through a table and then the F-number rule,
 * and characters through a UTF-8 decoder before they are mapped. Input without a match gives
 * kNoKeysym, or an empty list where several keysyms can be returned. Nothing is stored between
 * calls, so the functions can be called in any order.
 */
#include "platform/unix/keysyms.h"

#include <X11/keysym.h>

#include <cctype>

#include "platform/winapi.h"

namespace platform::unix_shared {

namespace {

struct NamedKey {
  const char* name;
  std::uint32_t sym;
};

// Names must be in capitals, because NamedKeysym raises its input to upper case before comparing.
// Several names may share a keysym.
constexpr NamedKey kNamedKeys[] = {
    {"BACKSPACE", XK_BackSpace},
    {"BKSP", XK_BackSpace},
    {"BS", XK_BackSpace},
    {"BREAK", XK_Break},
    {"CAPSLOCK", XK_Caps_Lock},
    {"DELETE", XK_Delete},
    {"DEL", XK_Delete},
    {"DOWN", XK_Down},
    {"END", XK_End},
    {"ENTER", XK_Return},
    {"RETURN", XK_Return},
    {"ESC", XK_Escape},
    {"ESCAPE", XK_Escape},
    {"HELP", XK_Help},
    {"HOME", XK_Home},
    {"INSERT", XK_Insert},
    {"INS", XK_Insert},
    {"LEFT", XK_Left},
    {"NUMLOCK", XK_Num_Lock},
    {"PGDN", XK_Next},
    {"PGUP", XK_Prior},
    {"PRTSC", XK_Print},
    {"PRINTSCREEN", XK_Print},
    {"RIGHT", XK_Right},
    {"SCROLLLOCK", XK_Scroll_Lock},
    {"TAB", XK_Tab},
    {"UP", XK_Up},
};

}  // namespace

// The ranges rely on X11 numbering digits, letters and function keys consecutively: 115 gives
// XK_F1 + 3, which is XK_F4. Letters give the lower-case keysym, so 'B' becomes XK_b, and Shift is
// a key of its own. Modifiers without a side give the left one.
std::uint32_t VkKeysym(int vk) {
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= 112 && vk <= 127) return XK_F1 + (vk - 112);
  switch (vk) {
    case VK_BACK:
      return XK_BackSpace;
    case VK_TAB:
      return XK_Tab;
    case VK_CLEAR:
      return XK_Clear;
    case VK_RETURN:
      return XK_Return;
    case VK_SHIFT:
      return XK_Shift_L;
    case VK_CONTROL:
      return XK_Control_L;
    case VK_MENU:
      return XK_Alt_L;
    case VK_CAPITAL:
      return XK_Caps_Lock;
    case 27:
      return XK_Escape;
    case VK_SPACE:
      return XK_space;
    case 33:
      return XK_Prior;
    case 34:
      return XK_Next;
    case 35:
      return XK_End;
    case 36:
      return XK_Home;
    case 37:
      return XK_Left;
    case 38:
      return XK_Up;
    case 39:
      return XK_Right;
    case 40:
      return XK_Down;
    case VK_SNAPSHOT:
      return XK_Print;
    case 45:
      return XK_Insert;
    case VK_DELETE:
      return XK_Delete;
    case VK_LWIN:
      return XK_Super_L;
    case 92:
      return XK_Super_R;
    default:
      return kNoKeysym;
  }
}

// A modifier code that does not tell left from right yields both sides, and Alt also yields Meta.
// An unknown code gives an empty list, not a list holding kNoKeysym.
std::vector<std::uint32_t> VkKeysyms(int vk) {
  switch (vk) {
    case VK_SHIFT:
      return {XK_Shift_L, XK_Shift_R};
    case VK_CONTROL:
      return {XK_Control_L, XK_Control_R};
    case VK_MENU:
      return {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R};
    default: {
      const std::uint32_t ks = VkKeysym(vk);
      return ks == kNoKeysym ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{ks};
    }
  }
}

std::uint32_t NamedKeysym(const std::string& text) {
  std::string name;
  // The cast keeps bytes above 0x7F from reaching toupper as negative values, which it does not
  // accept.
  for (char c : text) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const NamedKey& k : kNamedKeys)
    if (name == k.name) return k.sym;
  // F followed by digits only: "F12" gives XK_F1 + 11, while "F0", "F17" and "F1A" have no keysym.
  if (name.size() >= 2 && name[0] == 'F') {
    int n = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return kNoKeysym;
      n = n * 10 + (name[i] - '0');
    }
    if (n >= 1 && n <= 16) return XK_F1 + (n - 1);
  }
  return kNoKeysym;
}

// Decodes exactly one UTF-8 character; empty, malformed or longer text gives 0. For the bytes C3
// A9 the length is 2, the first byte masked with 0x1F leaves 3, and 3 * 64 + 0x29 is 0xE9.
std::uint32_t CodePoint(const std::string& s) {
  if (s.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t len = p[0] < 0x80         ? 1
                    : (p[0] >> 5) == 6  ? 2
                    : (p[0] >> 4) == 14 ? 3
                    : (p[0] >> 3) == 30 ? 4
                                        : 0;
  if (len == 0 || len != s.size()) return 0;
  std::uint32_t cp = len == 1 ? p[0] : p[0] & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  return cp;
}

// Control characters that have a key of their own map to that key, and the other control codes
// have no keysym.
std::uint32_t CharKeysym(const std::string& text) {
  const std::uint32_t cp = CodePoint(text);
  switch (cp) {
    case 0:
      return kNoKeysym;
    case '\n':
    case '\r':
      return XK_Return;
    case '\t':
      return XK_Tab;
    case '\b':
      return XK_BackSpace;
    case 0x1B:
      return XK_Escape;
    default:
      break;
  }
  if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) return cp;  // Latin-1
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return kNoKeysym;
  // X11 gives characters beyond Latin-1 their code point plus this flag, so U+20AC becomes
  // 0x010020AC.
  return 0x01000000 | cp;
}

}  // namespace platform::unix_shared
