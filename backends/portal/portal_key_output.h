// Keys through the desktop portal's remote-desktop session, as key codes of the compositor's
// own keymap: they reach every application, native Wayland ones too. Until the session is
// granted, and for good once it is refused or lost, keys go to the fallback (XTest into X
// programs), and the user is told once.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backends/key_output.h"
#include "backends/portal/keymap_keys.h"
#include "backends/portal/portal_session.h"

namespace platform::portal {

// What the keys do without the portal, as the lines about it end.
const char* WithoutPortal(bool fallback);

class PortalKeyOutput : public KeyOutput {
 public:
  // tell shows a line to the user on screen (the message box), called outside of any key.
  PortalKeyOutput(std::string appName, std::unique_ptr<PortalSession> session,
                  std::unique_ptr<KeymapProvider> keymap, std::unique_ptr<KeyOutput> fallback,
                  std::function<void(const std::string&)> tell);
  ~PortalKeyOutput() override;

  void InjectKey(const KeyEvent& e) override;
  bool SendKeySequence(const std::vector<KeyStroke>& keys) override;
  KeyState OwnKeyState(Key k) override;
  void ReleaseAll() override;
  KeyRoute Route() const override;
  bool TakeDesktopAction(DesktopAction action) override;

  bool Granted() const { return session_->state() == PortalSession::State::Granted; }
  // Takes in what the portal said meanwhile (a late answer to its dialog, a lost session).
  void Follow();

 private:
  // InjectKey once the session is known to be granted.
  void Inject(const KeyEvent& e);
  void Send(int keycode, bool down);
  KeyOutput* Fallback() const;
  void FollowKeymap();
  // What the portal's own keys hold and lock, and the group the compositor says is in use.
  TypingState State();
  int KeyFor(std::uint32_t keysym);
  // The taps for a printable key's character; none, said once, when there is no way, or
  // none with *byCompositor set when only the compositor knows the key.
  std::vector<Chord> Chords(std::uint32_t keysym, const std::string& what,
                            std::uint32_t* byCompositor);
  bool SameInEveryGroup(std::uint32_t keysym, TypingState state);
  void TapKeysym(std::uint32_t keysym);
  void Unreachable(std::uint32_t keysym, const std::string& what, TypingState state);
  void Tell();
  // The modifiers changed around a chord's key: a key code pressed, or minus one let go.
  std::vector<int> Begin(const Chord& chord);
  void End(const std::vector<int>& changed);
  void Tap(const Chord& chord);

  // A printable key held down: its key, and the modifiers changed for it.
  struct Down {
    int keycode = 0;
    std::vector<int> changed;
  };

  std::string appName_;
  std::unique_ptr<PortalSession> session_;
  std::unique_ptr<KeymapProvider> keymapSource_;
  std::unique_ptr<KeymapKeys> keys_;
  std::unique_ptr<KeyOutput> fallback_;
  std::function<void(const std::string&)> tell_;
  PortalSession::State seen_;
  std::uint32_t generation_ = 0;
  std::set<int> held_;
  std::set<int> pressedSinceAsked_;
  std::map<Key, Down> down_;
  bool capsOn_ = false;
  std::set<std::string> reported_;
  std::vector<std::string> untold_;
};

}  // namespace platform::portal
