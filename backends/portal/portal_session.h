// A remote-desktop session of the desktop portal with the keyboard device alone, held by a
// child process of the program (portal_holder.cpp) that sends the keys on its behalf and lets
// go of them however the program ends. This side asks it and reads its answers without
// waiting, while the user may still have the portal's dialog open.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace platform::portal {

class PortalSession {
 public:
  // Renewing: the session was lost and a new one is asked for; keys sent meanwhile are lost.
  enum class State : std::uint8_t { Starting, Granted, Refused, Failed, Renewing };

  // The session bus's portal when it offers keyboard devices, else nullptr with *whyNot.
  static std::unique_ptr<PortalSession> Open(const std::string& appName, std::string* whyNot);
  ~PortalSession();
  PortalSession(const PortalSession&) = delete;
  PortalSession& operator=(const PortalSession&) = delete;

  // Creates the session, selects the keyboard and asks to start, then waits up to
  // waitSeconds for the answer (the user may still be looking at the dialog after it).
  // otherwise: what the keys do without the portal, for the lines the holder says.
  State Begin(double waitSeconds, const std::string& otherwise);
  // Reads what the portal said meanwhile, without waiting.
  State Poll();
  State state() const { return state_; }
  // Counts the sessions granted after a lost one: what the old one held is up.
  std::uint32_t generation() const { return generation_; }
  // What went wrong, once the state is Refused or Failed.
  const std::string& why() const { return why_; }

  // An evdev key code going down or up; false while the session cannot take keys.
  bool NotifyKeycode(int keycode, bool down);
  // A keysym, for the compositor to find in the layout in use.
  bool NotifyKeysym(std::uint32_t keysym, bool down);
  // Waits up to `seconds` until the portal has answered every key sent.
  void WaitAnswered(double seconds);
  // Every key up and the session ended, before it returns.
  void Close();

 private:
  PortalSession(int fd, pid_t holder) : fd_(fd), holder_(holder) {}
  // One answer of the holder's taken in; false when there was none before the deadline
  // (0: none waited for) or the holder has gone.
  bool Take(double deadline);
  bool Notify(std::int32_t code, bool down, bool keysym);
  void Gone();

  int fd_;
  pid_t holder_;
  bool ended_ = false;  // the holder closed its end
  int unanswered_ = 0;  // keys sent that the holder has not said done
  State state_ = State::Starting;
  std::uint32_t generation_ = 0;
  std::string why_;
};

// The state folder's file the restore token is kept in: $XDG_STATE_HOME/<app>/, else
// ~/.local/state/<app>/. Empty when neither can be told.
std::string RestoreTokenPath(const std::string& appName);
// The token of a regular file (no link); *why says what was there instead, empty for
// nothing. A token found is made the user's alone, as is its folder.
std::string ReadRestoreToken(const std::string& path, std::string* why);
// Written with mode 0600 in a folder of mode 0700, replacing the old file in one step.
bool WriteRestoreToken(const std::string& path, const std::string& token);

}  // namespace platform::portal
