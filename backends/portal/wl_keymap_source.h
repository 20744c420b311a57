// The compositor's keymap, as its seat's wl_keyboard hands it to every client, and again
// when the user switches the layout. XWayland's map mirrors the same keymap.
#pragma once

#include <memory>
#include <string>

#include "backends/portal/keymap_keys.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_keyboard;
struct xkb_context;

namespace platform::portal {

class WlKeymapSource : public KeymapProvider {
 public:
  // nullptr with *whyNot when the compositor cannot be reached or sends no keymap.
  static std::unique_ptr<WlKeymapSource> Open(std::string* whyNot);
  ~WlKeymapSource() override;
  WlKeymapSource(const WlKeymapSource&) = delete;
  WlKeymapSource& operator=(const WlKeymapSource&) = delete;

  // Reads a new keymap if the compositor sent one, without waiting. True when it changed.
  bool Refresh() override;
  xkb_keymap* keymap() const override { return keymap_; }

  // Listener callbacks.
  void OnGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                std::uint32_t version);
  void OnCapabilities(std::uint32_t caps);
  void OnKeymap(std::uint32_t format, int fd, std::uint32_t size);

 private:
  WlKeymapSource() = default;

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  bool changed_ = false;
};

}  // namespace platform::portal
