/*
 * Keeps a compiled xkb keymap and the index of the layout in use up to date with the Wayland
 * session. A wl_keyboard, made on a borrowed connection or on one of its own, delivers the keymap
 * as a file descriptor. The listener functions only forward to the object, and they run while its
 * queue is dispatched: in the round trips of Open and later in Refresh, which therefore has to be
 * called regularly. FollowGroup then settles the layout index, from the seat if it has spoken,
 * else from KDE's service over a separate session bus connection.
 */
#include "backends/portal/wl_keymap_source.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "backends/wayland/wl_connect.h"

namespace platform::portal {

namespace {

void Global(void* self, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
  static_cast<WlKeymapSource*>(self)->OnGlobal(registry, name, interface, version);
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

void Capabilities(void* self, wl_seat*, std::uint32_t caps) {
  static_cast<WlKeymapSource*>(self)->OnCapabilities(caps);
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeat = {Capabilities, SeatName};

void Keymap(void* self, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
  static_cast<WlKeymapSource*>(self)->OnKeymap(format, fd, size);
}
void Enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void Leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void KeyEvent(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
// Only the group is kept; the modifier masks have no use here.
void Modifiers(void* self, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
               std::uint32_t, std::uint32_t group) {
  static_cast<WlKeymapSource*>(self)->OnGroup(static_cast<int>(group));
}
void RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
// The empty handlers are needed: libwayland aborts the program when an event arrives whose
// listener entry is null.
const wl_keyboard_listener kKeyboard = {Keymap, Enter, Leave, KeyEvent, Modifiers, RepeatInfo};

// 0.2 seconds. KdeLayout blocks for its answer, also from within Refresh, so this bounds how long
// a silent service can stall the caller.
constexpr std::uint64_t kLayoutAskMicroseconds = 200000;

// The variable can be a list separated by colons, such as "ubuntu:KDE", hence a search instead of
// a comparison.
bool OnKde() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  return desktop != nullptr && std::strstr(desktop, "KDE") != nullptr;
}

// The index of KDE's layout in use; -1 when its layout service does not answer.
int KdeLayout(sd_bus* bus) {
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  std::uint32_t index = 0;
  int r = sd_bus_message_new_method_call(bus, &call, "org.kde.keyboard", "/Layouts",
                                         "org.kde.KeyboardLayouts", "getLayout");
  if (r >= 0) r = sd_bus_call(bus, call, kLayoutAskMicroseconds, &error, &reply);
  if (r >= 0) r = sd_bus_message_read(reply, "u", &index);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  sd_bus_error_free(&error);
  return r >= 0 ? static_cast<int>(index) : -1;
}

// Runs inside FollowGroup's sd_bus_process loop, which reads the new index right afterwards. An
// unreadable signal leaves the old one.
int OnKdeLayoutChanged(sd_bus_message* m, void* self, sd_bus_error*) {
  std::uint32_t index = 0;
  if (sd_bus_message_read(m, "u", &index) >= 0)
    static_cast<WlKeymapSource*>(self)->OnKdeLayout(static_cast<int>(index));
  return 0;
}

}  // namespace

// A given share is used or the call fails; there is no fallback to a connection of our own. If no
// xkb context could be made, OnKeymap refuses each keymap, so that ends in the second message. On
// failure the destructor cleans up whatever had been set up.
std::unique_ptr<WlKeymapSource> WlKeymapSource::Open(wayland::WaylandShare* share,
                                                     std::string* whyNot) {
  auto source = std::unique_ptr<WlKeymapSource>(new WlKeymapSource());
  source->context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (share != nullptr ? !source->Borrow(*share) : !source->Connect()) {
    *whyNot = "the Wayland compositor cannot be reached for its keymap";
    return nullptr;
  }
  if (source->keymap_ == nullptr) {
    *whyNot = "the Wayland compositor sends no keymap";
    return nullptr;
  }
  // The first keymap is not a change: the caller gets it from keymap(), and Refresh reports later
  // ones.
  source->changed_ = false;
  if (OnKde() && sd_bus_open_user(&source->kdeBus_) < 0) source->kdeBus_ = nullptr;
  // The layout service says each switch: asked once here, then told.
  if (source->kdeBus_ != nullptr &&
      sd_bus_match_signal(source->kdeBus_, &source->kdeSlot_, "org.kde.keyboard", "/Layouts",
                          "org.kde.KeyboardLayouts", "layoutChanged", OnKdeLayoutChanged,
                          source.get()) < 0)
    source->kdeSlot_ = nullptr;
  // Asked after the match is in place, so that a switch in between is not lost.
  source->kdeAsk_ = true;
  source->FollowGroup();
  return source;
}

// A keyboard of our own on the backend's seat, its events on a queue of their own: the
// backend's event loop reads them in with its own, and Refresh hands them out.
bool WlKeymapSource::Borrow(wayland::WaylandShare& share) {
  if (!share.Alive() || share.Seat() == nullptr || !share.SeatHasKeyboard()) return false;
  share_ = &share;
  display_ = share.Display();
  queue_ = wl_display_create_queue(display_);
  // A proxy takes over the queue of the one that creates it. Through the wrapper the keyboard
  // starts out on queue_, without moving the backend's own seat there and without an early event
  // landing on the backend's queue.
  auto* seat = static_cast<wl_seat*>(wl_proxy_create_wrapper(share.Seat()));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(seat), queue_);
  keyboard_ = wl_seat_get_keyboard(seat);
  wl_proxy_wrapper_destroy(seat);
  wl_keyboard_add_listener(keyboard_, &kKeyboard, this);
  for (int i = 0; i < 2 && keymap_ == nullptr; ++i)
    if (wl_display_roundtrip_queue(display_, queue_) < 0) break;
  return true;
}

// True says only that a connection was made. A round trip that fails just ends the loop, and Open
// notices by the missing keymap.
bool WlKeymapSource::Connect() {
  display_ = wl_display_connect(nullptr);
  if (display_ == nullptr) return false;
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistry, this);
  // The globals, then the seat's capabilities, then the keyboard's keymap.
  for (int i = 0; i < 3 && keymap_ == nullptr; ++i)
    if (wl_display_roundtrip(display_) < 0) break;
  return true;
}

// The order matters: the slot goes before its bus, and the proxies before their queue and
// connection. A borrowed connection stays open, so it is flushed to get the keyboard's release
// out; our own is closed.
WlKeymapSource::~WlKeymapSource() {
  if (kdeSlot_ != nullptr) sd_bus_slot_unref(kdeSlot_);
  if (kdeBus_ != nullptr) sd_bus_flush_close_unref(kdeBus_);
  if (keyboard_ != nullptr) {
    // Release tells the compositor, but exists only from a certain protocol version on; destroy
    // frees just the client's side.
    if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
      wl_keyboard_release(keyboard_);
    else
      wl_keyboard_destroy(keyboard_);
  }
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (queue_ != nullptr) wl_event_queue_destroy(queue_);
  if (share_ != nullptr)
    share_->Flush();
  else if (display_ != nullptr)
    wl_display_disconnect(display_);
  if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
  if (context_ != nullptr) xkb_context_unref(context_);
}

// Takes the first seat announced and ignores others. Binding above the offered version is a
// protocol error, hence the minimum: an offer of 9 gives 5, an offer of 4 gives 4.
void WlKeymapSource::OnGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                              std::uint32_t version) {
  if (seat_ != nullptr || std::strcmp(interface, wl_seat_interface.name) != 0) return;
  seat_ = static_cast<wl_seat*>(
      wl_registry_bind(registry, name, &wl_seat_interface, std::min<std::uint32_t>(version, 5)));
  wl_seat_add_listener(seat_, &kSeat, this);
}

// Comes again whenever the seat's devices change; the keyboard already made is then kept.
void WlKeymapSource::OnCapabilities(std::uint32_t caps) {
  if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) == 0 || keyboard_ != nullptr) return;
  keyboard_ = wl_seat_get_keyboard(seat_);
  wl_keyboard_add_listener(keyboard_, &kKeyboard, this);
}

// The descriptor is ours to close on each path. A keymap that cannot be mapped or compiled leaves
// the previous one in use.
void WlKeymapSource::OnKeymap(std::uint32_t format, int fd, std::uint32_t size) {
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0 || context_ == nullptr) {
    close(fd);
    return;
  }
  // The mapping outlives the descriptor, which can be closed at once.
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  // The text ends with its NUL within size.
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(
      context_, static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size),
      XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (keymap == nullptr) return;
  // Pointers handed out earlier by keymap() lose this reference here, so callers should fetch it
  // again after a Refresh that returned true.
  if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  changed_ = true;
  // A new keymap may be a new list of layouts: the index is asked for again.
  kdeAsk_ = true;
}

// The result covers the keymap alone. A switch of layout within the same keymap shows only in
// group(), which is to be read after each call.
bool WlKeymapSource::Refresh() {
  if (display_ == nullptr || (share_ != nullptr && !share_->Alive())) return false;
  // Both queues alike: the default one of a connection of our own, ours on the backend's.
  auto dispatch = [this] {
    return queue_ != nullptr ? wl_display_dispatch_queue_pending(display_, queue_)
                             : wl_display_dispatch_pending(display_);
  };
  dispatch();
  // Succeeds only while the queue is empty, hence the dispatch before it. Once prepared, the read
  // must be either done or cancelled, or other threads reading this connection would wait forever.
  const int prepared = queue_ != nullptr ? wl_display_prepare_read_queue(display_, queue_)
                                         : wl_display_prepare_read(display_);
  if (prepared == 0) {
    wl_display_flush(display_);
    pollfd p{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0)
      wl_display_read_events(display_);
    else
      wl_display_cancel_read(display_);
    // Reading only sorts events into their queues; this second dispatch runs the listeners.
    dispatch();
  }
  FollowGroup();
  const bool changed = changed_;
  changed_ = false;
  return changed;
}

}  // namespace platform::portal

namespace platform::portal {

// A group from the seat wins, and then the bus is not touched. The loop takes at most 64 steps, so
// a flood of messages cannot hold Refresh.
void WlKeymapSource::FollowGroup() {
  group_ = modifiersGroup_;
  if (group_ >= 0 || kdeBus_ == nullptr) return;
  // What the service said meanwhile, without waiting; without its signal it is asked each time.
  for (int i = 0; i < 64 && sd_bus_process(kdeBus_, nullptr) > 0; ++i) {
  }
  if (kdeAsk_ || kdeSlot_ == nullptr) {
    kdeAsk_ = false;
    kdeLayout_ = KdeLayout(kdeBus_);
  }
  group_ = kdeLayout_;
  // A session without the service: not asked again.
  if (group_ < 0) {
    // Both unref calls return null, which clears the members, so the check at the top and the
    // destructor pass them over.
    kdeSlot_ = sd_bus_slot_unref(kdeSlot_);
    kdeBus_ = sd_bus_flush_close_unref(kdeBus_);
  }
}

}  // namespace platform::portal
