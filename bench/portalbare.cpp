// The least a program can do to type through the desktop portal: one RemoteDesktop session for
// the keyboard, then the key "h" (evdev 35) pressed and released COUNT times, PERIOD ms apart,
// each press a NotifyKeyboardKeycode that waits for its reply. The yardstick the keyboards'
// portal path is measured against, in the same session, typing into the same key logger.
//
//   portalbare [--count N] [--period MS] [--lead MS]
//
// Prints "started" once the session is granted, then "sent MS" for each press, MS on
// CLOCK_MONOTONIC just before the call, and "replied MS" when its reply came.
#include <systemd/sd-bus.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRemote = "org.freedesktop.portal.RemoteDesktop";
constexpr int kKeyH = 35;

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

[[noreturn]] void Die(const char* what, int r = 0) {
  std::fprintf(stderr, "portalbare: %s%s%s\n", what, r ? ": " : "", r ? std::strerror(-r) : "");
  std::exit(2);
}

struct Reply {
  bool done = false;
  unsigned code = 0;
  std::string session;
};

int OnResponse(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* reply = static_cast<Reply*>(data);
  reply->done = true;
  if (sd_bus_message_read(m, "u", &reply->code) < 0) return 0;
  if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return 0;
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* key = nullptr;
    sd_bus_message_read(m, "s", &key);
    if (key != nullptr && std::strcmp(key, "session_handle") == 0) {
      const char* value = nullptr;
      if (sd_bus_message_read(m, "v", "s", &value) >= 0 && value != nullptr) reply->session = value;
    } else {
      sd_bus_message_skip(m, "v");
    }
    sd_bus_message_exit_container(m);
  }
  return 0;
}

// Calls a portal method whose answer is a Response signal on the request path of `token`,
// and waits for it. `fill` appends the arguments after the method's own leading ones.
template <typename Fill>
Reply Request(sd_bus* bus, const std::string& sender, const char* method, const char* token,
              Fill fill) {
  Reply reply;
  const std::string request = std::string(kPath) + "/request/" + sender + "/" + token;
  sd_bus_slot* slot = nullptr;
  int r = sd_bus_match_signal(bus, &slot, kPortal, request.c_str(), "org.freedesktop.portal.Request",
                              "Response", OnResponse, &reply);
  if (r < 0) Die("cannot listen for the portal's answer", r);
  sd_bus_message* m = nullptr;
  r = sd_bus_message_new_method_call(bus, &m, kPortal, kPath, kRemote, method);
  if (r < 0) Die("cannot build a call", r);
  fill(m);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  r = sd_bus_call(bus, m, 0, &error, nullptr);
  if (r < 0) {
    std::fprintf(stderr, "portalbare: %s: %s\n", method, error.message ? error.message : "failed");
    std::exit(2);
  }
  sd_bus_message_unref(m);
  while (!reply.done) {
    r = sd_bus_process(bus, nullptr);
    if (r < 0) Die("the bus was lost", r);
    if (r == 0) sd_bus_wait(bus, UINT64_MAX);
  }
  sd_bus_slot_unref(slot);
  if (reply.code != 0) {
    std::fprintf(stderr, "portalbare: %s answered %u\n", method, reply.code);
    std::exit(1);
  }
  return reply;
}

void Sleep(double ms) {
  if (ms <= 0) return;
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>((ms - static_cast<long>(ms / 1000) * 1000) * 1e6)};
  nanosleep(&ts, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  int count = 30;
  double periodMs = 600, leadMs = 1000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const double v = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--count")) count = static_cast<int>(v);
    else if (!std::strcmp(argv[i], "--period")) periodMs = v;
    else if (!std::strcmp(argv[i], "--lead")) leadMs = v;
    else Die("usage: portalbare [--count N] [--period MS] [--lead MS]");
  }
  sd_bus* bus = nullptr;
  int r = sd_bus_open_user(&bus);
  if (r < 0) Die("no session bus", r);
  const char* unique = nullptr;
  r = sd_bus_get_unique_name(bus, &unique);
  if (r < 0) Die("no name on the bus", r);
  std::string sender = unique + 1;  // ":1.42" is "1_42" in request paths
  for (char& c : sender)
    if (c == '.') c = '_';

  const Reply created = Request(bus, sender, "CreateSession", "bare1", [](sd_bus_message* m) {
    sd_bus_message_append(m, "a{sv}", 2, "handle_token", "s", "bare1", "session_handle_token", "s", "bare");
  });
  if (created.session.empty()) Die("the portal gave no session");
  const char* session = created.session.c_str();
  Request(bus, sender, "SelectDevices", "bare2", [&](sd_bus_message* m) {
    sd_bus_message_append(m, "o", session);
    sd_bus_message_append(m, "a{sv}", 2, "handle_token", "s", "bare2", "types", "u", 1u);
  });
  Request(bus, sender, "Start", "bare3", [&](sd_bus_message* m) {
    sd_bus_message_append(m, "os", session, "");
    sd_bus_message_append(m, "a{sv}", 1, "handle_token", "s", "bare3");
  });
  std::printf("started\n");
  std::fflush(stdout);
  Sleep(leadMs);

  auto key = [&](unsigned state) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int k = sd_bus_call_method(bus, kPortal, kPath, kRemote, "NotifyKeyboardKeycode", &error,
                                     nullptr, "oa{sv}iu", session, 0, kKeyH, state);
    if (k < 0) {
      std::fprintf(stderr, "portalbare: NotifyKeyboardKeycode: %s\n", error.message ? error.message : "failed");
      std::exit(2);
    }
  };
  const double start = NowMs();
  for (int c = 0; c < count; ++c) {
    Sleep(start + c * periodMs - NowMs());
    const double sent = NowMs();
    key(1);
    const double replied = NowMs();
    std::printf("sent %.3f\nreplied %.3f\n", sent, replied);
    std::fflush(stdout);
    Sleep(60);
    key(0);
  }
  sd_bus_call_method(bus, kPortal, session, "org.freedesktop.portal.Session", "Close", nullptr,
                     nullptr, "");
  sd_bus_flush_close_unref(bus);
  return 0;
}
