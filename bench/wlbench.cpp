// The benchmark's eyes and hands on a Wayland compositor (wlroots): a window of its own that
// takes the keyboard focus and logs every key it is sent, and a virtual pointer that clicks
// a point of the output meanwhile, both timed on one clock. xbench's "press" for Wayland.
//
//   wlbench press X Y [--count N] [--hold MS] [--period MS] [--settle MS] [--lead MS]
//
// Output as xbench's: "click I release MS keys MS:SYM...", "ups I MS:SYM...", each time
// from the button press as sent; and "focus 1" once the window had the keyboard.
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// Milliseconds on the monotonic clock, which setting the wall clock does not move: 12 s and
// 345600000 ns give 12345.6. Presses and keys are both stamped here, so one can be subtracted from
// the other.
double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "wlbench: %s\n", what);
  std::exit(2);
}

// The extents sent along with X and Y. The compositor scales the point by them, so X 640 lands
// halfway across the output even if its real width is not 1280.
constexpr std::uint32_t kOutputWidth = 1280, kOutputHeight = 800;

// One key event as it arrived; `at` is this process's clock on receipt, not the time stamp the
// compositor put in the event.
struct Key {
  double at;
  std::string sym;
  bool down;
};

// Shared by all the listeners, which are registered with a null user pointer and so reach their
// data through this one object.
struct State {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  xdg_wm_base* wm = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
  wl_surface* surface = nullptr;
  // Set by the first surface configure. From then on the size is frozen and nothing is drawn
  // again.
  bool configured = false;
  int width = 640, height = 480;
  bool focused = false;
  xkb_context* xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap = nullptr;
  xkb_state* keys = nullptr;
  std::vector<Key> log;
} s;

// Runs inside main's first roundtrip. A global that is not advertised leaves its pointer null,
// which main checks. Seat version 4 matches the six entries of kKeyboard, the last of which exists
// since that version; a higher version would bring events the table must then cover.
void OnGlobal(void*, wl_registry* r, std::uint32_t name, const char* iface, std::uint32_t) {
  auto is = [&](const wl_interface& i) { return std::strcmp(iface, i.name) == 0; };
  if (is(wl_compositor_interface))
    s.compositor = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
  else if (is(wl_shm_interface))
    s.shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
  else if (is(wl_seat_interface) && s.seat == nullptr)
    s.seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 4));
  else if (is(xdg_wm_base_interface))
    s.wm = static_cast<xdg_wm_base*>(wl_registry_bind(r, name, &xdg_wm_base_interface, 1));
  else if (is(zwlr_virtual_pointer_manager_v1_interface))
    s.pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
// Does nothing, but the entry must exist: libwayland aborts when an event arrives for a null
// listener slot.
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {OnGlobal, OnGlobalRemove};

// A client that leaves pings unanswered may be treated as hung by the compositor.
void OnPing(void*, xdg_wm_base* wm, std::uint32_t serial) { xdg_wm_base_pong(wm, serial); }
const xdg_wm_base_listener kWm = {OnPing};

// A plain light buffer: what the window shows does not matter, only that it is shown.
void Draw() {
  // Four bytes per pixel: 640 by 480 gives a stride of 2560 and a size of 1228800 bytes.
  const int stride = s.width * 4, size = stride * s.height;
  char name[] = "/wlbench-XXXXXX";
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) Die("no shared memory");
  void* data = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) Die("no shared memory");
  // The same byte in every channel gives a light grey; the fourth byte of XRGB is ignored.
  std::memset(data, 0xe0, static_cast<std::size_t>(size));
  munmap(data, static_cast<std::size_t>(size));
  wl_shm_pool* pool = wl_shm_create_pool(s.shm, fd, size);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, s.width, s.height, stride,
                                                WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when it
  // queued the request, so both can be let go before anything is flushed.
  wl_shm_pool_destroy(pool);
  close(fd);
  // Attach and damage are pending state; the commit applies them together and puts the window on
  // screen.
  wl_surface_attach(s.surface, buffer, 0, 0);
  wl_surface_damage(s.surface, 0, 0, s.width, s.height);
  wl_surface_commit(s.surface);
}

// xdg-shell forbids a buffer before the first configure is acknowledged, hence the ack ahead of
// Draw. Later configures are acknowledged without a new buffer.
void OnSurfaceConfigure(void*, xdg_surface* xs, std::uint32_t serial) {
  xdg_surface_ack_configure(xs, serial);
  if (!s.configured) Draw();
  s.configured = true;
}
const xdg_surface_listener kSurface = {OnSurfaceConfigure};

void OnToplevelConfigure(void*, xdg_toplevel*, std::int32_t w, std::int32_t h, wl_array*) {
  // Comes before the surface configure that triggers Draw, so the size is in place by then. Zero
  // means the client may choose, which keeps 640 by 480.
  if (w > 0 && h > 0 && !s.configured) {
    s.width = w;
    s.height = h;
  }
}
void OnToplevelClose(void*, xdg_toplevel*) {}
// Filled in main: newer protocol files add events a version-1 binding never receives.
xdg_toplevel_listener kToplevel{};

// The descriptor belongs to this client and is closed on each path; the mapping outlives it. A new
// keymap may come at any time, so the previous one and its state are released first.
void OnKeymap(void*, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    close(fd);
    return;
  }
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return;
  if (s.keys != nullptr) xkb_state_unref(s.keys);
  if (s.keymap != nullptr) xkb_keymap_unref(s.keymap);
  s.keymap = xkb_keymap_new_from_string(s.xkb, static_cast<const char*>(map),
                                        XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(map, size);
  // If the keymap does not compile, both pointers are null and OnKey logs "?" instead of a name.
  s.keys = s.keymap != nullptr ? xkb_state_new(s.keymap) : nullptr;
}
void OnEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) { s.focused = true; }
void OnLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) { s.focused = false; }
void OnKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
  // Taken before the name lookup, so that work does not count towards the key's latency.
  const double at = NowMs();
  char name[64] = "?";
  if (s.keys != nullptr) {
    // The plain level's symbol, as xbench names keys.
    const xkb_keysym_t* syms = nullptr;
    // Wayland sends evdev codes and XKB keycodes lie 8 higher: 35, the H key, is looked up as 43.
    // Layout 0 and level 0 are fixed, so H typed with Shift is also logged as "h".
    if (xkb_keymap_key_get_syms_by_level(s.keymap, key + 8, 0, 0, &syms) > 0)
      xkb_keysym_get_name(syms[0], name, sizeof name);
  }
  s.log.push_back({at, name, state == WL_KEYBOARD_KEY_STATE_PRESSED});
}
void OnModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t dep, std::uint32_t lat,
                 std::uint32_t lock, std::uint32_t group) {
  if (s.keys != nullptr) xkb_state_update_mask(s.keys, dep, lat, lock, 0, 0, group);
}
// Repeating a held key is the client's job on Wayland. None is done here, so one long press logs
// one key down.
void OnRepeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboard = {OnKeymap, OnEnter, OnLeave, OnKey, OnModifiers, OnRepeat};

// Reads events until the deadline.
void Pump(wl_display* d, double until) {
  for (;;) {
    // Dispatching comes before the deadline test, so queued events are handled even when the
    // deadline has already passed.
    wl_display_dispatch_pending(d);
    wl_display_flush(d);
    const double left = until - NowMs();
    if (left <= 0) return;
    // Fails while events are still queued; the next round dispatches them first. Once it succeeds,
    // it must be paired with a read or a cancel, as both branches below do.
    if (wl_display_prepare_read(d) != 0) continue;
    pollfd fd{wl_display_get_fd(d), POLLIN, 0};
    // Rounded up so the last fraction does not spin with a zero timeout: 19.4 ms left waits up to
    // 20.
    if (poll(&fd, 1, static_cast<int>(left) + 1) > 0)
      wl_display_read_events(d);
    else
      wl_display_cancel_read(d);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[1], "press") != 0) {
    std::fprintf(stderr, "usage: wlbench press X Y [--count N] [--hold MS] [--period MS] "
                         "[--settle MS] [--lead MS]\n");
    return 2;
  }
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  int count = 1;
  double holdMs = 60, periodMs = 600, settleMs = 400, leadMs = 500;
  for (int i = 4; i + 1 < argc; i += 2) {
    const double v = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--count")) count = static_cast<int>(v);
    else if (!std::strcmp(argv[i], "--hold")) holdMs = v;
    else if (!std::strcmp(argv[i], "--period")) periodMs = v;
    else if (!std::strcmp(argv[i], "--settle")) settleMs = v;
    else if (!std::strcmp(argv[i], "--lead")) leadMs = v;
    else Die("press: unknown option");
  }
  wl_display* d = wl_display_connect(nullptr);
  if (d == nullptr) Die("cannot connect to the Wayland display");
  wl_registry_add_listener(wl_display_get_registry(d), &kRegistry, nullptr);
  // The registry's announcements have all been handled when this returns, so the null checks below
  // are meaningful.
  wl_display_roundtrip(d);
  if (!s.compositor || !s.shm || !s.seat || !s.wm || !s.pointers)
    Die("the compositor lacks a global this needs (xdg-shell, virtual pointer)");
  xdg_wm_base_add_listener(s.wm, &kWm, nullptr);
  wl_keyboard_add_listener(wl_seat_get_keyboard(s.seat), &kKeyboard, nullptr);
  s.surface = wl_compositor_create_surface(s.compositor);
  xdg_surface* xs = xdg_wm_base_get_xdg_surface(s.wm, s.surface);
  xdg_surface_add_listener(xs, &kSurface, nullptr);
  xdg_toplevel* top = xdg_surface_get_toplevel(xs);
  kToplevel.configure = OnToplevelConfigure;
  kToplevel.close = OnToplevelClose;
  xdg_toplevel_add_listener(top, &kToplevel, nullptr);
  xdg_toplevel_set_app_id(top, "wlbench");
  // A commit without a buffer asks for the first configure; the window appears once
  // OnSurfaceConfigure has drawn.
  wl_surface_commit(s.surface);
  // Waits up to 5 s in slices of 20 ms. Without focus the run still goes on, and the last line
  // reports the state.
  const double focusBy = NowMs() + 5000;
  while (!s.focused && NowMs() < focusBy) Pump(d, NowMs() + 20);
  zwlr_virtual_pointer_v1* p =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(s.pointers, s.seat);
  // Made-up event times that merely rise by 10 per event. Measurements use what frame() returns,
  // taken right after the flush.
  std::uint32_t t = 0;
  auto frame = [&] {
    zwlr_virtual_pointer_v1_frame(p);
    wl_display_flush(d);
    return NowMs();
  };
  zwlr_virtual_pointer_v1_motion_absolute(p, t += 10, static_cast<std::uint32_t>(x),
                                          static_cast<std::uint32_t>(y), kOutputWidth,
                                          kOutputHeight);
  frame();
  Pump(d, NowMs() + leadMs);  // time for the keyboard to notice the pointer, or wake up
  std::vector<double> presses, releases;
  const double start = NowMs();
  for (int c = 0; c < count; ++c) {
    // Counted from the common start, so delays do not add up: with a period of 600, the third
    // click is due at start + 1200.
    const double at = start + c * periodMs;
    Pump(d, at);
    zwlr_virtual_pointer_v1_button(p, t += 10, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    presses.push_back(frame());
    Pump(d, at + holdMs);
    zwlr_virtual_pointer_v1_button(p, t += 10, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    releases.push_back(frame());
  }
  Pump(d, NowMs() + settleMs);

  std::printf("clicks %zu %zu\n", presses.size(), releases.size());
  for (std::size_t c = 0; c < presses.size(); ++c) {
    // A key belongs to the latest press at or before it. With presses at 1000 and 1600, a key at
    // 1599 is printed under click 0 as 599.000 and one at 1600 under click 1; the last click takes
    // everything after it.
    const double from = presses[c], to = c + 1 < presses.size() ? presses[c + 1] : 1e300;
    std::printf("click %zu release %.3f keys", c, releases[c] - from);
    for (const Key& k : s.log)
      if (k.down && k.at >= from && k.at < to) std::printf(" %.3f:%s", k.at - from, k.sym.c_str());
    std::printf("\nups %zu", c);
    for (const Key& k : s.log)
      if (!k.down && k.at >= from && k.at < to) std::printf(" %.3f:%s", k.at - from, k.sym.c_str());
    std::printf("\n");
  }
  std::printf("focus %d\n", s.focused ? 1 : 0);
  zwlr_virtual_pointer_v1_destroy(p);
  // Lets the compositor process the pointer's removal before the connection closes.
  wl_display_roundtrip(d);
  wl_display_disconnect(d);
  return 0;
}
