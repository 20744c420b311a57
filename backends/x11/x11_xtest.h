// The keys through XTest, on the X11 backend's connection. The key output owns what only it
// uses: the levels it types characters with, the spare keycodes it borrows, the keys it holds
// and the guardian that releases them. The backend owns the connection and the core keymap,
// which its own key state reads too, and its event loop calls the key output's hooks.
#pragma once

// clang-format off
// The program's headers first: Xlib's macros (Expose) would break them.
#include "backends/key_output.h"
#include "backends/unix/key_levels.h"
#include "backends/x11/x11_connect.h"
#include <X11/Xlib.h>
// clang-format on

#include <bitset>
#include <map>
#include <string>
#include <vector>

namespace platform::x11 {

// The keysyms of each keycode as the server last gave them, our spare keycodes' included.
struct CoreKeymap {
  int minKeycode = 8, maxKeycode = 255, perKeycode = 0;
  std::vector<KeySym> syms;
  void Read(Display* dpy);
  KeySym At(KeyCode kc) const;  // its plain symbol
  void Set(KeyCode kc, const std::vector<KeySym>& keysyms);  // perKeycode of them
};

// What the backend's event loop does for the key output made on it.
class XTestHooks {
 public:
  virtual ~XTestHooks() = default;
  virtual void FirstWait() = 0;       // the server's extensions are known now
  virtual double WakeAt() const = 0;  // when Tick has work; -1 for never
  virtual void Tick() = 0;            // at each pump of events
  // Whether a remapping of these keycodes is only our own borrowing.
  virtual bool OwnsKeycodes(int first, int count) const = 0;
  virtual void KeymapRead() = 0;    // the layout changed and the keymap was read again
  virtual void BeforePaint() = 0;   // the keys sent reach the server before the picture
  // An XKB state notice: the group and the modifiers in effect once the server had handled
  // the request numbered serial.
  virtual void StateNoticed(unsigned long serial, int group, unsigned mods) = 0;
  virtual std::string HeldKeys() const = 0;  // named, for the line said when the display goes
};

// What XTestKeys may use of the X11 backend. The backend outlives every key output made on it.
class XTestPort {
 public:
  virtual ~XTestPort() = default;
  virtual Display* Dpy() const = 0;
  virtual bool Alive() const = 0;  // false once the display is gone
  virtual const std::string& AppName() const = 0;
  virtual double Clock() = 0;
  // What waits for the program's first wait, done now if it has not been.
  virtual void FinishStart() = 0;
  virtual bool HaveXTest() const = 0;  // known once the start is finished
  virtual bool HaveRawKeys() const = 0;
  virtual bool HaveXkbNotices() const = 0;  // the group and modifiers are told as they change
  virtual CoreKeymap& Keymap() = 0;
  virtual void FollowKeymap() = 0;  // reads it again if the layout changed; KeymapRead hears
  virtual void SentKey(KeyCode kc, bool down) = 0;  // the key state last read is stale
  virtual void Attach(XTestHooks* hooks) = 0;
  virtual void Detach(XTestHooks* hooks) = 0;
};

// The far end of the guardian process (x11_guardian.cpp): told of each key pressed and
// released and each spare keycode mapped and restored, it undoes what is left when the
// program ends without undoing it.
struct GuardedKeys;
class KeyGuardian {
 public:
  KeyGuardian() = default;
  ~KeyGuardian();
  KeyGuardian(const KeyGuardian&) = delete;
  KeyGuardian& operator=(const KeyGuardian&) = delete;
  void Start(const std::string& displayName, const std::string& appName);
  bool Started() const { return keys_ != nullptr; }
  void Down(KeyCode kc);  // before the press is sent
  void Up(KeyCode kc);    // once the release has reached the server
  void Mapped(KeyCode kc);
  void Restored(KeyCode kc);

 private:
  GuardedKeys* keys_ = nullptr;  // the page shared with the guardian
  int fd_ = -1;                  // closes when the program ends, however it ends
};
void ReleaseStaleXTestKeys(Display* dpy);

class XTestKeys : public KeyOutput, XTestHooks {
 public:
  explicit XTestKeys(XTestPort& x);
  ~XTestKeys() override;
  XTestKeys(const XTestKeys&) = delete;
  XTestKeys& operator=(const XTestKeys&) = delete;

  void InjectKey(const KeyEvent& e) override;
  bool SendKeySequence(const std::vector<KeyStroke>& keys) override;
  KeyState OwnKeyState(Key k) override;
  void ReleaseAll() override;
  KeyRoute Route() const override { return KeyRoute::XTest; }

 private:
  // XTestHooks
  void FirstWait() override;
  double WakeAt() const override { return restoreSparesAt_; }
  void Tick() override { RestoreSpares(false); }
  bool OwnsKeycodes(int first, int count) const override;
  void KeymapRead() override;
  void BeforePaint() override;
  void StateNoticed(unsigned long serial, int group, unsigned mods) override;
  std::string HeldKeys() const override;

  // x11_xtest.cpp
  void FindSpares();
  KeySym KeysymAt(KeyCode kc) const { return x_.Keymap().At(kc); }
  bool IsShiftKey(KeyCode kc) const;  // by the layout's Shift key or its keysym
  bool TypeKeysym(KeySym ks, bool mayUseShift);
  void InjectPrintable(const KeyEvent& e, KeySym ks);
  std::vector<unix_shared::Chord> CharacterChords(KeySym ks);
  std::vector<int> BeginChord(const unix_shared::Chord& chord);
  void EndChord(const std::vector<int>& changed);
  void TapChord(const unix_shared::Chord& chord);
  KeyCode KeycodeOf(KeySym ks, int* level);
  KeyCode SpareKeycodeFor(KeySym ks);
  void RestoreSpares(bool force);
  void FakeKey(KeyCode kc, bool down);
  void NoteModifierSent(KeyCode kc);  // the state held is stale until the server says again
  bool KeysymDown(KeySym ks);
  void ReleaseInjectedKeys();
  void SyncKeys();  // the keys sent reach the server; the guardian hears of the releases
  // x11_levels.cpp
  void ReadKeyLevels();
  bool ReadKeyboardState();
  unix_shared::TypingState KeyTypingState();

  XTestPort& x_;
  Display* dpy_;
  std::map<KeyCode, bool> injectedDown_;
  // What each character needs on the layout, and the printable keys held down meanwhile.
  unix_shared::KeyTable keyLevels_;
  KeyCode shiftKeycode_ = 0, level3Keycode_ = 0;
  std::bitset<256> modifierKeys_;  // the keycodes that change the modifiers or the group
  // The group and modifiers in effect, as the server last said, and the request they are
  // as of; a modifier key of ours sent after it makes them stale.
  struct KeyboardState {
    bool known = false;
    unsigned long serial = 0;
    int group = 0;
    unsigned mods = 0;
  } state_;
  unsigned long lastModifierSent_ = 0;
  struct PrintableDown {
    KeyCode keycode;
    std::vector<int> changed;  // as BeginChord gives them
  };
  std::map<Key, PrintableDown> printableDown_;
  KeyGuardian guardian_;
  std::vector<KeyCode> releasesUnsynced_;
  bool keysUnsynced_ = false;  // keys sent since the last round trip
  struct Spare {
    KeyCode keycode;
    KeySym mapped;
  };
  std::vector<KeyCode> spares_;  // keycodes without symbols, ours to borrow
  std::vector<Spare> borrowed_;
  std::size_t nextSpare_ = 0;
  double restoreSparesAt_ = -1;
};

}  // namespace platform::x11
