#include "backends/unix/keysyms.h"

#include <X11/keysym.h>

#include <cctype>

#include "backends/utf8.h"

namespace platform::unix_shared {

namespace {

struct NamedKey {
  const char* name;
  std::uint32_t sym;
};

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

std::uint32_t KeyKeysym(Key key) {
  if (key >= Key::Digit0 && key <= Key::Digit9)
    return XK_0 + (static_cast<int>(key) - static_cast<int>(Key::Digit0));
  if (key >= Key::A && key <= Key::Z)
    return XK_a + (static_cast<int>(key) - static_cast<int>(Key::A));
  if (key >= Key::F1 && key <= Key::F16)
    return XK_F1 + (static_cast<int>(key) - static_cast<int>(Key::F1));
  switch (key) {
    case Key::Backspace:
      return XK_BackSpace;
    case Key::Tab:
      return XK_Tab;
    case Key::Clear:
      return XK_Clear;
    case Key::Enter:
      return XK_Return;
    case Key::Shift:
      return XK_Shift_L;
    case Key::Ctrl:
      return XK_Control_L;
    case Key::Alt:
      return XK_Alt_L;
    case Key::CapsLock:
      return XK_Caps_Lock;
    case Key::Escape:
      return XK_Escape;
    case Key::Space:
      return XK_space;
    case Key::PageUp:
      return XK_Prior;
    case Key::PageDown:
      return XK_Next;
    case Key::End:
      return XK_End;
    case Key::Home:
      return XK_Home;
    case Key::Left:
      return XK_Left;
    case Key::Up:
      return XK_Up;
    case Key::Right:
      return XK_Right;
    case Key::Down:
      return XK_Down;
    case Key::PrintScreen:
      return XK_Print;
    case Key::Insert:
      return XK_Insert;
    case Key::Delete:
      return XK_Delete;
    case Key::SuperLeft:
      return XK_Super_L;
    case Key::SuperRight:
      return XK_Super_R;
    default:
      return kNoKeysym;
  }
}

// Every key that counts as the key when its state is asked.
std::vector<std::uint32_t> KeyKeysyms(Key key) {
  switch (key) {
    case Key::Shift:
      return {XK_Shift_L, XK_Shift_R};
    case Key::Ctrl:
      return {XK_Control_L, XK_Control_R};
    case Key::Alt:
      return {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R};
    default: {
      const std::uint32_t ks = KeyKeysym(key);
      return ks == kNoKeysym ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{ks};
    }
  }
}

std::uint32_t NamedKeysym(const std::string& text) {
  std::string name;
  for (char c : text) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const NamedKey& k : kNamedKeys)
    if (name == k.name) return k.sym;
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

std::uint32_t CharKeysym(const std::string& text) {
  const std::uint32_t cp = utf8::Only(text);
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
  return 0x01000000 | cp;
}

}  // namespace platform::unix_shared
