// The compositor's keymap, as its seat's wl_keyboard hands it to every client, and again
// when the user switches the layout. XWayland's map mirrors the same keymap. The group in
// use comes with the keyboard's focus alone, which the program never has: on KDE the layout
// service on the session bus tells it.
#pragma once

#include <memory>
#include <string>

#include "backends/portal/keymap_keys.h"

struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_seat;
struct wl_keyboard;
struct xkb_context;
struct sd_bus;
struct sd_bus_slot;

namespace platform::wayland {
class WaylandShare;
}

namespace platform::portal {

class WlKeymapSource : public KeymapProvider {
 public:
  // On the Wayland backend's connection (share), else on one of its own; nullptr with
  // *whyNot when the compositor cannot be reached or sends no keymap.
  static std::unique_ptr<WlKeymapSource> Open(wayland::WaylandShare* share, std::string* whyNot);
  ~WlKeymapSource() override;
  WlKeymapSource(const WlKeymapSource&) = delete;
  WlKeymapSource& operator=(const WlKeymapSource&) = delete;

  // Reads a new keymap if the compositor sent one, without waiting. True when it changed.
  bool Refresh() override;
  xkb_keymap* keymap() const override { return keymap_; }
  int group() const override { return group_; }

  // Listener callbacks.
  void OnGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                std::uint32_t version);
  void OnCapabilities(std::uint32_t caps);
  void OnKeymap(std::uint32_t format, int fd, std::uint32_t size);
  void OnGroup(int group) { modifiersGroup_ = group; }
  void OnKdeLayout(int index) { kdeLayout_ = index; }

 private:
  WlKeymapSource() = default;
  bool Borrow(wayland::WaylandShare& share);
  bool Connect();
  void FollowGroup();

  wl_display* display_ = nullptr;
  wayland::WaylandShare* share_ = nullptr;  // the connection's owner, when borrowed
  wl_event_queue* queue_ = nullptr;         // the borrowed keyboard's events, apart
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  bool changed_ = false;
  // The group in use: what the seat says with the focus, else what KDE's layout service says.
  int modifiersGroup_ = -1;
  int group_ = -1;
  sd_bus* kdeBus_ = nullptr;
  sd_bus_slot* kdeSlot_ = nullptr;  // the service's layoutChanged signal
  int kdeLayout_ = -1;
  bool kdeAsk_ = false;  // the index is to be asked for, not waited for
};

}  // namespace platform::portal
