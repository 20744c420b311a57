#include "backends/portal/portal_key_output.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>

#include "backends/portal/portal_connect.h"
#include "backends/portal/wl_keymap_source.h"
#include "backends/unix/keysyms.h"

namespace platform::portal {

namespace {

// The portal grants at once where it shows no dialog; where it does, the pads show while the
// user reads it, and its answer is taken when it comes.
constexpr double kStartWaitSeconds = 1;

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

const char* WithoutPortal(bool fallback) {
  return fallback ? "the keys reach X programs only" : "no keys can be sent";
}

// The session's holder says each change on stderr as it comes; here the keys follow it, and
// a refusal or a loss for good is shown on screen.
void PortalKeyOutput::Follow() {
  const PortalSession::State now = session_->Poll();
  if (session_->generation() != generation_) {
    // A new session: the holder let go of what the lost one held.
    generation_ = session_->generation();
    held_.clear();
  }
  if (now == seen_) return;
  seen_ = now;
  if (now == PortalSession::State::Granted || now == PortalSession::State::Starting ||
      now == PortalSession::State::Renewing)
    return;
  held_.clear();
  if (tell_) tell_(session_->why() + "; " + WithoutPortal(fallback_ != nullptr));
}

KeyOutput* PortalKeyOutput::Fallback() const {
  // While a lost session is renewed the keys wait for it, not for X programs.
  return session_->state() == PortalSession::State::Renewing ? nullptr : fallback_.get();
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
    if (KeyOutput* f = Fallback()) f->InjectKey(e);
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
  if (!Granted()) {
    KeyOutput* f = Fallback();
    return f != nullptr && f->SendKeySequence(keys);
  }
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
  if (!Granted()) {
    KeyOutput* f = Fallback();
    return f != nullptr ? f->OwnKeyState(k) : KeyState{};
  }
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

const char* PortalKeyOutput::Name() const {
  // Asked for and not refused: the keys are meant to go there.
  const PortalSession::State state = session_->state();
  if (state != PortalSession::State::Refused && state != PortalSession::State::Failed)
    return "the desktop portal";
  return fallback_ ? fallback_->Name() : "no keys";
}

std::unique_ptr<KeyOutput> CreatePortalKeys(const std::string& appName, Backend& windows,
                                            std::unique_ptr<KeyOutput> fallback,
                                            std::string* whyNot) {
  std::unique_ptr<PortalSession> session = PortalSession::Open(appName, whyNot);
  if (!session) return nullptr;
  std::unique_ptr<WlKeymapSource> keymap = WlKeymapSource::Open(whyNot);
  if (!keymap) return nullptr;
  session->Begin(kStartWaitSeconds, WithoutPortal(fallback != nullptr));
  Backend* box = &windows;
  return std::make_unique<PortalKeyOutput>(
      appName, std::move(session), std::move(keymap), std::move(fallback),
      [box, appName](const std::string& text) { box->MessageBox(text, appName); });
}

}  // namespace platform::portal
