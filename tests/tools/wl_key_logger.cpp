// A native Wayland window that writes what it is typed to stdout, read through the
// compositor's keymap, and "focus" / "unfocus" lines to stderr as it gains and loses the
// keyboard: the application the keys are for, where no terminal runs (foot on KWin's virtual
// output). With --keys it writes every key event instead, "down NAME" or "up NAME" a line,
// the key's plain symbol as xkb names it. Runs until killed.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "xdg-shell-client-protocol.h"

namespace {

// The window keeps this size for the whole run: ToplevelConfigure ignores whatever size the
// compositor suggests.
constexpr int kWidth = 640, kHeight = 400;

struct Logger {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  xdg_wm_base* wm = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_surface* surface = nullptr;
  wl_buffer* buffer = nullptr;
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap = nullptr;
  xkb_state* state = nullptr;
  bool configured = false;
  bool keys = false;  // every event, not the text
};

// Runs once per advertised global while main waits in its roundtrip. The seat's version is capped
// at 5, the newest whose events kKeyboard and kSeat handle: an offer of 9 binds 5, an offer of 3
// binds 3. With several seats, the first is kept.
void Global(void* data, wl_registry* r, std::uint32_t name, const char* iface, std::uint32_t v) {
  auto* l = static_cast<Logger*>(data);
  if (std::strcmp(iface, wl_compositor_interface.name) == 0)
    l->compositor =
        static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
  else if (std::strcmp(iface, wl_shm_interface.name) == 0)
    l->shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
  else if (std::strcmp(iface, wl_seat_interface.name) == 0 && l->seat == nullptr)
    l->seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, v < 5 ? v : 5));
  else if (std::strcmp(iface, xdg_wm_base_interface.name) == 0)
    l->wm = static_cast<xdg_wm_base*>(wl_registry_bind(r, name, &xdg_wm_base_interface, 1));
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

void Ping(void*, xdg_wm_base* wm, std::uint32_t serial) { xdg_wm_base_pong(wm, serial); }
const xdg_wm_base_listener kWm = {Ping};

void Keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
  auto* l = static_cast<Logger*>(data);
  void* text = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1
                   ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)
                   : MAP_FAILED;
  close(fd);
  if (text == MAP_FAILED) return;
  xkb_keymap* km = xkb_keymap_new_from_buffer(
      l->context, static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size),
      XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (km == nullptr) return;
  if (l->state != nullptr) xkb_state_unref(l->state);
  if (l->keymap != nullptr) xkb_keymap_unref(l->keymap);
  l->keymap = km;
  l->state = xkb_state_new(km);
}
void Enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
  std::fprintf(stderr, "focus\n");
}
void Leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) { std::fprintf(stderr, "unfocus\n"); }
void Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
         std::uint32_t pressed) {
  auto* l = static_cast<Logger*>(data);
  if (l->state == nullptr) return;
  if (l->keys) {
    const xkb_keysym_t* syms = nullptr;
    char name[64] = "?";
    if (xkb_keymap_key_get_syms_by_level(l->keymap, key + 8, 0, 0, &syms) > 0)
      xkb_keysym_get_name(syms[0], name, sizeof name);
    std::printf("%s %s\n", pressed == WL_KEYBOARD_KEY_STATE_PRESSED ? "down" : "up", name);
    std::fflush(stdout);
    return;
  }
  if (pressed != WL_KEYBOARD_KEY_STATE_PRESSED) return;
  char text[16] = {};
  if (xkb_state_key_get_utf8(l->state, key + 8, text, sizeof text) > 0 &&
      static_cast<unsigned char>(text[0]) >= 0x20) {
    std::fputs(text, stdout);
    std::fflush(stdout);
  }
}
void Modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
               std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
  auto* l = static_cast<Logger*>(data);
  if (l->state != nullptr) xkb_state_update_mask(l->state, depressed, latched, locked, 0, 0, group);
}
void Repeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboard = {Keymap, Enter, Leave, Key, Modifiers, Repeat};

void Capabilities(void* data, wl_seat* seat, std::uint32_t caps) {
  auto* l = static_cast<Logger*>(data);
  // This event can come again when the seat's devices change; the null test keeps a second
  // keyboard from writing every key twice.
  if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && l->keyboard == nullptr) {
    l->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(l->keyboard, &kKeyboard, l);
  }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeat = {Capabilities, SeatName};

// xdg-shell allows no buffer before the first configure, which must be acknowledged before the
// commit that answers it. Later configures are only acknowledged, as the picture never changes.
void SurfaceConfigure(void* data, xdg_surface* s, std::uint32_t serial) {
  auto* l = static_cast<Logger*>(data);
  xdg_surface_ack_configure(s, serial);
  if (l->configured) return;
  l->configured = true;
  wl_surface_attach(l->surface, l->buffer, 0, 0);
  wl_surface_damage(l->surface, 0, 0, kWidth, kHeight);
  wl_surface_commit(l->surface);
}
const xdg_surface_listener kSurface = {SurfaceConfigure};
void ToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void ToplevelClose(void*, xdg_toplevel*) {}
// This and ToplevelCapabilities fill slots for events newer than version 1, at which the shell is
// bound.
void ToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevel = {ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                         ToplevelCapabilities};

// A row is 640 * 4 = 2560 bytes, the whole 2560 * 400 = 1024000. Returns null on failure.
wl_buffer* GreyBuffer(wl_shm* shm) {
  const int stride = kWidth * 4, size = stride * kHeight;
  const int fd = memfd_create("wl_key_logger", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
  void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) return nullptr;
  std::memset(pixels, 0x80, size);
  munmap(pixels, size);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, kWidth, kHeight, stride, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive, so the pool and descriptor can go now.
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
  Logger l;
  l.keys = argc > 1 && std::strcmp(argv[1], "--keys") == 0;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wl_key_logger: no Wayland display\n");
    return 1;
  }
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, &l);
  wl_display_roundtrip(display);
  if (l.compositor == nullptr || l.shm == nullptr || l.seat == nullptr || l.wm == nullptr) {
    std::fprintf(stderr, "wl_key_logger: the compositor lacks a global it needs\n");
    return 1;
  }
  xdg_wm_base_add_listener(l.wm, &kWm, &l);
  wl_seat_add_listener(l.seat, &kSeat, &l);
  l.buffer = GreyBuffer(l.shm);
  l.surface = wl_compositor_create_surface(l.compositor);
  xdg_surface* xs = xdg_wm_base_get_xdg_surface(l.wm, l.surface);
  xdg_surface_add_listener(xs, &kSurface, &l);
  xdg_toplevel* top = xdg_surface_get_toplevel(xs);
  xdg_toplevel_add_listener(top, &kToplevel, &l);
  xdg_toplevel_set_title(top, "wl_key_logger");
  xdg_toplevel_set_app_id(top, "wl_key_logger");
  wl_surface_commit(l.surface);
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
