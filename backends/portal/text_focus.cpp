// Where the keyboard focus is, from the accessibility bus: the toolkits announce each object
// that gains or loses the focus, and the object's states say whether it is an editable text.
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

#include "backends/portal/bus_channels.h"

namespace platform::portal {

namespace {

constexpr std::uint64_t kAnswerMicros = 300000;  // an application that hangs is no text
// A bit's position in the first 32-bit word of the states, not a mask: 1u << 7 is 128.
constexpr unsigned kStateEditable = 7;

class TextFocusWatch final : public BusChannel {
 public:
  using BusChannel::BusChannel;
  // Drops the match before the base class is torn down, since the match holds a plain pointer to
  // this object.
  ~TextFocusWatch() override { sd_bus_slot_unref(slot_); }
  bool Start();
  static int OnFocus(sd_bus_message* m, void* self, sd_bus_error*);

 private:
  bool Editable(const char* sender, const char* path);

  sd_bus_slot* slot_ = nullptr;
  std::string text_;  // the editable text that has the focus: its sender and path
};

// The match comes before the registration, so that events are already listened for when the
// toolkits begin to send them. The match alone decides the result; the registry is asked for no
// reply.
bool TextFocusWatch::Start() {
  if (sd_bus_add_match(bus_, &slot_,
                       "type='signal',interface='org.a11y.atspi.Event.Object',"
                       "member='StateChanged',arg0='focused'",
                       OnFocus, this) < 0)
    return false;
  // The toolkits send only the events someone has asked the registry for.
  sd_bus_message* m = nullptr;
  // In "sass" the 0 is the length of the array, so no elements follow it and the next argument is
  // already the last string.
  if (sd_bus_message_new_method_call(bus_, &m, "org.a11y.atspi.Registry",
                                     "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                                     "RegisterEvent") >= 0 &&
      sd_bus_message_append(m, "sass", "object:state-changed:focused", 0, "") >= 0 &&
      sd_bus_message_set_expect_reply(m, 0) >= 0)
    sd_bus_send(bus_, m, nullptr);
  sd_bus_message_unref(m);
  return true;
}

// Asks the object itself and blocks for up to 300 ms. Any failed step counts as not editable. The
// read must give more than 0, because 0 means the end of the array: an empty list of states is no
// text either.
bool TextFocusWatch::Editable(const char* sender, const char* path) {
  sd_bus_message* m = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  std::uint32_t low = 0;
  bool ok = sd_bus_message_new_method_call(bus_, &m, sender, path, "org.a11y.atspi.Accessible",
                                           "GetState") >= 0 &&
            sd_bus_call(bus_, m, kAnswerMicros, &error, &reply) >= 0 &&
            sd_bus_message_enter_container(reply, 'a', "u") > 0 &&
            sd_bus_message_read(reply, "u", &low) > 0;
  sd_bus_message_unref(reply);
  sd_bus_message_unref(m);
  sd_bus_error_free(&error);
  return ok && (low & (1u << kStateEditable)) != 0;
}

int TextFocusWatch::OnFocus(sd_bus_message* m, void* p, sd_bus_error*) {
  auto* self = static_cast<TextFocusWatch*>(p);
  const char* kind = nullptr;
  int gained = 0, detail2 = 0;
  if (sd_bus_message_read(m, "sii", &kind, &gained, &detail2) < 0) return 0;
  const char* sender = sd_bus_message_get_sender(m);
  const char* path = sd_bus_message_get_path(m);
  if (sender == nullptr || path == nullptr) return 0;
  // An object path begins with a slash and a bus name holds none, so the joined string, such as
  // ":1.42/a/b", stands for one object only.
  const std::string source = std::string(sender) + path;
  if (gained == 0) {
    // The text let the focus go; where it went may say nothing (a window without the bus).
    if (source == self->text_) {
      // Reached only for the remembered text. If B's gain arrives before A's loss, text_ is
      // already B and A's late loss changes nothing.
      self->text_.clear();
      self->commands_.push_back(RemoteCommand::TextLeft);
    }
    return 0;
  }
  if (self->Editable(sender, path)) {
    self->text_ = source;
    self->commands_.push_back(RemoteCommand::TextFocused);
  } else {
    // Sent even when no text had the focus before, so TextLeft can be queued several times in a
    // row.
    self->text_.clear();
    self->commands_.push_back(RemoteCommand::TextLeft);
  }
  return 0;
}

// The accessibility bus's address, from the session bus.
std::string AccessibilityBus() {
  sd_bus* session = nullptr;
  if (sd_bus_open_user(&session) < 0) return {};
  sd_bus_message* m = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const char* address = nullptr;
  std::string out;
  if (sd_bus_message_new_method_call(session, &m, "org.a11y.Bus", "/org/a11y/bus",
                                     "org.a11y.Bus", "GetAddress") >= 0 &&
      sd_bus_call(session, m, 2 * 1000000, &error, &reply) >= 0 &&
      sd_bus_message_read(reply, "s", &address) >= 0 && address != nullptr)
    out = address;
  // The address points into the reply, so it had to be copied to out before this.
  sd_bus_message_unref(reply);
  sd_bus_message_unref(m);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(session);
  return out;
}

}  // namespace

std::unique_ptr<unix_shared::SideChannel> OpenTextFocusWatch(const std::string& appName) {
  const std::string address = AccessibilityBus();
  sd_bus* bus = nullptr;
  const auto fail = [&](const char* why) {
    std::fprintf(stderr, "%s: autoshow cannot follow the focus: %s\n", appName.c_str(), why);
    return nullptr;
  };
  if (address.empty()) return fail("the session bus offers no accessibility bus (org.a11y.Bus)");
  if (sd_bus_new(&bus) < 0) return fail("no bus connection could be made");
  // The address and the bus-client mode are settings of a connection not yet started, so both come
  // before sd_bus_start.
  if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
      sd_bus_start(bus) < 0) {
    // No watch holds the connection yet, so it is released here by hand.
    sd_bus_flush_close_unref(bus);
    return fail("the accessibility bus did not answer");
  }
  auto watch = std::make_unique<TextFocusWatch>(bus);
  if (!watch->Start()) return fail("the accessibility bus refused the focus events");
  return watch;
}

}  // namespace platform::portal
