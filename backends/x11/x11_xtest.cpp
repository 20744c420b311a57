// The XTest key output: injection, typing by keysym (a spare keycode is borrowed for a keysym
// the layout lacks); and the backend's side of it: the core keymap, what it shares with the
// key output, and the keyboard's state from XQueryKeymap plus XInput2 raw key presses.

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "backends/unix/key_levels.h"
#include "backends/unix/keysyms.h"
#include "backends/x11/x11_backend.h"
#include "backends/x11/x11_xtest.h"

namespace platform::x11 {

namespace {

using unix_shared::CharKeysym;
using unix_shared::KeyKeysym;
using unix_shared::KeyKeysyms;
using unix_shared::NamedKeysym;

constexpr double kSpareHoldSeconds = 0.5;
constexpr std::size_t kSpareCount = 4;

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

void CoreKeymap::Read(Display* dpy) {
  XDisplayKeycodes(dpy, &minKeycode, &maxKeycode);
  int per = 0;
  KeySym* map = XGetKeyboardMapping(dpy, static_cast<KeyCode>(minKeycode),
                                    maxKeycode - minKeycode + 1, &per);
  syms.clear();
  perKeycode = 0;
  if (map == nullptr) return;
  perKeycode = per;
  syms.assign(map, map + static_cast<std::size_t>((maxKeycode - minKeycode + 1) * per));
  XFree(map);
}

KeySym CoreKeymap::At(KeyCode kc) const {
  if (perKeycode == 0 || kc < minKeycode || kc > maxKeycode) return NoSymbol;
  return syms[static_cast<std::size_t>((kc - minKeycode) * perKeycode)];
}

void CoreKeymap::Set(KeyCode kc, const std::vector<KeySym>& keysyms) {
  std::copy(keysyms.begin(), keysyms.end(), syms.begin() + (kc - minKeycode) * perKeycode);
}

// When the program first waits, its windows asked for: the keys' extensions (a dozen round
// trips), the guardian's fork and the release of stale keys stay off the start-up's way to
// the screen. A key sent before then finishes it first.
void X11Backend::FinishStart() {
  if (started_ || lost_) return;
  started_ = true;
  CheckKeyExtensions();
  if (sender_ != nullptr) sender_->FirstWait();
}

void X11Backend::Attach(XTestHooks* hooks) {
  sender_ = hooks;
  if (started_ && !lost_) sender_->FirstWait();
}

void X11Backend::Detach(XTestHooks* hooks) {
  if (sender_ == hooks) sender_ = nullptr;
}

// A burst of notices is read as one change, when a key is next typed or its state asked.
void X11Backend::FollowKeymap() {
  if (!keymapStale_ || lost_) return;
  keymapStale_ = false;
  keymap_.Read(dpy_);
  if (sender_ != nullptr) sender_->KeymapRead();
}

XTestKeys::XTestKeys(XTestPort& x) : x_(x), dpy_(x.Dpy()) {
  if (x_.Alive() && x_.Keymap().perKeycode != 0) ReadKeyLevels();
  FindSpares();
  x_.Attach(this);
}

// NOTE: the backend outlives its key output: the keys still held and the spare keycodes go
// back on its connection. Every release reaches the server first: a guardian left a mark
// would send its own releases while the backend closes the display, whose XInput2 events
// then deadlock Xlib's close.
XTestKeys::~XTestKeys() {
  if (x_.Alive()) {
    ReleaseInjectedKeys();
    RestoreSpares(true);
    if (!releasesUnsynced_.empty()) SyncKeys();
  }
  x_.Detach(this);
}

// Without XTest no key is ever pressed, so there is nothing to guard.
void XTestKeys::FirstWait() {
  if (!x_.HaveXTest()) return;
  ReadKeyboardState();  // the first key, too, goes without asking
  guardian_.Start(DisplayString(dpy_), x_.AppName());
  if (x_.HaveRawKeys()) ReleaseStaleXTestKeys(dpy_);
}

// The keycodes still borrowed, then the highest ones the layout leaves empty.
void XTestKeys::FindSpares() {
  std::vector<int> keep;
  for (const Spare& s : borrowed_) keep.push_back(s.keycode);
  const CoreKeymap& m = x_.Keymap();
  const std::vector<std::uint32_t> map(m.syms.begin(), m.syms.end());
  spares_.clear();
  for (int kc : unix_shared::SpareKeycodes(map, m.minKeycode, m.perKeycode, keep, kSpareCount))
    spares_.push_back(static_cast<KeyCode>(kc));
}

// The keycode that types ks, at level 0 (plain) or 1 (Shift); 0 when the layout lacks it.
KeyCode XTestKeys::KeycodeOf(KeySym ks, int* level) {
  const CoreKeymap& m = x_.Keymap();
  if (m.perKeycode == 0) return 0;
  for (int want = 0; want < 2; ++want) {
    for (int kc = m.minKeycode; kc <= m.maxKeycode; ++kc) {
      const KeySym* syms = &m.syms[static_cast<std::size_t>((kc - m.minKeycode) * m.perKeycode)];
      KeySym plain = syms[0], shifted = m.perKeycode > 1 ? syms[1] : NoSymbol;
      // A key with one letter symbol types its capital with Shift.
      if (shifted == NoSymbol && plain != NoSymbol) XConvertCase(plain, &plain, &shifted);
      if ((want == 0 ? plain : shifted) == ks) {
        *level = want;
        return static_cast<KeyCode>(kc);
      }
    }
  }
  // A layout may set Shift with a key of another keysym: the program's Shift goes there.
  *level = 0;
  return ks == XK_Shift_L || ks == XK_Shift_R ? shiftKeycode_ : 0;
}

KeyCode XTestKeys::SpareKeycodeFor(KeySym ks) {
  restoreSparesAt_ = x_.Clock() + kSpareHoldSeconds;
  for (const Spare& s : borrowed_)
    if (s.mapped == ks) return s.keycode;
  const int per = x_.Keymap().perKeycode;
  if (spares_.empty() || per == 0) return 0;
  const KeyCode kc = spares_[nextSpare_++ % spares_.size()];
  std::vector<KeySym> syms(static_cast<std::size_t>(per), NoSymbol);
  syms[0] = ks;
  if (syms.size() > 1) syms[1] = ks;
  guardian_.Mapped(kc);
  {
    ErrorGuard guard(dpy_);
    XChangeKeyboardMapping(dpy_, kc, per, syms.data(), 1);
    if (guard.Failed()) return 0;
  }
  x_.Keymap().Set(kc, syms);
  std::erase_if(borrowed_, [&](const Spare& s) { return s.keycode == kc; });
  borrowed_.push_back({kc, ks});
  return kc;
}

// NOTE: the mapping stays for a moment after the key: the receiving client translates the
// keycode with its copy of the map when it reads the event, which may be later.
void XTestKeys::RestoreSpares(bool force) {
  if (borrowed_.empty() || !x_.Alive()) return;
  if (!force && x_.Clock() < restoreSparesAt_) return;
  const int per = x_.Keymap().perKeycode;
  std::vector<KeySym> none(static_cast<std::size_t>(per), NoSymbol);
  for (const Spare& s : borrowed_) {
    if (injectedDown_[s.keycode]) FakeKey(s.keycode, false);
    XChangeKeyboardMapping(dpy_, s.keycode, per, none.data(), 1);
    x_.Keymap().Set(s.keycode, none);
  }
  SyncKeys();
  for (const Spare& s : borrowed_) guardian_.Restored(s.keycode);
  borrowed_.clear();
  restoreSparesAt_ = -1;
}

void XTestKeys::FakeKey(KeyCode kc, bool down) {
  if (down) guardian_.Down(kc);
  // A release of a key not down changes nothing: the program sends one for each free modifier.
  if (down != injectedDown_[kc]) NoteModifierSent(kc);
  XTestFakeKeyEvent(dpy_, kc, down ? True : False, CurrentTime);
  if (!down) releasesUnsynced_.push_back(kc);
  injectedDown_[kc] = down;
  x_.SentKey(kc, down);
}

void XTestKeys::NoteModifierSent(KeyCode kc) {
  if (modifierKeys_[kc]) lastModifierSent_ = NextRequest(dpy_);
}

bool XTestKeys::KeysymDown(KeySym ks) {
  char keys[32] = {};
  XQueryKeymap(dpy_, keys);
  const CoreKeymap& m = x_.Keymap();
  for (int kc = m.minKeycode; kc <= m.maxKeycode && m.perKeycode > 0; ++kc) {
    if (KeysymAt(static_cast<KeyCode>(kc)) != ks) continue;
    if (keys[kc / 8] & (1 << (kc % 8))) return true;
  }
  return false;
}

void XTestKeys::InjectKey(const KeyEvent& e) {
  x_.FinishStart();
  if (!x_.Alive() || !x_.HaveXTest()) return;
  x_.FollowKeymap();
  const KeySym ks = KeyKeysym(e.key);
  if (ks == NoSymbol) return;
  if (unix_shared::KeysymCharacter(static_cast<std::uint32_t>(ks)) != 0) {
    InjectPrintable(e, ks);
  } else {
    int level = 0;
    KeyCode kc = KeycodeOf(ks, &level);
    if (kc == 0) kc = SpareKeycodeFor(ks);
    if (kc == 0) return;
    FakeKey(kc, e.down);
  }
  // NOTE: the server sends the events a key makes for other clients when it has handled all
  // we sent it in one go; a repaint right behind the key held it back by up to 2 ms. The key
  // goes out at once, with no round trip before the next one, and the next paint waits for
  // the server first (BeginPaint).
  XFlush(dpy_);
  keysUnsynced_ = true;
}

// A letter, digit or space types the character its legend shows, held down until its release.
void XTestKeys::InjectPrintable(const KeyEvent& e, KeySym ks) {
  auto held = printableDown_.find(e.key);
  if (held != printableDown_.end()) {
    FakeKey(held->second.keycode, false);
    EndChord(held->second.changed);
    printableDown_.erase(held);
  }
  if (!e.down) return;
  const std::vector<unix_shared::Chord> chords = CharacterChords(ks);
  if (chords.empty()) return;
  for (std::size_t i = 0; i + 1 < chords.size(); ++i) TapChord(chords[i]);
  std::vector<int> changed = BeginChord(chords.back());
  const auto kc = static_cast<KeyCode>(chords.back().keycode);
  FakeKey(kc, true);
  printableDown_[e.key] = {kc, std::move(changed)};
}

// The keys for the character a legend shows, with Shift and Caps Lock as they are now; a
// character the layout has no way to type, with the modifiers held, goes on a spare keycode,
// which carries it on every level.
std::vector<unix_shared::Chord> XTestKeys::CharacterChords(KeySym ks) {
  const unix_shared::TypingState s = KeyTypingState();
  const auto wanted =
      s.shortcut ? static_cast<std::uint32_t>(ks)
                 : unix_shared::LegendKeysym(static_cast<std::uint32_t>(ks),
                                             (s.mods & ShiftMask) != 0, (s.mods & LockMask) != 0);
  std::vector<unix_shared::Chord> chords =
      unix_shared::ChooseKeys(keyLevels_, wanted, unix_shared::KeysymCharacter(wanted), s);
  // A dead key and a space is the layout's way, not the surest one.
  if (chords.size() == 1) return chords;
  const KeyCode spare = SpareKeycodeFor(wanted);
  if (spare != 0) return {unix_shared::Chord{spare, 0, 0}};
  return chords;
}

// The modifiers changed around a chord's key: a keycode pressed, or minus one let go.
std::vector<int> XTestKeys::BeginChord(const unix_shared::Chord& chord) {
  std::vector<int> changed;
  if ((chord.lift & ShiftMask) != 0) {
    for (const auto& [kc, down] : injectedDown_)
      if (down && IsShiftKey(kc)) changed.push_back(-kc);
    for (int kc : changed) FakeKey(static_cast<KeyCode>(-kc), false);
  }
  auto press = [&](std::uint32_t mask, KeyCode kc) {
    if ((chord.press & mask) == 0 || mask == 0 || kc == 0) return;
    FakeKey(kc, true);
    changed.push_back(kc);
  };
  press(keyLevels_.shift, shiftKeycode_);
  press(keyLevels_.level3, level3Keycode_);
  return changed;
}

void XTestKeys::EndChord(const std::vector<int>& changed) {
  for (auto it = changed.rbegin(); it != changed.rend(); ++it)
    FakeKey(static_cast<KeyCode>(std::abs(*it)), *it < 0);
}

void XTestKeys::TapChord(const unix_shared::Chord& chord) {
  const std::vector<int> changed = BeginChord(chord);
  FakeKey(static_cast<KeyCode>(chord.keycode), true);
  FakeKey(static_cast<KeyCode>(chord.keycode), false);
  EndChord(changed);
}

// A named key (Home, Enter, F5), as on the keyboard: the modifiers held stay as they are.
bool XTestKeys::TypeKeysym(KeySym ks, bool mayUseShift) {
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
  XQueryPointer(dpy_, DefaultRootWindow(dpy_), &rootRet, &child, &rx, &ry, &wx, &wy, &mask);
  // A Shift already down (latched by the program or held by the user) is left alone:
  // releasing it after the key would undo the latch or the user's hold.
  const bool pressShift = level == 1 && mayUseShift && (mask & ShiftMask) == 0;
  int shiftLevel = 0;
  const KeyCode shift = pressShift ? KeycodeOf(XK_Shift_L, &shiftLevel) : 0;
  if (shift != 0) FakeKey(shift, true);
  FakeKey(kc, true);
  FakeKey(kc, false);
  if (shift != 0) FakeKey(shift, false);
  return true;
}

bool XTestKeys::SendKeySequence(const std::vector<KeyStroke>& keys) {
  x_.FinishStart();
  if (!x_.Alive() || !x_.HaveXTest()) return false;
  x_.FollowKeymap();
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
    if (k.kind == KeyStroke::Kind::Character &&
        unix_shared::KeysymCharacter(static_cast<std::uint32_t>(ks)) != 0) {
      const std::vector<unix_shared::Chord> chords = CharacterChords(ks);
      if (chords.empty()) ok = false;
      for (const unix_shared::Chord& c : chords) TapChord(c);
    } else if (!TypeKeysym(ks, true)) {
      ok = false;
    }
    for (auto it = held.rbegin(); it != held.rend(); ++it) FakeKey(*it, false);
  }
  SyncKeys();  // as in InjectKey: the keys go out before any repaint
  return ok;
}

void X11Backend::NoteRawKey(int keycode, bool press) {
  if (press) pressedSinceQuery_.insert(keycode);
  keysValid_ = false;
}

KeyState X11Backend::QueryKeyState(Key key) {
  if (lost_) return {};
  const std::vector<std::uint32_t> syms = KeyKeysyms(key);
  // NOTE: every change of the key state, by a device or through XTest, comes with a raw
  // event; without one the last answer still holds, and the idle tick needs no round trip.
  Drain();
  if (!keysValid_) {
    XQueryKeymap(dpy_, keys_);
    keysValid_ = xiOpcode_ >= 0;  // only raw events say when it changes
    Drain();  // the raw presses that arrived before the reply
  }
  FollowKeymap();
  const char* keys = keys_;
  bool down = false, pressed = false;
  for (int kc = keymap_.minKeycode; kc <= keymap_.maxKeycode && keymap_.perKeycode > 0; ++kc) {
    const KeySym s = keymap_.At(static_cast<KeyCode>(kc));
    if (std::find(syms.begin(), syms.end(), s) == syms.end()) continue;
    if (keys[kc / 8] & (1 << (kc % 8))) down = true;
    if (pressedSinceQuery_.erase(kc) != 0) pressed = true;
  }
  return {down, pressed};
}

// The server's key state holds ours too, and XInput2 tells of each press: down is enough.
KeyState XTestKeys::OwnKeyState(Key key) {
  const std::vector<std::uint32_t> syms = KeyKeysyms(key);
  for (const auto& [kc, down] : injectedDown_)
    if (down && std::find(syms.begin(), syms.end(), KeysymAt(kc)) != syms.end())
      return {true, false};
  return {};
}

void XTestKeys::ReleaseInjectedKeys() {
  bool any = false;
  for (auto& [kc, down] : injectedDown_) {
    if (!down) continue;
    NoteModifierSent(kc);
    XTestFakeKeyEvent(dpy_, kc, False, CurrentTime);
    releasesUnsynced_.push_back(kc);
    down = false;
    any = true;
  }
  if (any) SyncKeys();
}

void XTestKeys::SyncKeys() {
  XSync(dpy_, False);
  keysUnsynced_ = false;
  // Only now: a release still in Xlib's buffer dies with the program.
  for (KeyCode kc : releasesUnsynced_) guardian_.Up(kc);
  releasesUnsynced_.clear();
}

void XTestKeys::ReleaseAll() {
  if (x_.Alive()) ReleaseInjectedKeys();
}

void XTestKeys::BeforePaint() {
  if (keysUnsynced_) SyncKeys();
}

// What the new layout put on a borrowed keycode is its own: nothing of ours to give back.
void XTestKeys::KeymapRead() {
  if (x_.Keymap().perKeycode != 0) ReadKeyLevels();
  bool released = false;
  std::erase_if(borrowed_, [&](const Spare& s) {
    if (KeysymAt(s.keycode) == s.mapped) return false;
    if (injectedDown_[s.keycode]) {
      FakeKey(s.keycode, false);
      released = true;
    }
    guardian_.Restored(s.keycode);
    return true;
  });
  if (released) SyncKeys();
  if (borrowed_.empty()) restoreSparesAt_ = -1;
  FindSpares();
}

// A keycode range [first, first + count) made only of our spare keycodes.
bool XTestKeys::OwnsKeycodes(int first, int count) const {
  for (int kc = first; kc < first + count; ++kc)
    if (std::find(spares_.begin(), spares_.end(), kc) == spares_.end()) return false;
  return true;
}

// The keys this program pressed, named from the keymap held.
std::string XTestKeys::HeldKeys() const {
  std::string held;
  for (const auto& [kc, down] : injectedDown_) {
    if (!down) continue;
    const KeySym sym = KeysymAt(static_cast<KeyCode>(kc));
    const char* name = sym == NoSymbol ? nullptr : XKeysymToString(sym);
    held +=
        (held.empty() ? "" : ", ") + (name ? std::string(name) : "keycode " + std::to_string(kc));
  }
  return held;
}

std::unique_ptr<KeyOutput> CreateXTestKeys(XTestPort& port) {
  return std::make_unique<XTestKeys>(port);
}

}  // namespace platform::x11
