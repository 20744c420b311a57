// Key injection through XTest, typing by keysym (a spare keycode is borrowed for a keysym
// the layout lacks), and key state from XQueryKeymap plus XInput2 raw key presses.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/x11/x11_backend.h"

namespace platform::x11 {

namespace {

constexpr double kSpareHoldSeconds = 0.5;
constexpr std::size_t kSpareCount = 4;

KeySym KeyKeysym(Key key) {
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
      return NoSymbol;
  }
}

// Every key that counts as the key when its state is asked.
std::vector<KeySym> KeyKeysyms(Key key) {
  switch (key) {
    case Key::Shift:
      return {XK_Shift_L, XK_Shift_R};
    case Key::Ctrl:
      return {XK_Control_L, XK_Control_R};
    case Key::Alt:
      return {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R};
    default: {
      const KeySym ks = KeyKeysym(key);
      return ks == NoSymbol ? std::vector<KeySym>{} : std::vector<KeySym>{ks};
    }
  }
}

struct NamedKey {
  const char* name;
  KeySym sym;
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

KeySym NamedKeysym(const std::string& text) {
  std::string name;
  for (char c : text) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const NamedKey& k : kNamedKeys)
    if (name == k.name) return k.sym;
  if (name.size() >= 2 && name[0] == 'F') {
    int n = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return NoSymbol;
      n = n * 10 + (name[i] - '0');
    }
    if (n >= 1 && n <= 16) return XK_F1 + (n - 1);
  }
  return NoSymbol;
}

// One UTF-8 code point; 0 when the text is not exactly one.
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

KeySym CharKeysym(const std::string& text) {
  const std::uint32_t cp = CodePoint(text);
  switch (cp) {
    case 0:
      return NoSymbol;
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
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return NoSymbol;
  return 0x01000000 | cp;
}

bool IsLetter(KeySym ks) {
  KeySym lower = 0, upper = 0;
  XConvertCase(ks, &lower, &upper);
  return lower != upper;
}

}  // namespace

bool XTestAvailable(Display* dpy) {
  int event = 0, error = 0, major = 0, minor = 0;
  return XTestQueryExtension(dpy, &event, &error, &major, &minor) != 0;
}

int XInput2Opcode(Display* dpy, Window root) {
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error)) return -1;
  int major = 2, minor = 2;
  if (XIQueryVersion(dpy, &major, &minor) != Success) return -1;
  // Raw presses reach the root window whoever has the focus or a grab, injected ones too.
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(dpy, root, &mask, 1);
  return opcode;
}

void X11Backend::InitKeyboard() {
  RefreshKeymap();
  for (int kc = maxKeycode_; kc >= minKeycode_ && spares_.size() < kSpareCount; --kc) {
    const KeySym* syms = &keymap_[static_cast<std::size_t>((kc - minKeycode_) * symsPerKeycode_)];
    if (std::all_of(syms, syms + symsPerKeycode_, [](KeySym s) { return s == NoSymbol; }))
      spares_.push_back(static_cast<KeyCode>(kc));
  }
}

void X11Backend::RefreshKeymap() {
  if (lost_) return;
  XDisplayKeycodes(dpy_, &minKeycode_, &maxKeycode_);
  int per = 0;
  KeySym* map = XGetKeyboardMapping(dpy_, static_cast<KeyCode>(minKeycode_),
                                    maxKeycode_ - minKeycode_ + 1, &per);
  keymap_.clear();
  symsPerKeycode_ = 0;
  if (map == nullptr) return;
  symsPerKeycode_ = per;
  keymap_.assign(map, map + static_cast<std::size_t>((maxKeycode_ - minKeycode_ + 1) * per));
  XFree(map);
}

// The keycode that types ks, at level 0 (plain) or 1 (Shift); 0 when the layout lacks it.
KeyCode X11Backend::KeycodeOf(KeySym ks, int* level) {
  if (symsPerKeycode_ == 0) return 0;
  for (int want = 0; want < 2; ++want) {
    for (int kc = minKeycode_; kc <= maxKeycode_; ++kc) {
      const KeySym* syms = &keymap_[static_cast<std::size_t>((kc - minKeycode_) * symsPerKeycode_)];
      KeySym plain = syms[0], shifted = symsPerKeycode_ > 1 ? syms[1] : NoSymbol;
      // A key with one letter symbol types its capital with Shift.
      if (shifted == NoSymbol && plain != NoSymbol) XConvertCase(plain, &plain, &shifted);
      if ((want == 0 ? plain : shifted) == ks) {
        *level = want;
        return static_cast<KeyCode>(kc);
      }
    }
  }
  return 0;
}

KeyCode X11Backend::SpareKeycodeFor(KeySym ks) {
  restoreSparesAt_ = Now() + kSpareHoldSeconds;
  for (const Spare& s : borrowed_)
    if (s.mapped == ks) return s.keycode;
  if (spares_.empty() || symsPerKeycode_ == 0) return 0;
  const KeyCode kc = spares_[nextSpare_++ % spares_.size()];
  std::vector<KeySym> syms(static_cast<std::size_t>(symsPerKeycode_), NoSymbol);
  syms[0] = ks;
  if (syms.size() > 1) syms[1] = ks;
  {
    ErrorGuard guard(dpy_);
    XChangeKeyboardMapping(dpy_, kc, symsPerKeycode_, syms.data(), 1);
    if (guard.Failed()) return 0;
  }
  std::copy(syms.begin(), syms.end(), keymap_.begin() + (kc - minKeycode_) * symsPerKeycode_);
  std::erase_if(borrowed_, [&](const Spare& s) { return s.keycode == kc; });
  borrowed_.push_back({kc, ks});
  return kc;
}

// NOTE: the mapping stays for a moment after the key: the receiving client translates the
// keycode with its copy of the map when it reads the event, which may be later.
void X11Backend::RestoreSpares(bool force) {
  if (borrowed_.empty() || lost_) return;
  if (!force && Now() < restoreSparesAt_) return;
  std::vector<KeySym> none(static_cast<std::size_t>(symsPerKeycode_), NoSymbol);
  for (const Spare& s : borrowed_) {
    if (injectedDown_[s.keycode]) FakeKey(s.keycode, false);
    XChangeKeyboardMapping(dpy_, s.keycode, symsPerKeycode_, none.data(), 1);
    std::copy(none.begin(), none.end(),
              keymap_.begin() + (s.keycode - minKeycode_) * symsPerKeycode_);
  }
  borrowed_.clear();
  restoreSparesAt_ = -1;
  XFlush(dpy_);
}

void X11Backend::FakeKey(KeyCode kc, bool down) {
  XTestFakeKeyEvent(dpy_, kc, down ? True : False, CurrentTime);
  injectedDown_[kc] = down;
  keysValid_ = false;
  if (down) pressedSinceQuery_.insert(kc);
}

bool X11Backend::KeysymDown(KeySym ks) {
  char keys[32] = {};
  XQueryKeymap(dpy_, keys);
  for (int kc = minKeycode_; kc <= maxKeycode_ && symsPerKeycode_ > 0; ++kc) {
    if (keymap_[static_cast<std::size_t>((kc - minKeycode_) * symsPerKeycode_)] != ks) continue;
    if (keys[kc / 8] & (1 << (kc % 8))) return true;
  }
  return false;
}

void X11Backend::InjectKey(const KeyEvent& e) {
  if (lost_ || !haveXTest_) return;
  const KeySym ks = KeyKeysym(e.key);
  if (ks == NoSymbol) return;
  int level = 0;
  KeyCode kc = KeycodeOf(ks, &level);
  if (kc == 0) kc = SpareKeycodeFor(ks);
  if (kc == 0) return;
  FakeKey(kc, e.down);
  // NOTE: the server sends the events a key makes for other clients when it has handled all
  // we sent it in one go; a repaint right behind the key held it back by up to 2 ms. Waiting
  // for the round trip lets the key reach the application first.
  XSync(dpy_, False);
}

bool X11Backend::TypeKeysym(KeySym ks, bool mayUseShift) {
  int level = 0;
  KeyCode kc = KeycodeOf(ks, &level);
  if (kc == 0) {
    kc = SpareKeycodeFor(ks);
    level = 0;
  }
  if (kc == 0) return false;
  Window rootRet = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(dpy_, root_, &rootRet, &child, &rx, &ry, &wx, &wy, &mask);
  bool wantShift = level == 1;
  if ((mask & LockMask) && IsLetter(ks)) wantShift = !wantShift;
  // A Shift already down (latched by the program or held by the user) stays down, as the
  // key sequences of the system the design comes from leave it.
  const bool pressShift = wantShift && mayUseShift && (mask & ShiftMask) == 0;
  int shiftLevel = 0;
  const KeyCode shift = pressShift ? KeycodeOf(XK_Shift_L, &shiftLevel) : 0;
  if (shift != 0) FakeKey(shift, true);
  FakeKey(kc, true);
  FakeKey(kc, false);
  if (shift != 0) FakeKey(shift, false);
  return true;
}

bool X11Backend::SendKeySequence(const std::vector<KeyStroke>& keys) {
  if (lost_ || !haveXTest_) return false;
  bool ok = true;
  for (const KeyStroke& k : keys) {
    const KeySym ks =
        k.kind == KeyStroke::Kind::Character ? CharKeysym(k.text) : NamedKeysym(k.text);
    if (ks == NoSymbol) {
      ok = false;
      continue;
    }
    const std::pair<int, KeySym> mods[] = {{KeyStroke::kShift, XK_Shift_L},
                                           {KeyStroke::kCtrl, XK_Control_L},
                                           {KeyStroke::kAlt, XK_Alt_L}};
    std::vector<KeyCode> held;
    for (auto [bit, sym] : mods) {
      if ((k.modifiers & bit) == 0 || KeysymDown(sym)) continue;
      int level = 0;
      const KeyCode kc = KeycodeOf(sym, &level);
      if (kc == 0) continue;
      FakeKey(kc, true);
      held.push_back(kc);
    }
    if (!TypeKeysym(ks, true)) ok = false;
    for (auto it = held.rbegin(); it != held.rend(); ++it) FakeKey(*it, false);
  }
  XSync(dpy_, False);  // as in InjectKey: the keys go out before any repaint
  return ok;
}

void X11Backend::NoteRawKey(int keycode, bool press) {
  if (press) pressedSinceQuery_.insert(keycode);
  keysValid_ = false;
}

KeyState X11Backend::QueryKeyState(Key key) {
  if (lost_) return {};
  const std::vector<KeySym> syms = KeyKeysyms(key);
  // NOTE: every change of the key state, by a device or through XTest, comes with a raw
  // event; without one the last answer still holds, and the idle tick needs no round trip.
  Drain();
  if (!keysValid_) {
    XQueryKeymap(dpy_, keys_);
    keysValid_ = true;
    Drain();  // the raw presses that arrived before the reply
  }
  const char* keys = keys_;
  bool down = false, pressed = false;
  for (int kc = minKeycode_; kc <= maxKeycode_ && symsPerKeycode_ > 0; ++kc) {
    const KeySym s = keymap_[static_cast<std::size_t>((kc - minKeycode_) * symsPerKeycode_)];
    if (std::find(syms.begin(), syms.end(), s) == syms.end()) continue;
    if (keys[kc / 8] & (1 << (kc % 8))) down = true;
    if (pressedSinceQuery_.erase(kc) != 0) pressed = true;
  }
  return {down, pressed};
}

void X11Backend::ReleaseInjectedKeys() {
  bool any = false;
  for (auto& [kc, down] : injectedDown_) {
    if (!down) continue;
    XTestFakeKeyEvent(dpy_, kc, False, CurrentTime);
    down = false;
    any = true;
  }
  if (any) XSync(dpy_, False);
}

}  // namespace platform::x11
