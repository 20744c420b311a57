/*
 * Carries out two desktop actions as method calls on the user's session bus. TakeDesktopAction
 * picks the action's function, which first asks the bus a question with a bounded wait (Ask,
 * Offered) and then sends the real request without waiting for its answer (Tell). When that
 * function returns false, TakeDesktopAction prints a line, once per action for the life of the
 * process. The calls share one connection, opened at first use and kept.
 */
#include "backends/portal/desktop_actions.h"

#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace platform::portal {

namespace {

constexpr std::uint64_t kAnswerMicros = 1000000;  // the bus daemon and KWin answer at once
constexpr const char* kFileManager = "org.freedesktop.FileManager1";
constexpr const char* kKWin = "org.kde.KWin";

// The session bus of the user, opened the first time a key asks; nullptr without one.
sd_bus* Bus() {
  // The static is initialised once, so a failed open is remembered too: later calls get nullptr
  // without another try.
  static sd_bus* const bus = [] {
    sd_bus* b = nullptr;
    return sd_bus_open_user(&b) >= 0 ? b : nullptr;
  }();
  return bus;
}

// A call that answers with one value of a basic type, read into out; false on any error.
template <class T>
bool Ask(sd_bus* bus, const char* destination, const char* path, const char* interface,
         const char* member, const char* answerType, T* out, const char* types = nullptr,
         const char* arg1 = nullptr, const char* arg2 = nullptr) {
  sd_bus_message* m = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  bool ok = sd_bus_message_new_method_call(bus, &m, destination, path, interface, member) >= 0;
  if (ok && types != nullptr) ok = sd_bus_message_append(m, types, arg1, arg2) >= 0;
  ok = ok && sd_bus_call(bus, m, kAnswerMicros, &error, &reply) >= 0;
  // A leading 'v' means the value comes wrapped in a variant: for "vb" the container is entered
  // with "b", then the boolean is read from inside it.
  if (ok && answerType[0] == 'v') {
    ok = sd_bus_message_enter_container(reply, 'v', answerType + 1) >= 0 &&
         sd_bus_message_read(reply, answerType + 1, out) >= 0;
  } else if (ok) {
    ok = sd_bus_message_read(reply, answerType, out) >= 0;
  }
  sd_bus_message_unref(reply);
  sd_bus_message_unref(m);
  sd_bus_error_free(&error);
  return ok;
}

// Sent without waiting: a file manager started for the call may take seconds to show.
bool Tell(sd_bus_message* m) {
  sd_bus* bus = sd_bus_message_get_bus(m);
  // sd_bus_send may leave the message queued, so the flush pushes it out before returning.
  const bool ok = sd_bus_message_set_expect_reply(m, 0) >= 0 && sd_bus_send(bus, m, nullptr) >= 0 &&
                  sd_bus_flush(bus) >= 0;
  // Gives up the caller's reference whether or not the send worked; callers must not use m
  // afterwards.
  sd_bus_message_unref(m);
  return ok;
}

// Running, or started by the bus when called.
bool Offered(sd_bus* bus, const char* name) {
  int owned = 0;
  if (Ask(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "NameHasOwner", "b", &owned, "s", name) &&
      owned != 0)
    return true;
  // Nobody owns the name now, or the question failed: the bus may still be able to start it.
  sd_bus_message* m = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  bool found = false;
  if (sd_bus_message_new_method_call(bus, &m, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "ListActivatableNames") >= 0 &&
      sd_bus_call(bus, m, kAnswerMicros, &error, &reply) >= 0 &&
      sd_bus_message_enter_container(reply, 'a', "s") >= 0) {
    for (const char* n = nullptr; !found && sd_bus_message_read(reply, "s", &n) > 0;)
      found = std::string(n) == name;
  }
  sd_bus_message_unref(reply);
  sd_bus_message_unref(m);
  sd_bus_error_free(&error);
  return found;
}

// file:// and the path, each byte outside the unreserved ones and '/' as %XX.
std::string FileUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // Unsigned, so that a byte from 0x80 up gives a valid index into kHex: 0xC3 becomes %C3.
  for (const unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

bool OpenFileManager(sd_bus* bus) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/' || !Offered(bus, kFileManager)) return false;
  sd_bus_message* m = nullptr;
  if (sd_bus_message_new_method_call(bus, &m, kFileManager, "/org/freedesktop/FileManager1",
                                     kFileManager, "ShowFolders") < 0)
    return false;
  // The 1 is the element count of the array "as"; the last argument fills the single "s" after it.
  if (sd_bus_message_append(m, "ass", 1, FileUri(home).c_str(), "") < 0) {
    sd_bus_message_unref(m);
    return false;
  }
  return Tell(m);
}

// As Win+D: the desktop shown, or the windows back when it already is.
bool ShowDesktop(sd_bus* bus) {
  // An int, not a bool: sd-bus writes a whole int for type "b".
  int showing = 0;
  if (!Ask(bus, kKWin, "/KWin", "org.freedesktop.DBus.Properties", "Get", "vb", &showing, "ss",
           kKWin, "showingDesktop"))
    return false;
  sd_bus_message* m = nullptr;
  if (sd_bus_message_new_method_call(bus, &m, kKWin, "/KWin", kKWin, "showDesktop") < 0)
    return false;
  if (sd_bus_message_append(m, "b", showing == 0 ? 1 : 0) < 0) {
    sd_bus_message_unref(m);
    return false;
  }
  return Tell(m);
}

}  // namespace

void TakeDesktopAction(DesktopAction action, const std::string& appName) {
  static std::set<DesktopAction> said;
  sd_bus* bus = Bus();
  const bool done = bus != nullptr && (action == DesktopAction::ShowDesktop ? ShowDesktop(bus)
                                                                            : OpenFileManager(bus));
  // The insert runs only after a failure, so an action that worked does not use up its one line.
  if (done || !said.insert(action).second) return;
  std::fprintf(stderr, "%s: %s\n", appName.c_str(),
               action == DesktopAction::ShowDesktop
                   ? "this desktop offers no way to show the desktop; \"Dsktop\" does nothing"
                   : "no file manager answers on the session bus (org.freedesktop.FileManager1); "
                     "\"Explo\" does nothing");
}

}  // namespace platform::portal
