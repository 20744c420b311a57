// The desktop portal's session lives in a process of its own, a child of the program: the
// portal ends a session with the connection that made it, and KWin then leaves the keys that
// session held down for the rest of the desktop session. The holder sends the program's keys,
// and when the program goes, however it ends, it lets go of every key it still holds before
// it closes the session. It also follows the portal: a session closed, the portal or its
// backend gone, a key refused, and it asks for a new session at once.
#include "backends/portal/portal_holder.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "backends/portal/portal_session.h"
#include "backends/unix/process.h"

namespace platform::portal::holder {

namespace {

using State = PortalSession::State;

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kSession = "org.freedesktop.portal.Session";
constexpr const char* kBackends = "org.freedesktop.impl.portal.desktop";
constexpr std::uint32_t kKeyboard = 1;
constexpr std::uint32_t kPersistUntilRevoked = 2;
// The portal starts on demand with its backend; a loaded machine takes seconds.
constexpr double kCallSeconds = 10;
constexpr double kStepSeconds = 10;
constexpr double kCloseSeconds = 2;
constexpr double kKeySeconds = 2;
// A backend just started may refuse its first session: once more after this.
constexpr double kRetrySeconds = 1;

std::uint64_t Usec(double seconds) {
  return seconds <= 0 ? 0 : static_cast<std::uint64_t>(seconds * 1e6);
}

double Now() { return unix_shared::MonotonicSeconds(); }

std::string ErrorText(const sd_bus_error& e, int r) {
  if (e.message != nullptr) return e.message;
  if (e.name != nullptr) return e.name;
  return std::strerror(-r);
}

// The object path part a unique bus name gives: ":1.42" is "1_42".
std::string SenderPart(const char* unique) {
  std::string s = unique != nullptr && *unique == ':' ? unique + 1 : (unique ? unique : "");
  for (char& c : s)
    if (c == '.') c = '_';
  return s;
}

bool ReadResultString(sd_bus_message* m, std::string* out) {
  char type = 0;
  const char* contents = nullptr;
  if (sd_bus_message_peek_type(m, &type, &contents) < 0 || type != 'v' || contents == nullptr)
    return false;
  if (std::strcmp(contents, "s") != 0 && std::strcmp(contents, "o") != 0) {
    sd_bus_message_skip(m, "v");
    return false;
  }
  const char* s = nullptr;
  if (sd_bus_message_read(m, "v", contents, &s) < 0 || s == nullptr) return false;
  *out = s;
  return true;
}

class Holder {
 public:
  Holder(int fd, std::string appName) : fd_(fd), appName_(std::move(appName)) {}

  // The bus and its portal; false with why_ when there is none to use.
  bool Open();
  [[noreturn]] void Serve();
  const std::string& why() const { return why_; }

 private:
  enum class Step { None, Create, Select, Start };

  bool Probe();
  void Begin();
  bool Request(const char* method, const std::string& token, sd_bus_message* call, int built);
  void Select();
  void StartCall();
  void StepFailed(const std::string& why);
  void Lost(const std::string& why);
  void Granted();
  void Finish(State state, const std::string& why);
  // A key code, or a keysym for the compositor to find.
  void SendKey(int code, bool down, bool keysym);
  void ReleaseHeld();
  void CloseSession();
  void Report();
  void Say(const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", appName_.c_str(), line.c_str());
  }
  [[noreturn]] void End(bool answer);
  bool TakeMessage();
  std::string NewToken() {
    return "tastra_" + std::to_string(getpid()) + "_" + std::to_string(++tokenCount_);
  }

  static int OnResponse(sd_bus_message* m, void* self, sd_bus_error*);
  static int OnClosed(sd_bus_message* m, void* self, sd_bus_error*);
  static int OnOwner(sd_bus_message* m, void* self, sd_bus_error*);
  void HandleResponse(unsigned code, sd_bus_message* m);

  int fd_;
  std::string appName_;
  std::string otherwise_ = "the keys reach X programs only";
  sd_bus* bus_ = nullptr;
  sd_bus_slot* responseSlot_ = nullptr;
  sd_bus_slot* closedSlot_ = nullptr;
  sd_bus_slot* ownerSlot_ = nullptr;
  sd_bus_slot* backendSlot_ = nullptr;
  std::string portalOwner_;
  std::string backend_, backendOwner_;  // the desktop's portal backend while it runs
  unsigned version_ = 1;
  unsigned tokenCount_ = 0;
  Step step_ = Step::None;
  std::string session_;
  std::string restoreToken_;
  State state_ = State::Starting;
  std::string why_;
  std::uint32_t generation_ = 0;
  bool retried_ = false;
  double stepDeadline_ = 0;              // 0: no step waits
  double retryAt_ = 0;                   // 0: no retry waits
  double waitDeadline_ = 0;              // while the program's start-up waits for the answer
  std::string lost_;                     // a loss seen in a callback, handled in the loop
  std::set<std::pair<bool, int>> held_;  // (keysym?, code)
};

bool Holder::Open() {
  int r = sd_bus_open_user(&bus_);
  if (r < 0) {
    bus_ = nullptr;
    why_ = std::string("no session bus (") + std::strerror(-r) + ")";
    return false;
  }
  // The portal's name and the desktop's backend: either gone ends the session.
  const std::string owners =
      "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
      "member='NameOwnerChanged',";
  sd_bus_add_match(bus_, &ownerSlot_, (owners + "arg0='" + kPortal + "'").c_str(), &Holder::OnOwner,
                   this);
  sd_bus_add_match(bus_, &backendSlot_, (owners + "arg0namespace='" + kBackends + "'").c_str(),
                   &Holder::OnOwner, this);
  return Probe();
}

// Get of one unsigned property, which starts the portal where the bus can.
bool GetUint(sd_bus* bus, const char* name, std::uint32_t* out, std::string* why) {
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int r = sd_bus_message_new_method_call(bus, &call, kPortal, kPortalPath,
                                         "org.freedesktop.DBus.Properties", "Get");
  if (r >= 0) r = sd_bus_message_append(call, "ss", kRemoteDesktop, name);
  if (r >= 0) r = sd_bus_call(bus, call, Usec(kCallSeconds), &error, &reply);
  if (r >= 0) r = sd_bus_message_read(reply, "v", "u", out);
  if (r < 0) *why = ErrorText(error, r);
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  return r >= 0;
}

std::string NameOwner(sd_bus* bus, const char* name, std::string* why) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const char* owner = nullptr;
  int r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "GetNameOwner", &error, &reply, "s", name);
  if (r >= 0) r = sd_bus_message_read(reply, "s", &owner);
  std::string result = r >= 0 && owner != nullptr ? owner : "";
  if (r < 0 && why != nullptr) *why = ErrorText(error, r);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return result;
}

// Whether the portal offers the keyboard, and who answers for it now.
bool Holder::Probe() {
  std::uint32_t types = 0;
  std::string why;
  if (!GetUint(bus_, "AvailableDeviceTypes", &types, &why)) {
    why_ = "the session bus has no desktop portal for remote control (" + why + ")";
    return false;
  }
  if ((types & kKeyboard) == 0) {
    why_ = "the desktop portal offers no keyboard for remote control";
    return false;
  }
  version_ = 1;
  GetUint(bus_, "version", &version_, &why);
  // Only the portal's own signals are believed.
  portalOwner_ = NameOwner(bus_, kPortal, &why);
  if (portalOwner_.empty()) {
    why_ = "the desktop portal has no owner on the bus (" + why + ")";
    return false;
  }
  // The backend the portal chose for this desktop is the one named after it.
  backend_.clear();
  backendOwner_.clear();
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  std::string list = desktops != nullptr ? desktops : "";
  for (std::size_t at = 0; at <= list.size() && backendOwner_.empty();) {
    const std::size_t end = std::min(list.find(':', at), list.size());
    std::string name = list.substr(at, end - at);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    at = end + 1;
    if (name.empty()) continue;
    const std::string full = std::string(kBackends) + "." + name;
    const std::string owner = NameOwner(bus_, full.c_str(), nullptr);
    if (!owner.empty()) {
      backend_ = full;
      backendOwner_ = owner;
    }
  }
  return true;
}

void Holder::Begin() {
  step_ = Step::None;
  session_.clear();
  if (!Probe()) {
    StepFailed(why_);
    return;
  }
  const std::string sessionToken = NewToken();
  const std::string token = NewToken();
  sd_bus_message* call = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &call, kPortal, kPortalPath, kRemoteDesktop,
                                         "CreateSession");
  if (r >= 0)
    r = sd_bus_message_append(call, "a{sv}", 2, "handle_token", "s", token.c_str(),
                              "session_handle_token", "s", sessionToken.c_str());
  step_ = Step::Create;
  Request("CreateSession", token, call, r);
}

void Holder::Select() {
  closedSlot_ = sd_bus_slot_unref(closedSlot_);
  sd_bus_match_signal(bus_, &closedSlot_, portalOwner_.c_str(), session_.c_str(), kSession,
                      "Closed", &Holder::OnClosed, this);
  const std::string tokenPath = RestoreTokenPath(appName_);
  std::string unread;
  restoreToken_ = version_ >= 2 ? ReadRestoreToken(tokenPath, &unread) : std::string();
  if (!unread.empty())
    Say("the desktop portal's restore token " + tokenPath + " is not read: " + unread);
  const std::string token = NewToken();
  sd_bus_message* call = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &call, kPortal, kPortalPath, kRemoteDesktop,
                                         "SelectDevices");
  if (r >= 0) r = sd_bus_message_append(call, "o", session_.c_str());
  if (r >= 0) r = sd_bus_message_open_container(call, 'a', "{sv}");
  if (r >= 0) r = sd_bus_message_append(call, "{sv}", "handle_token", "s", token.c_str());
  if (r >= 0) r = sd_bus_message_append(call, "{sv}", "types", "u", kKeyboard);
  // Older portals know neither; they would refuse the call for them.
  if (r >= 0 && version_ >= 2)
    r = sd_bus_message_append(call, "{sv}", "persist_mode", "u", kPersistUntilRevoked);
  if (r >= 0 && version_ >= 2 && !restoreToken_.empty())
    r = sd_bus_message_append(call, "{sv}", "restore_token", "s", restoreToken_.c_str());
  if (r >= 0) r = sd_bus_message_close_container(call);
  step_ = Step::Select;
  Request("SelectDevices", token, call, r);
}

void Holder::StartCall() {
  const std::string token = NewToken();
  sd_bus_message* call = nullptr;
  int r =
      sd_bus_message_new_method_call(bus_, &call, kPortal, kPortalPath, kRemoteDesktop, "Start");
  if (r >= 0)
    r = sd_bus_message_append(call, "osa{sv}", session_.c_str(), "", 1, "handle_token", "s",
                              token.c_str());
  step_ = Step::Start;
  Request("Start", token, call, r);
}

// Sends a method whose answer comes as a Response on a request path.
bool Holder::Request(const char* method, const std::string& token, sd_bus_message* call,
                     int built) {
  if (built < 0) {
    sd_bus_message_unref(call);
    StepFailed(std::string("the call ") + method + " could not be built (" + std::strerror(-built) +
               ")");
    return false;
  }
  // Listening before asking: the answer may come before the call's own reply.
  const char* unique = nullptr;
  sd_bus_get_unique_name(bus_, &unique);
  const std::string path =
      std::string(kPortalPath) + "/request/" + SenderPart(unique) + "/" + token;
  responseSlot_ = sd_bus_slot_unref(responseSlot_);
  int r = sd_bus_match_signal(bus_, &responseSlot_, portalOwner_.c_str(), path.c_str(), kRequest,
                              "Response", &Holder::OnResponse, this);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  if (r >= 0) r = sd_bus_call(bus_, call, Usec(kCallSeconds), &error, &reply);
  sd_bus_message_unref(call);
  sd_bus_message_unref(reply);
  const std::string text = r < 0 ? ErrorText(error, r) : "";
  sd_bus_error_free(&error);
  if (r < 0) {
    responseSlot_ = sd_bus_slot_unref(responseSlot_);
    StepFailed(std::string("the desktop portal refused ") + method + " (" + text + ")");
    return false;
  }
  // The user may take any time over the dialog that Start shows.
  stepDeadline_ = step_ == Step::Start ? 0 : Now() + kStepSeconds;
  return true;
}

int Holder::OnResponse(sd_bus_message* m, void* self, sd_bus_error*) {
  std::uint32_t code = 2;
  if (sd_bus_message_read(m, "u", &code) < 0) code = 2;
  static_cast<Holder*>(self)->HandleResponse(code, m);
  return 0;
}

void Holder::HandleResponse(unsigned code, sd_bus_message* m) {
  if (step_ == Step::None) return;
  responseSlot_ = sd_bus_slot_unref(responseSlot_);
  stepDeadline_ = 0;
  std::uint32_t devices = kKeyboard;
  bool sawDevices = false;
  std::string token;
  if (sd_bus_message_enter_container(m, 'a', "{sv}") > 0) {
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
      const char* key = nullptr;
      if (sd_bus_message_read(m, "s", &key) < 0 || key == nullptr) break;
      if (std::strcmp(key, "session_handle") == 0 && step_ == Step::Create) {
        ReadResultString(m, &session_);
      } else if (std::strcmp(key, "restore_token") == 0 && step_ == Step::Start) {
        ReadResultString(m, &token);
      } else if (std::strcmp(key, "devices") == 0 && step_ == Step::Start) {
        sawDevices = sd_bus_message_read(m, "v", "u", &devices) >= 0;
      } else {
        sd_bus_message_skip(m, "v");
      }
      sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
  }
  const Step step = step_;
  if (step == Step::Start) {
    step_ = Step::None;
    // The user's answer stands: asking again would show the dialog again.
    if (code == 1)
      Finish(State::Refused,
             "remote control of the keyboard was cancelled in the desktop portal's dialog");
    else if (code != 0)
      Finish(State::Refused, "the desktop portal refused remote control of the keyboard");
    else if (sawDevices && (devices & kKeyboard) == 0)
      Finish(State::Refused, "the desktop portal granted no keyboard");
    else {
      if (!token.empty() && token != restoreToken_)
        WriteRestoreToken(RestoreTokenPath(appName_), token);
      Granted();
    }
    return;
  }
  const char* method = step == Step::Create ? "CreateSession" : "SelectDevices";
  if (code != 0)
    StepFailed(std::string("the desktop portal answered ") + method + " with " +
               std::to_string(code));
  else if (step == Step::Create && session_.empty())
    StepFailed("the desktop portal created no session");
  else if (step == Step::Create)
    Select();
  else
    StartCall();
}

// A failure on the way to a session: once more after a short wait, then for good.
void Holder::StepFailed(const std::string& why) {
  step_ = Step::None;
  stepDeadline_ = 0;
  responseSlot_ = sd_bus_slot_unref(responseSlot_);
  CloseSession();
  if (!retried_) {
    retried_ = true;
    retryAt_ = Now() + kRetrySeconds;
    return;
  }
  Finish(State::Failed, why);
}

void Holder::Granted() {
  const bool renewed = state_ == State::Renewing;
  // What was down in the lost session goes up in this one: KWin keeps it down otherwise.
  state_ = State::Granted;
  if (renewed) {
    ReleaseHeld();
    ++generation_;
    Say("keys go through the desktop portal again");
  } else if (waitDeadline_ == 0) {
    Say("keys go through the desktop portal from now on");
  }
  waitDeadline_ = 0;
  Report();
}

void Holder::Finish(State state, const std::string& why) {
  state_ = state;
  why_ = why;
  waitDeadline_ = 0;
  held_.clear();
  Say(why + "; " + otherwise_);
  Report();
}

void Holder::Lost(const std::string& why) {
  if (state_ != State::Granted) {
    if (step_ != Step::None) StepFailed(why);
    return;
  }
  Say(why + "; asking the desktop portal for a new session");
  state_ = State::Renewing;
  Report();
  session_.clear();
  closedSlot_ = sd_bus_slot_unref(closedSlot_);
  retried_ = false;
  Begin();
}

int Holder::OnClosed(sd_bus_message*, void* self, sd_bus_error*) {
  auto* h = static_cast<Holder*>(self);
  h->session_.clear();
  h->lost_ = "the desktop portal closed the remote-control session";
  return 0;
}

int Holder::OnOwner(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* h = static_cast<Holder*>(self);
  const char *name = nullptr, *old = nullptr, *now = nullptr;
  if (sd_bus_message_read(m, "sss", &name, &old, &now) < 0 || name == nullptr || old == nullptr)
    return 0;
  if (std::strcmp(name, kPortal) == 0 && h->portalOwner_ == old)
    h->lost_ = "the desktop portal went away";
  else if (!h->backend_.empty() && h->backend_ == name && h->backendOwner_ == old)
    h->lost_ = "the desktop portal's backend (" + h->backend_ + ") went away";
  return 0;
}

void Holder::SendKey(int code, bool down, bool keysym) {
  if (state_ != State::Granted || session_.empty()) return;
  // A key this session does not hold has nothing to let go (it went with a lost one).
  const std::pair<bool, int> key{keysym, code};
  if (!down && held_.count(key) == 0) return;
  // NOTE: the portal handles each call on a thread of its own: a key sent before the last
  // one's reply can overtake it, and the compositor then drops a release as a second press.
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  sd_bus_message* call = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &call, kPortal, kPortalPath, kRemoteDesktop,
                                         keysym ? "NotifyKeyboardKeysym" : "NotifyKeyboardKeycode");
  if (r >= 0)
    r = sd_bus_message_append(call, "oa{sv}iu", session_.c_str(), 0, code, down ? 1u : 0u);
  if (r >= 0) r = sd_bus_call(bus_, call, Usec(kKeySeconds), &error, &reply);
  const std::string text = r < 0 ? ErrorText(error, r) : "";
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  if (r < 0) {
    // The key is not sent again: it may have come too late for what the user meant.
    lost_ = "the desktop portal refused a key (" + text + ")";
    return;
  }
  if (down)
    held_.insert(key);
  else
    held_.erase(key);
}

void Holder::ReleaseHeld() {
  const auto held = held_;
  for (const auto& [keysym, code] : held) SendKey(code, false, keysym);
  held_.clear();
}

void Holder::CloseSession() {
  if (session_.empty() || bus_ == nullptr) return;
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  // A method call, so that the keys sent before it have been handled when it returns.
  if (sd_bus_message_new_method_call(bus_, &call, kPortal, session_.c_str(), kSession, "Close") >=
      0)
    sd_bus_call(bus_, call, Usec(kCloseSeconds), &error, &reply);
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  session_.clear();
  closedSlot_ = sd_bus_slot_unref(closedSlot_);
}

void Holder::Report() {
  std::string m(1, kState);
  m.push_back(static_cast<char>(state_));
  m.append(reinterpret_cast<const char*>(&generation_), sizeof generation_);
  m += why_;
  send(fd_, m.data(), m.size(), MSG_NOSIGNAL);
}

void Holder::End(bool answer) {
  if (state_ == State::Granted) ReleaseHeld();
  CloseSession();
  if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
  if (answer) send(fd_, &kClosed, 1, MSG_NOSIGNAL);
  _exit(0);
}

// One message of the program's; false once it has closed its end or gone.
bool Holder::TakeMessage() {
  char buf[4096];
  const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
  if (n < 0) return errno == EAGAIN || errno == EINTR;
  if (n == 0) return false;
  const std::string m(buf, static_cast<std::size_t>(n));
  if (m[0] == kKey && m.size() >= 7) {
    std::int32_t code = 0;
    std::memcpy(&code, m.data() + 1, sizeof code);
    SendKey(code, m[5] != 0, m[6] != 0);
    send(fd_, &kKeyDone, 1, MSG_NOSIGNAL);
  } else if (m[0] == kBegin && m.size() >= 1 + sizeof(double)) {
    double wait = 0;
    std::memcpy(&wait, m.data() + 1, sizeof wait);
    otherwise_ = m.substr(1 + sizeof wait);
    waitDeadline_ = Now() + wait;
    Begin();
  } else if (m[0] == kClose) {
    End(true);
  }
  return true;
}

void Holder::Serve() {
  for (;;) {
    if (!lost_.empty()) {
      const std::string why = lost_;
      lost_.clear();
      Lost(why);
      continue;
    }
    const double now = Now();
    if (retryAt_ != 0 && now >= retryAt_) {
      retryAt_ = 0;
      Begin();
      continue;
    }
    if (stepDeadline_ != 0 && now >= stepDeadline_) {
      StepFailed(std::string("the desktop portal did not answer ") +
                 (step_ == Step::Create ? "CreateSession" : "SelectDevices") + " in time");
      continue;
    }
    if (waitDeadline_ != 0 && now >= waitDeadline_) {
      waitDeadline_ = 0;
      if (state_ == State::Starting && step_ == Step::Start)
        Say("waiting for the answer to the desktop portal's dialog; until then " + otherwise_);
    }
    int r = sd_bus_process(bus_, nullptr);
    if (r > 0) continue;
    if (r < 0) {
      // Without its bus the session is gone too.
      if (state_ == State::Granted || state_ == State::Starting || state_ == State::Renewing)
        Finish(State::Failed, std::string("the session bus went away (") + std::strerror(-r) + ")");
      End(false);
    }
    double until = -1;
    for (double t : {retryAt_, stepDeadline_, waitDeadline_})
      if (t != 0 && (until < 0 || t < until)) until = t;
    std::uint64_t busUsec = 0;
    if (sd_bus_get_timeout(bus_, &busUsec) >= 0 && busUsec != UINT64_MAX) {
      const double busAt = static_cast<double>(busUsec) / 1e6;
      if (until < 0 || busAt < until) until = busAt;
    }
    pollfd fds[2] = {{fd_, POLLIN, 0},
                     {sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0}};
    const int timeout = until < 0 ? -1 : static_cast<int>(std::max(0.0, until - Now()) * 1000 + 1);
    if (poll(fds, 2, timeout) < 0 && errno != EINTR) End(false);
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !TakeMessage()) End(false);
  }
}

}  // namespace

void Run(int fd, const std::string& appName) {
  // The program handles these for itself; the holder outlives the program's handling.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(sig, SIG_IGN);
  prctl(PR_SET_NAME, (appName.substr(0, 8) + " portal").c_str());
  // Nothing of the program's stays open here: its connections must close when it ends.
  if (fd != 3) {
    dup2(fd, 3);
    fd = 3;
  }
  close_range(4, ~0U, 0);
  Holder holder(fd, appName);
  if (!holder.Open()) {
    // The first answer says why; the program ends the holder then.
    std::string m(1, kState);
    m.push_back(static_cast<char>(State::Failed));
    m.append(4, '\0');
    m += holder.why();
    send(fd, m.data(), m.size(), MSG_NOSIGNAL);
    _exit(0);
  }
  std::string m(1, kState);
  m.push_back(static_cast<char>(State::Starting));
  m.append(4, '\0');
  send(fd, m.data(), m.size(), MSG_NOSIGNAL);
  holder.Serve();
}

}  // namespace platform::portal::holder
