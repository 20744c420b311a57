// Key injection through a virtual keyboard with a keymap of our own: every keysym the program
// sends has a key in it (one the keymap lacks is given a spare key and the keymap sent
// again), so a character types itself whatever the user's layout. The modifiers' state goes
// with the keys. Wayland shows no client the keyboard's state: the state asked is ours.
// The sender works on the backend's connection and seat (WaylandShare), nothing more.
#include "backends/wayland/wl_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstring>

#include "backends/unix/keysyms.h"
#include "backends/unix/process.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace platform::wayland {

namespace {

using unix_shared::kNoKeysym;

constexpr int kFirstKeycode = 9;  // xkb's; the wire's evdev codes are 8 less
constexpr int kLastKeycode = 255;

// The modifiers first: their keys' places are fixed below.
constexpr std::uint32_t kShiftL = 0xffe1, kControlL = 0xffe3, kAltL = 0xffe9, kSuperL = 0xffeb,
                        kCapsLock = 0xffe5;

// A US keyboard's pairs, so that a virtual key with Shift types what it types there.
constexpr const char* kPairs[] = {"1!", "2@", "3#", "4$", "5%", "6^", "7&", "8*", "9(", "0)",
                                  "`~", "-_", "=+", "[{", "]}", "\\|", ";:", "'\"", ",<", ".>",
                                  "/?"};

constexpr std::uint32_t kNamed[] = {
    0xff0d /*Return*/, 0xff08 /*BackSpace*/, 0xff09 /*Tab*/,    0xff1b /*Escape*/,
    0xffff /*Delete*/, 0xff63 /*Insert*/,    0xff50 /*Home*/,   0xff57 /*End*/,
    0xff55 /*Prior*/,  0xff56 /*Next*/,      0xff51 /*Left*/,   0xff52 /*Up*/,
    0xff53 /*Right*/,  0xff54 /*Down*/,      0xff61 /*Print*/,  0xff6b /*Break*/,
    0xff6a /*Help*/,   0xff7f /*Num_Lock*/,  0xff14 /*Scroll*/, 0xff0b /*Clear*/,
    0xffec /*Super_R*/, 0x0020 /*space*/};

std::uint32_t MonotonicMs(double seconds) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds * 1000.0));
}

}  // namespace

VirtualKeyboardKeys::VirtualKeyboardKeys(WaylandShare& share,
                                         zwp_virtual_keyboard_manager_v1* manager,
                                         std::string appName)
    : share_(share), manager_(manager), appName_(std::move(appName)) {
  for (std::uint32_t m : {kShiftL, kControlL, kAltL, kSuperL, kCapsLock}) keys_.push_back({m, 0});
  for (char c = 'a'; c <= 'z'; ++c)
    keys_.push_back({static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(c - 'a' + 'A')});
  for (const char* p : kPairs)
    keys_.push_back({static_cast<unsigned char>(p[0]), static_cast<unsigned char>(p[1])});
  for (std::uint32_t k : kNamed) keys_.push_back({k, 0});
  for (std::uint32_t f = 0; f < 16; ++f) keys_.push_back({0xffbe + f, 0});  // F1 to F16
  // Latin-1: the letters with their capitals, the rest alone.
  for (std::uint32_t cp = 0xA0; cp <= 0xFF; ++cp) {
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) {
      keys_.push_back({cp + 0x20, cp});
    } else if (!(cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)) {
      keys_.push_back({cp, 0});
    }
  }
  fixedKeys_ = keys_.size();
  keys_.resize(kLastKeycode - kFirstKeycode + 1, KeyEntry{0, 0});
  share_.heldKeys = [this] { return HeldKeyNames(); };
  share_.firstFrameShown = [this] { Start(); };
}

VirtualKeyboardKeys::~VirtualKeyboardKeys() {
  share_.heldKeys = nullptr;
  share_.firstFrameShown = nullptr;
  ReleaseAll();
  if (keyboard_ != nullptr) zwp_virtual_keyboard_v1_destroy(keyboard_);
  zwp_virtual_keyboard_manager_v1_destroy(manager_);
  share_.Flush();
}

// A new keyboard keeps the compositor busy for milliseconds (sway sets up a device and
// compiles keymaps) and it answers nothing else meanwhile: it is made once the program's
// first picture is on the screen, or for a key sent before then.
void VirtualKeyboardKeys::Start() {
  if (keyboard_ != nullptr || !share_.Alive()) return;
  keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, share_.Seat());
  const std::string text = KeymapText();
  // The spare keys' symbols never move the modifiers: their bits are read once.
  ReadModifierBits(text);
  UploadKeymap(text);
}

std::string VirtualKeyboardKeys::KeymapText() const {
  std::string text = "xkb_keymap {\nxkb_keycodes \"tastra\" {\n minimum = 8;\n maximum = 255;\n";
  for (int kc = kFirstKeycode; kc <= kLastKeycode; ++kc)
    text += " <K" + std::to_string(kc) + "> = " + std::to_string(kc) + ";\n";
  text += "};\nxkb_types \"tastra\" { include \"complete\" };\n"
          "xkb_compat \"tastra\" { include \"complete\" };\nxkb_symbols \"tastra\" {\n";
  char line[96];
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const KeyEntry& k = keys_[i];
    if (k.plain == 0) continue;
    const int kc = kFirstKeycode + static_cast<int>(i);
    if (k.shifted != 0)
      std::snprintf(line, sizeof line, " key <K%d> { [ 0x%x, 0x%x ] };\n", kc, k.plain, k.shifted);
    else
      std::snprintf(line, sizeof line, " key <K%d> { [ 0x%x ] };\n", kc, k.plain);
    text += line;
  }
  text += " modifier_map Shift { <K9> };\n modifier_map Control { <K10> };\n"
          " modifier_map Mod1 { <K11> };\n modifier_map Mod4 { <K12> };\n"
          " modifier_map Lock { <K13> };\n};\n};\n";
  return text;
}

// The modifiers' bits as the keymap numbers them.
void VirtualKeyboardKeys::ReadModifierBits(const std::string& text) {
  xkb_context* xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* km = xkb == nullptr ? nullptr
                                  : xkb_keymap_new_from_string(xkb, text.c_str(),
                                                               XKB_KEYMAP_FORMAT_TEXT_V1,
                                                               XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (km != nullptr) {
    auto bit = [&](const char* name) {
      const xkb_mod_index_t i = xkb_keymap_mod_get_index(km, name);
      return i == XKB_MOD_INVALID ? 0u : 1u << i;
    };
    modShift_ = bit(XKB_MOD_NAME_SHIFT);
    modControl_ = bit(XKB_MOD_NAME_CTRL);
    modAlt_ = bit(XKB_MOD_NAME_ALT);
    modSuper_ = bit(XKB_MOD_NAME_LOGO);
    modLock_ = bit(XKB_MOD_NAME_CAPS);
    xkb_keymap_unref(km);
  } else {
    std::fprintf(stderr, "%s: the keys' keymap does not compile\n", appName_.c_str());
  }
  if (xkb != nullptr) xkb_context_unref(xkb);
}

void VirtualKeyboardKeys::UploadKeymap(const std::string& text) {
  const std::size_t size = text.size() + 1;
  const int fd = memfd_create("tastra-keymap", MFD_CLOEXEC);
  if (fd < 0) return;
  if (write(fd, text.c_str(), size) == static_cast<ssize_t>(size))
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
  close(fd);
}

int VirtualKeyboardKeys::KeycodeFor(std::uint32_t keysym, int* level) {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i].plain == keysym || keys_[i].shifted == keysym) {
      *level = keys_[i].plain == keysym ? 0 : 1;
      return kFirstKeycode + static_cast<int>(i);
    }
  }
  // A spare key, taken in turn; one still held is let go first.
  const std::size_t spares = keys_.size() - fixedKeys_;
  if (spares == 0) return 0;
  const std::size_t i = fixedKeys_ + nextSpare_++ % spares;
  const int kc = kFirstKeycode + static_cast<int>(i);
  if (keyDown_[kc]) SendKey(kc, false);
  keys_[i] = {keysym, 0};
  UploadKeymap(KeymapText());
  *level = 0;
  return kc;
}

void VirtualKeyboardKeys::SendKey(int kc, bool down) {
  if (!share_.Alive()) return;
  zwp_virtual_keyboard_v1_key(keyboard_, MonotonicMs(unix_shared::MonotonicSeconds()),
                              static_cast<std::uint32_t>(kc - 8),
                              down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  const bool was = keyDown_[kc];
  keyDown_[kc] = down;
  if (down) pressedSinceQuery_.insert(kc);
  const std::uint32_t sym = keys_[static_cast<std::size_t>(kc - kFirstKeycode)].plain;
  const std::uint32_t mod = sym == kShiftL     ? modShift_
                            : sym == kControlL ? modControl_
                            : sym == kAltL     ? modAlt_
                            : sym == kSuperL   ? modSuper_
                                               : 0;
  if (mod != 0) {
    modsDown_ = down ? (modsDown_ | mod) : (modsDown_ & ~mod);
    SendModifiers();
    if (mod == modShift_ && down != was) NoteShift();
  } else if (sym == kCapsLock && down && !was) {
    modsLocked_ ^= modLock_;
    SendModifiers();
  }
}

void VirtualKeyboardKeys::SendModifiers() {
  zwp_virtual_keyboard_v1_modifiers(keyboard_, modsDown_, 0, modsLocked_, 0);
}

bool VirtualKeyboardKeys::TypeKeysym(std::uint32_t keysym) {
  int level = 0;
  const int kc = KeycodeFor(keysym, &level);
  if (kc == 0) return false;
  // Caps Lock turns a letter's case as it does the key's: the key typed again by a double tap
  // types what the key typed. A Shift already down (latched by the program) stays down.
  const bool pressShift = level == 1 && (modsDown_ & modShift_) == 0;
  const int shift = kFirstKeycode;  // Shift_L's key
  if (pressShift) SendKey(shift, true);
  SendKey(kc, true);
  SendKey(kc, false);
  if (pressShift) SendKey(shift, false);
  return true;
}

void VirtualKeyboardKeys::InjectKey(const KeyEvent& e) {
  if (!share_.Alive()) return;
  const std::uint32_t ks = unix_shared::KeyKeysym(e.key);
  if (ks == kNoKeysym) return;
  Start();
  int level = 0;
  const int kc = KeycodeFor(ks, &level);
  if (kc == 0) return;
  // NOTE: the latches let go of every modifier not latched after each key, held or not. A
  // compositor may pass a release of a key this keyboard does not hold on to the application
  // (phoc does), so only a key that is down goes up.
  if (!e.down && !keyDown_[kc]) return;
  SendKey(kc, e.down);
  share_.Flush();
}

bool VirtualKeyboardKeys::SendKeySequence(const std::vector<KeyStroke>& keys) {
  if (!share_.Alive()) return false;
  Start();
  bool ok = true;
  for (const KeyStroke& k : keys) {
    const std::uint32_t ks = k.kind == KeyStroke::Kind::Character
                                 ? unix_shared::CharKeysym(k.text)
                                 : unix_shared::NamedKeysym(k.text);
    if (ks == kNoKeysym) {
      ok = false;
      continue;
    }
    std::vector<int> held;
    const std::pair<int, std::uint32_t> mods[] = {{KeyStroke::kShift, kShiftL},
                                                  {KeyStroke::kCtrl, kControlL},
                                                  {KeyStroke::kAlt, kAltL}};
    for (auto [bit, sym] : mods) {
      int level = 0;
      const int kc = KeycodeFor(sym, &level);
      if ((k.modifiers & bit) == 0 || kc == 0 || keyDown_[kc]) continue;
      SendKey(kc, true);
      held.push_back(kc);
    }
    if (!TypeKeysym(ks)) ok = false;
    for (auto it = held.rbegin(); it != held.rend(); ++it) SendKey(*it, false);
  }
  share_.Flush();
  return ok;
}

// NOTE: Wayland tells no client the keyboard's state: a key the user holds cannot be seen.
KeyState VirtualKeyboardKeys::OwnKeyState(Key key) {
  KeyState state;
  for (std::uint32_t ks : unix_shared::KeyKeysyms(key)) {
    for (std::size_t i = 0; i < fixedKeys_; ++i) {
      if (keys_[i].plain != ks) continue;
      const int kc = kFirstKeycode + static_cast<int>(i);
      if (keyDown_[kc]) state.down = true;
      if (pressedSinceQuery_.erase(kc) != 0) state.pressedSinceLastAsked = true;
    }
  }
  return state;
}

void VirtualKeyboardKeys::ReleaseAll() {
  if (!share_.Alive()) return;
  for (auto& [kc, down] : keyDown_)
    if (down) SendKey(kc, false);
  share_.Flush();
}

std::string VirtualKeyboardKeys::HeldKeyNames() const {
  std::string held;
  for (const auto& [kc, down] : keyDown_) {
    if (!down) continue;
    char name[64] = {};
    xkb_keysym_get_name(keys_[static_cast<std::size_t>(kc - kFirstKeycode)].plain, name,
                        sizeof name);
    held += (held.empty() ? "" : ", ") + std::string(name);
  }
  return held;
}

std::unique_ptr<KeyOutput> CreateVirtualKeyboardKeys(WaylandShare& share,
                                                     const std::string& appName) {
  auto* manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
      share.BindGlobal(&zwp_virtual_keyboard_manager_v1_interface, 1));
  if (manager == nullptr) return nullptr;  // the keys go another way
  return std::make_unique<VirtualKeyboardKeys>(share, manager, appName);
}

}  // namespace platform::wayland
