#include "backends/portal/portal_key_output.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>

#include "backends/portal/portal_connect.h"
#include "backends/portal/wl_keymap_source.h"
#include "backends/unix/keysyms.h"

namespace platform::portal {

namespace {

// The user may be reading the portal's dialog: start-up waits this long for the answer, and
// a later one is still taken.
constexpr double kStartWaitSeconds = 30;

bool IsLetter(std::uint32_t keysym) {
  return xkb_keysym_to_upper(keysym) != xkb_keysym_to_lower(keysym);
}

std::string Describe(std::uint32_t keysym) {
  char name[64] = {};
  const std::uint32_t ch = xkb_keysym_to_utf32(keysym);
  if (ch >= 0x20 && xkb_keysym_to_utf8(keysym, name, sizeof name) > 0)
    return "\"" + std::string(name) + "\"";
  xkb_keysym_get_name(keysym, name, sizeof name);
  return name;
}

}  // namespace

PortalKeyOutput::PortalKeyOutput(std::string appName, std::unique_ptr<PortalSession> session,
                                 std::unique_ptr<KeymapProvider> keymap,
                                 std::unique_ptr<KeyOutput> fallback,
                                 std::function<void(const std::string&)> tell)
    : appName_(std::move(appName)),
      session_(std::move(session)),
      keymapSource_(std::move(keymap)),
      fallback_(std::move(fallback)),
      tell_(std::move(tell)),
      seen_(PortalSession::State::Starting) {
  if (keymapSource_ != nullptr && keymapSource_->keymap() != nullptr)
    keys_ = std::make_unique<KeymapKeys>(keymapSource_->keymap());
  // Granted at start-up is the plain case; a refusal is told now.
  if (session_->state() == PortalSession::State::Granted) seen_ = PortalSession::State::Granted;
  Follow();
}

PortalKeyOutput::~PortalKeyOutput() {
  ReleaseAll();
  session_->Close();
}

void PortalKeyOutput::Follow() {
  const PortalSession::State now = session_->Poll();
  if (now == seen_) return;
  const PortalSession::State was = seen_;
  seen_ = now;
  if (now == PortalSession::State::Granted) {
    if (was == PortalSession::State::Starting)
      std::fprintf(stderr, "%s: keys go through the desktop portal from now on\n",
                   appName_.c_str());
    return;
  }
  // Keys the portal still held went up with its session.
  held_.clear();
  const std::string line =
      session_->why() +
      (fallback_ != nullptr ? "; the keys reach X programs only" : "; no keys can be sent");
  std::fprintf(stderr, "%s: %s\n", appName_.c_str(), line.c_str());
  if (tell_) tell_(line);
}

void PortalKeyOutput::Send(int keycode, bool down) {
  if (!session_->NotifyKeycode(keycode, down)) return;
  const std::uint32_t base = keys_->BaseKeysym(keycode);
  const bool changed = down ? held_.insert(keycode).second : held_.erase(keycode) != 0;
  if (down) pressedSinceAsked_.insert(keycode);
  if (changed && down && base == XKB_KEY_Caps_Lock) capsOn_ = !capsOn_;
  // The window backend sees none of the portal's keys: the Shift watcher hears of ours.
  if (changed && (base == XKB_KEY_Shift_L || base == XKB_KEY_Shift_R)) NoteShift();
}

std::optional<KeyChord> PortalKeyOutput::Chord(std::uint32_t keysym, const std::string& what) {
  if (keymapSource_ != nullptr && keymapSource_->Refresh())
    keys_ = std::make_unique<KeymapKeys>(keymapSource_->keymap());
  std::optional<KeyChord> chord = keys_ ? keys_->Find(keysym) : std::nullopt;
  if (!chord && reported_.insert(what).second)
    std::fprintf(stderr, "%s: the keyboard layout has no key for %s: it cannot be typed\n",
                 appName_.c_str(), what.c_str());
  return chord;
}

void PortalKeyOutput::InjectKey(const KeyEvent& e) {
  Follow();
  if (!Granted()) {
    if (fallback_) fallback_->InjectKey(e);
    return;
  }
  const std::uint32_t keysym = unix_shared::KeyKeysym(e.key);
  if (keysym == unix_shared::kNoKeysym) return;
  // The key itself, as on the keyboard: the level its legend sits on plays no part.
  const std::optional<KeyChord> chord = Chord(keysym, Describe(keysym));
  if (!chord) return;
  // The portal's keyboard is a device of its own: a key it does not hold has nothing to let
  // go, and the compositor complains of every such release.
  if (!e.down && held_.count(chord->keycode) == 0) return;
  Send(chord->keycode, e.down);
}

bool PortalKeyOutput::TypeChord(const KeyChord& chord, std::uint32_t keysym, int modifiers) {
  bool wantShift = chord.shift || (modifiers & KeyStroke::kShift) != 0;
  if (capsOn_ && IsLetter(keysym) && (modifiers & KeyStroke::kShift) == 0) wantShift = !wantShift;
  std::vector<int> pressed;
  auto hold = [&](int keycode) {
    if (keycode == 0 || held_.count(keycode) != 0) return;
    Send(keycode, true);
    pressed.push_back(keycode);
  };
  if ((modifiers & KeyStroke::kCtrl) != 0) {
    if (auto c = Chord(XKB_KEY_Control_L, "Control_L")) hold(c->keycode);
  }
  if ((modifiers & KeyStroke::kAlt) != 0) {
    if (auto a = Chord(XKB_KEY_Alt_L, "Alt_L")) hold(a->keycode);
  }
  // A Shift held already (latched) stays down: letting it go would undo the latch.
  if (wantShift) hold(keys_->ShiftKeycode());
  if (chord.level3) hold(keys_->Level3Keycode());
  Send(chord.keycode, true);
  Send(chord.keycode, false);
  for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) Send(*it, false);
  return true;
}

bool PortalKeyOutput::SendKeySequence(const std::vector<KeyStroke>& keys) {
  Follow();
  if (!Granted()) return fallback_ != nullptr && fallback_->SendKeySequence(keys);
  bool ok = true;
  for (const KeyStroke& k : keys) {
    const std::uint32_t keysym = k.kind == KeyStroke::Kind::Character
                                     ? unix_shared::CharKeysym(k.text)
                                     : unix_shared::NamedKeysym(k.text);
    if (keysym == unix_shared::kNoKeysym) {
      ok = false;
      continue;
    }
    const std::optional<KeyChord> chord =
        Chord(keysym, k.kind == KeyStroke::Kind::Character ? "\"" + k.text + "\"" : k.text);
    if (!chord || !TypeChord(*chord, keysym, k.modifiers)) ok = false;
  }
  return ok;
}

KeyState PortalKeyOutput::OwnKeyState(Key k) {
  Follow();
  if (!Granted()) return fallback_ ? fallback_->OwnKeyState(k) : KeyState{};
  KeyState state;
  if (!keys_) return state;
  for (std::uint32_t keysym : unix_shared::KeyKeysyms(k)) {
    const std::optional<KeyChord> chord = keys_->Find(keysym);
    if (!chord) continue;
    if (held_.count(chord->keycode) != 0) state.down = true;
    if (pressedSinceAsked_.erase(chord->keycode) != 0) state.pressedSinceLastAsked = true;
  }
  return state;
}

void PortalKeyOutput::ReleaseAll() {
  const std::set<int> held = held_;
  for (int keycode : held) Send(keycode, false);
  if (fallback_) fallback_->ReleaseAll();
}

KeyRoute PortalKeyOutput::Route() const {
  if (Granted()) return KeyRoute::Portal;
  return fallback_ ? fallback_->Route() : KeyRoute::Nowhere;
}

std::unique_ptr<KeyOutput> CreatePortalKeys(const std::string& appName, Backend& windows,
                                            std::unique_ptr<KeyOutput> fallback,
                                            std::string* whyNot) {
  std::unique_ptr<PortalSession> session = PortalSession::Open(appName, whyNot);
  if (!session) return nullptr;
  std::unique_ptr<WlKeymapSource> keymap = WlKeymapSource::Open(whyNot);
  if (!keymap) return nullptr;
  session->Begin(kStartWaitSeconds);
  Backend* box = &windows;
  return std::make_unique<PortalKeyOutput>(
      appName, std::move(session), std::move(keymap), std::move(fallback),
      [box, appName](const std::string& text) { box->MessageBox(text, appName); });
}

}  // namespace platform::portal
