// A remote-desktop session of the desktop portal with the keyboard device alone, over sd-bus.
// Each request's answer comes as a Response signal; it is waited for on the bus's descriptor
// with a deadline, and read later by Poll while the user still has the portal's dialog open.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>
#include <string>

namespace platform::portal {

class PortalSession {
 public:
  enum class State { Starting, Granted, Refused, Failed };

  // The session bus's portal when it offers keyboard devices, else nullptr with *whyNot.
  static std::unique_ptr<PortalSession> Open(const std::string& appName, std::string* whyNot);
  ~PortalSession();
  PortalSession(const PortalSession&) = delete;
  PortalSession& operator=(const PortalSession&) = delete;

  // Creates the session, selects the keyboard and asks to start, then waits up to
  // waitSeconds for the answer (the user may still be looking at the dialog after it).
  State Begin(double waitSeconds);
  // Reads what the portal said meanwhile, without waiting.
  State Poll();
  State state() const { return state_; }
  // What went wrong, for one line on stderr, once the state is Refused or Failed.
  const std::string& why() const { return why_; }

  // An evdev key code going down or up; false once the session cannot take keys.
  bool NotifyKeycode(int keycode, bool down);
  // A keysym, for the compositor to find in the layout in use.
  bool NotifyKeysym(std::uint32_t keysym, bool down);
  // Ends the session (its keys must have gone up already).
  void Close();

 private:
  PortalSession(sd_bus* bus, std::string appName, unsigned version);
  static int OnResponse(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnClosed(sd_bus_message* m, void* self, sd_bus_error* error);
  // Sends a method whose answer comes as a Response on a request path; false on failure.
  // built: the result of building the call, which is consumed either way.
  bool Notify(const char* method, int code, bool down);
  bool Request(const char* method, const std::string& token, sd_bus_message* call, int built);
  bool WaitForResponse(double deadline);
  void HandleResponse(unsigned code, sd_bus_message* results);
  void Fail(const std::string& why);
  std::string NewToken();

  sd_bus* bus_ = nullptr;
  sd_bus_slot* responseSlot_ = nullptr;
  sd_bus_slot* closedSlot_ = nullptr;
  std::string appName_;
  std::string portalOwner_;  // the unique name whose signals are believed
  unsigned version_ = 1;
  unsigned tokenCount_ = 0;
  enum class Step { None, Create, Select, Start } step_ = Step::None;
  bool answered_ = false;
  std::string session_;
  std::string restoreToken_;
  State state_ = State::Starting;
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
