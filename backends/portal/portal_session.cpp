#include "backends/portal/portal_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "backends/unix/process.h"
#include "os/os.h"

namespace platform::portal {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kSession = "org.freedesktop.portal.Session";
constexpr std::uint32_t kKeyboard = 1;
constexpr std::uint32_t kPersistUntilRevoked = 2;
// The portal starts on demand with its backend; a loaded machine takes seconds.
constexpr double kCallSeconds = 10;
constexpr double kStepSeconds = 10;
constexpr double kCloseSeconds = 2;
constexpr double kKeySeconds = 2;

std::uint64_t Usec(double seconds) {
  return seconds <= 0 ? 0 : static_cast<std::uint64_t>(seconds * 1e6);
}

std::string ErrorText(const sd_bus_error& e, int r) {
  if (e.message != nullptr) return e.message;
  if (e.name != nullptr) return e.name;
  return std::strerror(-r);
}

// Get of one unsigned property; false when the portal does not answer with one.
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

// The folder and the file are the user's alone, whatever they were found with.
void MakePrivate(const std::string& path, mode_t mode) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 07777) != mode)
    ::chmod(path.c_str(), mode);
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

}  // namespace

std::string RestoreTokenPath(const std::string& appName) {
  const std::string base = os::UserStateBase();
  if (base.empty()) return {};
  return base + "/" + appName + "/portal-restore-token";
}

std::string ReadRestoreToken(const std::string& path, std::string* why) {
  why->clear();
  if (path.empty()) return {};
  // Not through a link, and never waiting on a FIFO or a device in the file's place.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP)
      *why = "it is a symbolic link";
    else if (errno != ENOENT)
      *why = std::strerror(errno);
    return {};
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *why = "it is not a regular file";
    return {};
  }
  if (st.st_uid == ::getuid() && (st.st_mode & 07777) != 0600) ::fchmod(fd, 0600);
  MakePrivate(FolderOf(path), 0700);
  char buf[1024];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof buf)) return {};
  std::string token(buf, static_cast<std::size_t>(n));
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.pop_back();
  for (char c : token)
    if (c < 0x21 || c > 0x7e) return {};
  return token;
}

bool WriteRestoreToken(const std::string& path, const std::string& token) {
  if (path.empty()) return false;
  const std::string folder = FolderOf(path);
  if (!os::MakeDirectories(folder)) return false;
  MakePrivate(folder, 0700);
  return os::ReplaceFileAtomically(path, token + "\n", nullptr, 0600);
}

std::unique_ptr<PortalSession> PortalSession::Open(const std::string& appName,
                                                   std::string* whyNot) {
  sd_bus* bus = nullptr;
  int r = sd_bus_open_user(&bus);
  if (r < 0) {
    *whyNot = std::string("no session bus (") + std::strerror(-r) + ")";
    return nullptr;
  }
  std::uint32_t types = 0, version = 1;
  std::string why;
  if (!GetUint(bus, "AvailableDeviceTypes", &types, &why)) {
    *whyNot = "the session bus has no desktop portal for remote control (" + why + ")";
    sd_bus_flush_close_unref(bus);
    return nullptr;
  }
  if ((types & kKeyboard) == 0) {
    *whyNot = "the desktop portal offers no keyboard for remote control";
    sd_bus_flush_close_unref(bus);
    return nullptr;
  }
  GetUint(bus, "version", &version, &why);
  auto session = std::unique_ptr<PortalSession>(new PortalSession(bus, appName, version));
  // Only the portal's own signals are believed.
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const char* owner = nullptr;
  r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "GetNameOwner", &error, &reply, "s", kPortal);
  if (r >= 0) r = sd_bus_message_read(reply, "s", &owner);
  if (r >= 0 && owner != nullptr) session->portalOwner_ = owner;
  sd_bus_message_unref(reply);
  if (r < 0) {
    *whyNot = "the desktop portal has no owner on the bus (" + ErrorText(error, r) + ")";
    sd_bus_error_free(&error);
    return nullptr;
  }
  sd_bus_error_free(&error);
  return session;
}

PortalSession::PortalSession(sd_bus* bus, std::string appName, unsigned version)
    : bus_(bus), appName_(std::move(appName)), version_(version) {}

PortalSession::~PortalSession() {
  Close();
  sd_bus_slot_unref(responseSlot_);
  sd_bus_slot_unref(closedSlot_);
  sd_bus_flush_close_unref(bus_);
}

std::string PortalSession::NewToken() {
  return "tastra_" + std::to_string(getpid()) + "_" + std::to_string(++tokenCount_);
}

PortalSession::State PortalSession::Begin(double waitSeconds) {
  const std::string sessionToken = NewToken();
  sd_bus_message* call = nullptr;
  std::string token = NewToken();
  int r = sd_bus_message_new_method_call(bus_, &call, kPortal, kPortalPath, kRemoteDesktop,
                                         "CreateSession");
  if (r >= 0)
    r = sd_bus_message_append(call, "a{sv}", 2, "handle_token", "s", token.c_str(),
                              "session_handle_token", "s", sessionToken.c_str());
  step_ = Step::Create;
  if (!Request("CreateSession", token, call, r)) return state_;
  if (!WaitForResponse(unix_shared::MonotonicSeconds() + kStepSeconds)) {
    if (state_ == State::Starting) Fail("the desktop portal did not create a session in time");
    return state_;
  }

  closedSlot_ = sd_bus_slot_unref(closedSlot_);
  sd_bus_match_signal(bus_, &closedSlot_, portalOwner_.c_str(), session_.c_str(), kSession,
                      "Closed", &PortalSession::OnClosed, this);

  const std::string tokenPath = RestoreTokenPath(appName_);
  std::string unread;
  restoreToken_ = version_ >= 2 ? ReadRestoreToken(tokenPath, &unread) : std::string();
  if (!unread.empty())
    std::fprintf(stderr, "%s: the desktop portal's restore token %s is not read: %s\n",
                 appName_.c_str(), tokenPath.c_str(), unread.c_str());
  token = NewToken();
  call = nullptr;
  r = sd_bus_message_new_method_call(bus_, &call, kPortal, kPortalPath, kRemoteDesktop,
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
  if (!Request("SelectDevices", token, call, r)) return state_;
  if (!WaitForResponse(unix_shared::MonotonicSeconds() + kStepSeconds)) {
    if (state_ == State::Starting) Fail("the desktop portal did not select the keyboard in time");
    return state_;
  }

  token = NewToken();
  call = nullptr;
  r = sd_bus_message_new_method_call(bus_, &call, kPortal, kPortalPath, kRemoteDesktop, "Start");
  if (r >= 0)
    r = sd_bus_message_append(call, "osa{sv}", session_.c_str(), "", 1, "handle_token", "s",
                              token.c_str());
  step_ = Step::Start;
  if (!Request("Start", token, call, r)) return state_;
  WaitForResponse(unix_shared::MonotonicSeconds() + waitSeconds);
  return state_;
}

bool PortalSession::Request(const char* method, const std::string& token, sd_bus_message* call,
                            int built) {
  if (built < 0) {
    sd_bus_message_unref(call);
    Fail(std::string("the call ") + method + " could not be built (" + std::strerror(-built) + ")");
    return false;
  }
  // Listening before asking: the answer may come before the call's own reply.
  const char* unique = nullptr;
  sd_bus_get_unique_name(bus_, &unique);
  const std::string path =
      std::string(kPortalPath) + "/request/" + SenderPart(unique) + "/" + token;
  responseSlot_ = sd_bus_slot_unref(responseSlot_);
  int r = sd_bus_match_signal(bus_, &responseSlot_, portalOwner_.c_str(), path.c_str(), kRequest,
                              "Response", &PortalSession::OnResponse, this);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  answered_ = false;
  if (r >= 0) r = sd_bus_call(bus_, call, Usec(kCallSeconds), &error, &reply);
  sd_bus_message_unref(call);
  sd_bus_message_unref(reply);
  if (r < 0)
    Fail(std::string("the desktop portal refused ") + method + " (" + ErrorText(error, r) + ")");
  sd_bus_error_free(&error);
  return r >= 0;
}

bool PortalSession::WaitForResponse(double deadline) {
  while (!answered_ && state_ == State::Starting) {
    int r = sd_bus_process(bus_, nullptr);
    if (r > 0) continue;
    if (r == 0) {
      const double left = deadline - unix_shared::MonotonicSeconds();
      if (left <= 0) return false;
      r = sd_bus_wait(bus_, Usec(left));
    }
    if (r < 0) Fail(std::string("the session bus went away (") + std::strerror(-r) + ")");
  }
  return answered_;
}

PortalSession::State PortalSession::Poll() {
  if (state_ == State::Starting || state_ == State::Granted) {
    int r;
    while ((r = sd_bus_process(bus_, nullptr)) > 0) {
    }
    if (r < 0) Fail(std::string("the session bus went away (") + std::strerror(-r) + ")");
  }
  return state_;
}

int PortalSession::OnResponse(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* s = static_cast<PortalSession*>(self);
  std::uint32_t code = 2;
  if (sd_bus_message_read(m, "u", &code) < 0) code = 2;
  s->HandleResponse(code, m);
  return 0;
}

void PortalSession::HandleResponse(unsigned code, sd_bus_message* m) {
  if (state_ != State::Starting || answered_) return;
  answered_ = true;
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
  if (code == 1) {
    state_ = State::Refused;
    why_ = "remote control of the keyboard was cancelled in the desktop portal's dialog";
    return;
  }
  if (code != 0) {
    state_ = State::Refused;
    why_ = "the desktop portal refused remote control of the keyboard";
    return;
  }
  if (step_ == Step::Create && session_.empty()) {
    Fail("the desktop portal created no session");
  } else if (step_ == Step::Start) {
    if (sawDevices && (devices & kKeyboard) == 0) {
      state_ = State::Refused;
      why_ = "the desktop portal granted no keyboard";
      return;
    }
    state_ = State::Granted;
    if (!token.empty() && token != restoreToken_)
      WriteRestoreToken(RestoreTokenPath(appName_), token);
  }
}

int PortalSession::OnClosed(sd_bus_message*, void* self, sd_bus_error*) {
  auto* s = static_cast<PortalSession*>(self);
  s->session_.clear();
  s->Fail("the desktop portal closed the remote-control session");
  return 0;
}

void PortalSession::Fail(const std::string& why) {
  if (state_ == State::Failed) return;
  state_ = State::Failed;
  why_ = why;
}

bool PortalSession::NotifyKeycode(int keycode, bool down) {
  return Notify("NotifyKeyboardKeycode", keycode, down);
}

bool PortalSession::NotifyKeysym(std::uint32_t keysym, bool down) {
  return Notify("NotifyKeyboardKeysym", static_cast<int>(keysym), down);
}

bool PortalSession::Notify(const char* method, int code, bool down) {
  if (state_ != State::Granted) return false;
  // NOTE: the portal handles each call on a thread of its own: a key sent before the last
  // one's reply can overtake it, and the compositor then drops a release as a second press.
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  sd_bus_message* call = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &call, kPortal, kPortalPath, kRemoteDesktop, method);
  if (r >= 0)
    r = sd_bus_message_append(call, "oa{sv}iu", session_.c_str(), 0, code, down ? 1u : 0u);
  if (r >= 0) r = sd_bus_call(bus_, call, Usec(kKeySeconds), &error, &reply);
  if (r < 0) Fail("the desktop portal refused a key (" + ErrorText(error, r) + ")");
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  return r >= 0;
}

void PortalSession::Close() {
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
  if (state_ == State::Granted || state_ == State::Starting) {
    state_ = State::Failed;
    why_ = "the remote-control session was closed";
  }
}

}  // namespace platform::portal
