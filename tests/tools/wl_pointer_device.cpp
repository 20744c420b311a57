// A pointer device for a headless compositor, which has none: with it the seat has a
// pointer, and the compositor's own cursor commands reach the clients. Without arguments it
// prints "ready" and stays until it is ended. "drag X0 Y0 X1 Y1" moves a pointer of its own
// there with the left button held, in ten steps, and ends: the compositor's cursor commands
// send no motion while a button is held.
#include <wayland-client.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

wl_seat* seat = nullptr;
zwlr_virtual_pointer_manager_v1* manager = nullptr;

void OnGlobal(void*, wl_registry* r, std::uint32_t name, const char* iface, std::uint32_t) {
  if (std::strcmp(iface, wl_seat_interface.name) == 0 && seat == nullptr)
    seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
  if (std::strcmp(iface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistry = {OnGlobal, OnGlobalRemove};

}  // namespace

// The output's size the absolute positions are given in.
constexpr std::uint32_t kWidth = 1280, kHeight = 800;

void Drag(wl_display* display, zwlr_virtual_pointer_v1* p, int x0, int y0, int x1, int y1) {
  std::uint32_t t = 0;
  auto move = [&](int x, int y) {
    zwlr_virtual_pointer_v1_motion_absolute(p, t += 20, static_cast<std::uint32_t>(x),
                                            static_cast<std::uint32_t>(y), kWidth, kHeight);
    zwlr_virtual_pointer_v1_frame(p);
    wl_display_roundtrip(display);
    usleep(40000);
  };
  move(x0, y0);
  zwlr_virtual_pointer_v1_button(p, t += 20, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
  zwlr_virtual_pointer_v1_frame(p);
  wl_display_roundtrip(display);
  for (int i = 1; i <= 10; ++i) move(x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10);
  zwlr_virtual_pointer_v1_button(p, t += 20, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(p);
  wl_display_roundtrip(display);
}

int main(int argc, char** argv) {
  const bool drag = argc == 6 && std::strcmp(argv[1], "drag") == 0;
  if (argc != 1 && !drag) {
    std::fprintf(stderr, "usage: wl_pointer_device [drag X0 Y0 X1 Y1]\n");
    return 2;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wl_pointer_device: cannot connect to the Wayland display\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (seat == nullptr || manager == nullptr) {
    std::fprintf(stderr, "wl_pointer_device: the compositor offers no virtual pointer\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
  wl_display_roundtrip(display);
  if (drag) {
    Drag(display, pointer, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
         std::atoi(argv[5]));
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_disconnect(display);
    return 0;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  signal(SIGTERM, [](int) {});
  while (wl_display_dispatch(display) >= 0) {
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_disconnect(display);
  return 0;
}
