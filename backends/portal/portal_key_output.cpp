#include "backends/portal/portal_key_output.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>

#include "backends/portal/desktop_actions.h"
#include "backends/portal/portal_connect.h"
#include "backends/portal/wl_keymap_source.h"
#include "backends/unix/keysyms.h"

namespace platform::portal {

namespace {

// The portal grants at once where it shows no dialog; where it does, the pads show while the
// user reads it, and its answer is taken when it comes.
constexpr double kStartWaitSeconds = 1;
// The pads draw a pressed key only once its key has reached the compositor: a key that comes
// while KWin composes the frame for that redraw waits for the frame (a few ms, on a loaded
// machine a refresh period). The portal answers in a millisecond or two; the cap keeps a slow
// portal from holding the pads back.
constexpr double kAnswerSeconds = 0.005;

std::string Quoted(const std::string& text) {
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  return quoted;
}

std::string Describe(std::uint32_t keysym) {
  char name[64] = {};
  const std::uint32_t ch = xkb_keysym_to_utf32(keysym);
  if (ch >= 0x20 && xkb_keysym_to_utf8(keysym, name, sizeof name) > 0)
    return Quoted(name);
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
  // Without a keymap keys_ stays null, and lookups find nothing until a refresh brings one.
  if (keymapSource_ != nullptr && keymapSource_->keymap() != nullptr)
    keys_ = std::make_unique<KeymapKeys>(keymapSource_->keymap());
  // Granted at start-up is the plain case; a refusal is told now.
  if (session_->state() == PortalSession::State::Granted) seen_ = PortalSession::State::Granted;
  Follow();
}

// The releases must go out while the session is still open.
PortalKeyOutput::~PortalKeyOutput() {
  ReleaseAll();
  session_->Close();
}

// Win+D and Win+E would type the letter here, into X programs too once the portal is refused.
bool PortalKeyOutput::TakeDesktopAction(DesktopAction action) {
  portal::TakeDesktopAction(action, appName_);
  return true;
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
    down_.clear();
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
  // A key the portal did not take must not enter the records below.
  if (!session_->NotifyKeycode(keycode, down)) return;
  const std::uint32_t base = keys_->BaseKeysym(keycode);
  // Pressing a held key again changes nothing, so a repeat neither flips capsOn_ nor wakes the
  // Shift watcher.
  const bool changed = down ? held_.insert(keycode).second : held_.erase(keycode) != 0;
  if (down) pressedSinceAsked_.insert(keycode);
  if (changed && down && base == XKB_KEY_Caps_Lock) capsOn_ = !capsOn_;
  // The window backend sees none of the portal's keys: the Shift watcher hears of ours.
  if (changed && (base == XKB_KEY_Shift_L || base == XKB_KEY_Shift_R)) NoteShift();
}

void PortalKeyOutput::FollowKeymap() {
  if (keymapSource_ != nullptr && keymapSource_->Refresh())
    keys_ = std::make_unique<KeymapKeys>(keymapSource_->keymap());
}

TypingState PortalKeyOutput::State() {
  TypingState s;
  s.group = keymapSource_ != nullptr ? keymapSource_->group() : -1;
  for (int keycode : held_) s.mods |= keys_->HeldMods(keycode);
  s.liftable = s.mods;
  if (capsOn_) s.mods |= keys_->LockMask();
  s.shortcut = (s.mods & keys_->ShortcutMask()) != 0;
  return s;
}

// The key itself, as on the keyboard (a modifier, Enter, an arrow): no level of its own.
int PortalKeyOutput::KeyFor(std::uint32_t keysym) {
  if (!keys_) return 0;
  TypingState s = State();
  s.shortcut = true;
  const std::vector<Chord> chords = keys_->Find(keysym, s);
  return chords.empty() ? 0 : chords.front().keycode;
}

std::vector<Chord> PortalKeyOutput::Chords(std::uint32_t keysym, const std::string& what,
                                           std::uint32_t* byCompositor) {
  *byCompositor = 0;
  if (!keys_) return {};
  TypingState s = State();
  std::uint32_t wanted = keysym;
  // A shortcut goes by the key; typed text by the character the legend shows.
  if (!s.shortcut)
    wanted = unix_shared::LegendKeysym(keysym, (s.mods & keys_->ShiftMask()) != 0, capsOn_);
  if (s.group < 0 && keys_->Groups() > 1 && !s.shortcut && !SameInEveryGroup(wanted, s)) {
    // Which layout is in use is not said, and the layouts differ here: the compositor finds
    // the key in the one in use.
    *byCompositor = wanted;
    return {};
  }
  std::vector<Chord> chords = keys_->Find(wanted, s);
  if (chords.empty()) Unreachable(wanted, what, s);
  return chords;
}

bool PortalKeyOutput::SameInEveryGroup(std::uint32_t keysym, TypingState s) {
  s.group = 0;
  const std::vector<Chord> first = keys_->Find(keysym, s);
  for (s.group = 1; s.group < keys_->Groups(); ++s.group)
    if (keys_->Find(keysym, s) != first) return false;
  return true;
}

void PortalKeyOutput::TapKeysym(std::uint32_t keysym) {
  // The compositor adds the Shift and AltGr of the level it finds, but not Caps Lock: a
  // latched Shift goes up meanwhile, and a letter is asked for in the case Caps Lock turns.
  const std::uint32_t upper = xkb_keysym_to_upper(keysym), lower = xkb_keysym_to_lower(keysym);
  if (capsOn_ && upper != lower) keysym = keysym == upper ? lower : upper;
  std::vector<int> lifted;
  const std::set<int> held = held_;
  for (int keycode : held)
    if ((keys_->HeldMods(keycode) & keys_->ShiftMask()) != 0) {
      Send(keycode, false);
      lifted.push_back(keycode);
    }
  if (session_->NotifyKeysym(keysym, true)) session_->NotifyKeysym(keysym, false);
  for (int keycode : lifted) Send(keycode, true);
}

void PortalKeyOutput::Unreachable(std::uint32_t keysym, const std::string& what,
                                  TypingState s) {
  const std::string shown = what.empty() ? Describe(keysym) : what;
  if (!reported_.insert(shown).second) return;
  s.group = -1;
  const bool elsewhere = s.mods == 0 && !keys_->Find(keysym, s).empty();
  const std::string line =
      "the keyboard layout in use has no key for " + shown +
      (elsewhere ? ": another layout of the keyboard has it, switch to that one to type it"
                 : ": it cannot be typed");
  std::fprintf(stderr, "%s: %s\n", appName_.c_str(), line.c_str());
  untold_.push_back(line);
}

// What could not be typed, told once the keys are out.
void PortalKeyOutput::Tell() {
  std::vector<std::string> lines;
  lines.swap(untold_);
  if (tell_)
    for (const std::string& line : lines) tell_(line);
}

std::vector<int> PortalKeyOutput::Begin(const Chord& chord) {
  std::vector<int> changed;
  // A latched Shift counts in the level: it goes up for a level without it, and back after.
  const std::set<int> held = held_;
  for (int keycode : held)
    if ((keys_->HeldMods(keycode) & chord.lift) != 0) {
      Send(keycode, false);
      changed.push_back(-keycode);
    }
  auto press = [&](std::uint32_t mask, int keycode) {
    if ((chord.press & mask) == 0 || mask == 0 || keycode == 0) return;
    Send(keycode, true);
    changed.push_back(keycode);
  };
  press(keys_->ShiftMask(), keys_->ShiftKeycode());
  press(keys_->Level3Mask(), keys_->Level3Keycode());
  return changed;
}

void PortalKeyOutput::End(const std::vector<int>& changed) {
  for (auto it = changed.rbegin(); it != changed.rend(); ++it) Send(std::abs(*it), *it < 0);
}

void PortalKeyOutput::Tap(const Chord& chord) {
  const std::vector<int> changed = Begin(chord);
  Send(chord.keycode, true);
  Send(chord.keycode, false);
  End(changed);
}

void PortalKeyOutput::InjectKey(const KeyEvent& e) {
  Follow();
  if (!Granted()) {
    if (KeyOutput* f = Fallback()) f->InjectKey(e);
    return;
  }
  Inject(e);
  session_->WaitAnswered(kAnswerSeconds);
}

void PortalKeyOutput::Inject(const KeyEvent& e) {
  FollowKeymap();
  const std::uint32_t keysym = unix_shared::KeyKeysym(e.key);
  if (keysym == unix_shared::kNoKeysym || !keys_) return;
  const bool printable = unix_shared::KeysymCharacter(keysym) != 0;
  if (!printable) {
    const int keycode = KeyFor(keysym);
    if (keycode == 0) Unreachable(keysym, "", State());
    // The portal's keyboard is a device of its own: a key it does not hold has nothing to
    // let go, and the compositor complains of every such release.
    if (keycode != 0 && (e.down || held_.count(keycode) != 0)) Send(keycode, e.down);
    Tell();
    return;
  }
  if (!e.down) {
    auto it = down_.find(e.key);
    if (it == down_.end()) return;
    Send(it->second.keycode, false);
    End(it->second.changed);
    down_.erase(it);
    return;
  }
  std::uint32_t byCompositor = 0;
  const std::vector<Chord> chords = Chords(keysym, "", &byCompositor);
  if (byCompositor != 0) TapKeysym(byCompositor);
  if (!chords.empty()) {
    for (std::size_t i = 0; i + 1 < chords.size(); ++i) Tap(chords[i]);
    if (down_.count(e.key) != 0) Inject({e.key, false});
    std::vector<int> changed = Begin(chords.back());
    Send(chords.back().keycode, true);
    down_[e.key] = {chords.back().keycode, std::move(changed)};
  }
  Tell();
}

bool PortalKeyOutput::SendKeySequence(const std::vector<KeyStroke>& keys) {
  Follow();
  if (!Granted()) {
    KeyOutput* f = Fallback();
    return f != nullptr && f->SendKeySequence(keys);
  }
  FollowKeymap();
  bool ok = keys_ != nullptr;
  for (const KeyStroke& k : keys) {
    if (!keys_) break;
    const bool character = k.kind == KeyStroke::Kind::Character;
    const std::uint32_t keysym =
        character ? unix_shared::CharKeysym(k.text) : unix_shared::NamedKeysym(k.text);
    if (keysym == unix_shared::kNoKeysym) {
      ok = false;
      continue;
    }
    // The modifiers asked for are held around the key, as a user holds them.
    std::vector<int> pressed;
    const std::pair<int, std::uint32_t> mods[] = {{KeyStroke::kCtrl, XKB_KEY_Control_L},
                                                  {KeyStroke::kAlt, XKB_KEY_Alt_L},
                                                  {KeyStroke::kShift, XKB_KEY_Shift_L}};
    for (auto [bit, sym] : mods) {
      const int keycode = (k.modifiers & bit) != 0 ? KeyFor(sym) : 0;
      if (keycode == 0 || held_.count(keycode) != 0) continue;
      Send(keycode, true);
      pressed.push_back(keycode);
    }
    if (character && unix_shared::KeysymCharacter(keysym) != 0) {
      std::uint32_t byCompositor = 0;
      const std::vector<Chord> chords = Chords(keysym, Quoted(k.text), &byCompositor);
      if (byCompositor != 0)
        TapKeysym(byCompositor);
      else if (chords.empty())
        ok = false;
      for (const Chord& c : chords) Tap(c);
    } else {
      const int keycode = KeyFor(keysym);
      if (keycode == 0) {
        Unreachable(keysym, character ? Quoted(k.text) : k.text, State());
        ok = false;
      } else {
        Tap(Chord{keycode, 0, 0});
      }
    }
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) Send(*it, false);
  }
  session_->WaitAnswered(kAnswerSeconds);
  Tell();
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
    const int keycode = KeyFor(keysym);
    if (keycode == 0) continue;
    if (held_.count(keycode) != 0) state.down = true;
    if (pressedSinceAsked_.erase(keycode) != 0) state.pressedSinceLastAsked = true;
  }
  return state;
}

void PortalKeyOutput::ReleaseAll() {
  // Send erases from held_, which would invalidate an iterator running over it; hence the copy.
  const std::set<int> held = held_;
  for (int keycode : held) Send(keycode, false);
  // The fallback may still hold keys pressed before the grant came.
  if (fallback_) fallback_->ReleaseAll();
}

KeyRoute PortalKeyOutput::Route() const {
  // Asked for and not refused: the keys are meant to go there.
  const PortalSession::State state = session_->state();
  if (state != PortalSession::State::Refused && state != PortalSession::State::Failed)
    return KeyRoute::Portal;
  return fallback_ ? fallback_->Route() : KeyRoute::Nowhere;
}

std::unique_ptr<KeyOutput> CreatePortalKeys(const std::string& appName, Backend& windows,
                                            wayland::WaylandShare* wayland,
                                            std::unique_ptr<KeyOutput> fallback,
                                            std::string* whyNot) {
  std::unique_ptr<PortalSession> session = PortalSession::Open(appName, whyNot);
  if (!session) return nullptr;
  std::unique_ptr<WlKeymapSource> keymap = WlKeymapSource::Open(wayland, whyNot);
  if (!keymap) return nullptr;
  session->Begin(kStartWaitSeconds, WithoutPortal(fallback != nullptr));
  Backend* box = &windows;
  return std::make_unique<PortalKeyOutput>(
      appName, std::move(session), std::move(keymap), std::move(fallback),
      [box, appName](const std::string& text) { box->MessageBox(text, appName); });
}

}  // namespace platform::portal
