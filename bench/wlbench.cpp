// The benchmark's eyes and hands on a Wayland compositor (wlroots): a window of its own that
// takes the keyboard focus and logs every key it is sent, a virtual pointer that clicks
// a point of the output meanwhile, and the output's frames as the compositor shows them,
// all timed on one clock. xbench's "press" for Wayland.
//
//   wlbench press X Y [--count N] [--hold MS] [--period MS] [--settle MS] [--lead MS]
//                     [--watch RRGGBB X Y W H] [--pointer-on DISPLAY]
//   wlbench watch RRGGBB X Y W H [--timeout MS]
//   wlbench pointer
//   wlbench log
//
// press prints as xbench's: "click I release MS keys MS:SYM...", "ups I MS:SYM...", each
// time from the button press as sent; "focus 1" once the window had the keyboard; with
// --watch, "seen MS" from the last release to the first output frame with that colour in
// the region. watch prints "ready" once it sees the output, then "seen MS", the
// presentation time (CLOCK_MONOTONIC, ms) of the first frame with the colour in the region.
// The colour "any" waits for any change there instead. --pointer-on clicks through a
// pointer of another compositor's, the one this compositor runs in a window of. log is the
// window alone, for keys sent from elsewhere: "focus" / "unfocus" as it gains and loses the
// keyboard, and "down MS SYM" / "up MS SYM" for each key as it arrives, MS on CLOCK_MONOTONIC.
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

#include "wlr-screencopy-unstable-v1-client-protocol.h"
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

struct State {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  xdg_wm_base* wm = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
  zwlr_screencopy_manager_v1* screencopy = nullptr;
  wl_output* output = nullptr;
  wl_surface* surface = nullptr;
  bool configured = false;
  int width = 640, height = 480;
  bool focused = false;
  xkb_context* xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap = nullptr;
  xkb_state* keys = nullptr;
  std::vector<Key> log;
  bool echo = false;  // each key printed as it comes, and the focus
} s;

wl_seat* pointerSeat = nullptr;  // the other compositor's, with --pointer-on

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
  else if (is(zwlr_screencopy_manager_v1_interface))
    s.screencopy = static_cast<zwlr_screencopy_manager_v1*>(
        wl_registry_bind(r, name, &zwlr_screencopy_manager_v1_interface, 2));
  else if (is(wl_output_interface) && s.output == nullptr)
    s.output = static_cast<wl_output*>(wl_registry_bind(r, name, &wl_output_interface, 1));
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {OnGlobal, OnGlobalRemove};

// A client that leaves pings unanswered may be treated as hung by the compositor.
void OnPing(void*, xdg_wm_base* wm, std::uint32_t serial) { xdg_wm_base_pong(wm, serial); }
const xdg_wm_base_listener kWm = {OnPing};

wl_buffer* ShmBuffer(int width, int height, int stride, std::uint32_t format, void** pixels) {
  const int size = stride * height;
  const int fd = memfd_create("wlbench", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) Die("no shared memory");
  void* data = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) Die("no shared memory");
  wl_shm_pool* pool = wl_shm_create_pool(s.shm, fd, size);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
  wl_shm_pool_destroy(pool);
  close(fd);
  *pixels = data;
  return buffer;
}

// The output's frames, one capture after another, each waiting for the compositor to show
// something new; the first that has the colour in the region ends the watch.
struct Watch {
  std::uint32_t colour = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool active = false;
  double since = 0;  // frames shown before this do not count
  int frames = 0;
  double seen = -1;  // presentation time, ms
  zwlr_screencopy_frame_v1* frame = nullptr;
  wl_buffer* buffer = nullptr;
  void* pixels = nullptr;
  std::uint32_t format = 0;
  int bufWidth = 0, bufHeight = 0, stride = 0;
  bool yInvert = false;
  bool anyChange = false;
  std::vector<std::uint32_t> baseline;
} watch;

void Capture();

bool HasColour() {
  const auto* all = static_cast<const std::uint32_t*>(watch.pixels);
  const std::size_t n = static_cast<std::size_t>(watch.stride / 4) * watch.bufHeight;
  if (watch.anyChange) {
    if (watch.baseline.empty()) watch.baseline.assign(all, all + n);
    return !std::equal(all, all + n, watch.baseline.begin());
  }
  for (int row = 0; row < watch.bufHeight; ++row) {
    const int y = watch.yInvert ? watch.bufHeight - 1 - row : row;
    const auto* line = reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(watch.pixels) +
                                                              static_cast<std::ptrdiff_t>(y) * watch.stride);
    for (int x = 0; x < watch.bufWidth; ++x)
      if ((line[x] & 0xFFFFFF) == watch.colour) return true;
  }
  return false;
}

void OnFrameBuffer(void*, zwlr_screencopy_frame_v1* f, std::uint32_t format, std::uint32_t width,
                   std::uint32_t height, std::uint32_t stride) {
  if (format != WL_SHM_FORMAT_XRGB8888 && format != WL_SHM_FORMAT_ARGB8888) Die("watch: no 32-bit frame");
  if (watch.buffer == nullptr) {
    watch.format = format;
    watch.bufWidth = static_cast<int>(width);
    watch.bufHeight = static_cast<int>(height);
    watch.stride = static_cast<int>(stride);
    watch.buffer = ShmBuffer(watch.bufWidth, watch.bufHeight, watch.stride, format, &watch.pixels);
  }
  // The first capture takes the output as it is; each later one waits for a change.
  if (watch.frames == 0)
    zwlr_screencopy_frame_v1_copy(f, watch.buffer);
  else
    zwlr_screencopy_frame_v1_copy_with_damage(f, watch.buffer);
}
void OnFrameFlags(void*, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
  watch.yInvert = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}
void OnFrameReady(void*, zwlr_screencopy_frame_v1* f, std::uint32_t secHi, std::uint32_t secLo,
                  std::uint32_t nsec) {
  const double at = ((static_cast<double>(secHi) * 4294967296.0) + secLo) * 1e3 + nsec / 1e6;
  zwlr_screencopy_frame_v1_destroy(f);
  watch.frame = nullptr;
  ++watch.frames;
  if (std::getenv("WLBENCH_FRAMES") != nullptr) std::fprintf(stderr, "frame %.3f\n", at);
  if (watch.frames == 1 && watch.anyChange) HasColour();  // the baseline
  if (watch.frames > 1 && watch.active && at >= watch.since && watch.seen < 0 && HasColour())
    watch.seen = at;
  if (watch.seen < 0) Capture();
}
void OnFrameFailed(void*, zwlr_screencopy_frame_v1*) { Die("watch: the capture failed"); }
void OnFrameDamage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t,
                   std::uint32_t) {}
void OnFrameDmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {}
void OnFrameBufferDone(void*, zwlr_screencopy_frame_v1*) {}
const zwlr_screencopy_frame_v1_listener kFrame = {OnFrameBuffer, OnFrameFlags,  OnFrameReady,
                                                  OnFrameFailed, OnFrameDamage, OnFrameDmabuf,
                                                  OnFrameBufferDone};

void Capture() {
  watch.frame = zwlr_screencopy_manager_v1_capture_output_region(
      s.screencopy, 0, s.output, watch.x, watch.y, watch.width, watch.height);
  zwlr_screencopy_frame_v1_add_listener(watch.frame, &kFrame, nullptr);
}

void StartWatch(wl_display* d, char** arg) {
  if (s.screencopy == nullptr || s.output == nullptr) Die("the compositor offers no screencopy");
  watch.anyChange = std::strcmp(arg[0], "any") == 0;
  watch.colour = static_cast<std::uint32_t>(std::strtoul(arg[0], nullptr, 16));
  watch.x = std::atoi(arg[1]);
  watch.y = std::atoi(arg[2]);
  watch.width = std::atoi(arg[3]);
  watch.height = std::atoi(arg[4]);
  Capture();
  while (watch.frames == 0)
    if (wl_display_dispatch(d) < 0) Die("the connection was lost");
}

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
  s.keys = s.keymap != nullptr ? xkb_state_new(s.keymap) : nullptr;
}
void Echo(const char* line) {
  if (!s.echo) return;
  std::printf("%s\n", line);
  std::fflush(stdout);
}
void OnEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
  s.focused = true;
  Echo("focus");
}
void OnLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {
  s.focused = false;
  Echo("unfocus");
}
void OnKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
  const double at = NowMs();
  char name[64] = "?";
  if (s.keys != nullptr) {
    // The plain level's symbol, as xbench names keys.
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(s.keymap, key + 8, 0, 0, &syms) > 0)
      xkb_keysym_get_name(syms[0], name, sizeof name);
  }
  s.log.push_back({at, name, state == WL_KEYBOARD_KEY_STATE_PRESSED});
  char line[96];
  std::snprintf(line, sizeof line, "%s %.3f %s", state == WL_KEYBOARD_KEY_STATE_PRESSED ? "down" : "up", at, name);
  Echo(line);
}
void OnModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t dep, std::uint32_t lat,
                 std::uint32_t lock, std::uint32_t group) {
  if (s.keys != nullptr) xkb_state_update_mask(s.keys, dep, lat, lock, 0, 0, group);
}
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

int WatchOnly(int argc, char** argv) {
  if (argc < 7) Die("usage: wlbench watch RRGGBB X Y W H [--timeout MS]");
  double timeoutMs = 10000;
  if (argc >= 9 && !std::strcmp(argv[7], "--timeout")) timeoutMs = std::atof(argv[8]);
  wl_display* d = wl_display_connect(nullptr);
  if (d == nullptr) Die("cannot connect to the Wayland display");
  wl_registry_add_listener(wl_display_get_registry(d), &kRegistry, nullptr);
  wl_display_roundtrip(d);
  StartWatch(d, argv + 2);
  // The first capture made the compositor draw a frame; the next one would wait for the
  // refresh that frame began, so the watch starts once the output is idle again.
  Pump(d, NowMs() + 50);
  watch.active = true;
  watch.since = NowMs();
  std::printf("ready\n");
  std::fflush(stdout);
  const double until = NowMs() + timeoutMs;
  while (watch.seen < 0 && NowMs() < until) Pump(d, std::min(until, NowMs() + 50));
  if (watch.seen < 0) {
    std::printf("unseen %d\n", watch.frames);
    return 1;
  }
  std::printf("seen %.3f frames %d\n", watch.seen, watch.frames);
  wl_display_disconnect(d);
  return 0;
}

// The window that takes the keyboard focus and logs its keys.
void OpenWindow() {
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
  wl_surface_commit(s.surface);
}

// The window alone, its keys printed as they come, for keys sent from elsewhere (the portal).
int LogOnly() {
  wl_display* d = wl_display_connect(nullptr);
  if (d == nullptr) Die("cannot connect to the Wayland display");
  wl_registry_add_listener(wl_display_get_registry(d), &kRegistry, nullptr);
  wl_display_roundtrip(d);
  if (!s.compositor || !s.shm || !s.seat || !s.wm) Die("the compositor lacks a global this needs (xdg-shell)");
  s.echo = true;
  OpenWindow();
  while (wl_display_dispatch(d) >= 0) {
  }
  return 0;
}

// A pointer device that stays until it is ended: a headless compositor has none, and one
// that runs in a window of it takes its seat's devices from it.
int PointerOnly() {
  wl_display* d = wl_display_connect(nullptr);
  if (d == nullptr) Die("cannot connect to the Wayland display");
  wl_registry_add_listener(wl_display_get_registry(d), &kRegistry, nullptr);
  wl_display_roundtrip(d);
  if (s.pointers == nullptr || s.seat == nullptr) Die("the compositor offers no virtual pointer");
  zwlr_virtual_pointer_manager_v1_create_virtual_pointer(s.pointers, s.seat);
  wl_display_roundtrip(d);
  std::printf("ready\n");
  std::fflush(stdout);
  while (wl_display_dispatch(d) >= 0) {
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "watch") == 0) return WatchOnly(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "pointer") == 0) return PointerOnly();
  if (argc >= 2 && std::strcmp(argv[1], "log") == 0) return LogOnly();
  if (argc < 4 || std::strcmp(argv[1], "press") != 0) {
    std::fprintf(stderr, "usage: wlbench press X Y [--count N] [--hold MS] [--period MS] "
                         "[--settle MS] [--lead MS] [--watch RRGGBB X Y W H]\n"
                         "       wlbench watch RRGGBB X Y W H [--timeout MS]\n");
    return 2;
  }
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  int count = 1;
  double holdMs = 60, periodMs = 600, settleMs = 400, leadMs = 500;
  char** watchArgs = nullptr;
  const char* pointerOn = nullptr;
  for (int i = 4; i + 1 < argc; i += 2) {
    const double v = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--watch") && i + 5 < argc) {
      watchArgs = argv + i + 1;
      i += 4;  // and 2 more below: five values
    } else if (!std::strcmp(argv[i], "--pointer-on")) {
      pointerOn = argv[i + 1];
    } else if (!std::strcmp(argv[i], "--count")) count = static_cast<int>(v);
    else if (!std::strcmp(argv[i], "--hold")) holdMs = v;
    else if (!std::strcmp(argv[i], "--period")) periodMs = v;
    else if (!std::strcmp(argv[i], "--settle")) settleMs = v;
    else if (!std::strcmp(argv[i], "--lead")) leadMs = v;
    else Die("press: unknown option");
  }
  wl_display* d = wl_display_connect(nullptr);
  if (d == nullptr) Die("cannot connect to the Wayland display");
  wl_registry_add_listener(wl_display_get_registry(d), &kRegistry, nullptr);
  wl_display_roundtrip(d);
  wl_display* pd = d;
  if (pointerOn != nullptr) {
    pd = wl_display_connect(pointerOn);
    if (pd == nullptr) Die("cannot connect to the pointer's display");
    static State outer;
    std::swap(s, outer);
    wl_registry_add_listener(wl_display_get_registry(pd), &kRegistry, nullptr);
    wl_display_roundtrip(pd);
    std::swap(s, outer);
    s.pointers = outer.pointers;
    pointerSeat = outer.seat;
  }
  if (!s.compositor || !s.shm || !s.seat || !s.wm || !s.pointers)
    Die("the compositor lacks a global this needs (xdg-shell, virtual pointer)");
  OpenWindow();
  if (watchArgs != nullptr) StartWatch(d, watchArgs);
  const double focusBy = NowMs() + 5000;
  while (!s.focused && NowMs() < focusBy) Pump(d, NowMs() + 20);
  zwlr_virtual_pointer_v1* p = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(
      s.pointers, pointerSeat != nullptr ? pointerSeat : s.seat);
  std::uint32_t t = 0;
  // Stamped before it is sent: a stamp after the send, on a busy machine, can come after
  // the key it brought.
  auto frame = [&] {
    zwlr_virtual_pointer_v1_frame(p);
    const double at = NowMs();
    wl_display_flush(pd);
    return at;
  };
  zwlr_virtual_pointer_v1_motion_absolute(p, t += 10, static_cast<std::uint32_t>(x),
                                          static_cast<std::uint32_t>(y), kOutputWidth,
                                          kOutputHeight);
  frame();
  // A keyboard may take its position from motion alone, not from entering.
  Pump(d, NowMs() + 20);
  zwlr_virtual_pointer_v1_motion_absolute(p, t += 10, static_cast<std::uint32_t>(x) + 1,
                                          static_cast<std::uint32_t>(y), kOutputWidth,
                                          kOutputHeight);
  frame();
  Pump(d, NowMs() + leadMs);  // time for the keyboard to notice the pointer, or wake up
  std::vector<double> presses, releases;
  const double start = NowMs();
  for (int c = 0; c < count; ++c) {
    const double at = start + c * periodMs;
    Pump(d, at);
    zwlr_virtual_pointer_v1_button(p, t += 10, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    presses.push_back(frame());
    Pump(d, at + holdMs);
    // Only what the last release brings counts: whatever the frames showed before is past.
    if (c + 1 == count) {
      watch.seen = -1;
      watch.active = watchArgs != nullptr;
      watch.since = NowMs();
    }
    zwlr_virtual_pointer_v1_button(p, t += 10, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    releases.push_back(frame());
  }
  Pump(d, NowMs() + settleMs);

  std::printf("clicks %zu %zu\n", presses.size(), releases.size());
  for (std::size_t c = 0; c < presses.size(); ++c) {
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
  if (watchArgs != nullptr && watch.seen >= 0)
    std::printf("seen %.3f\n", watch.seen - releases.back());
  zwlr_virtual_pointer_v1_destroy(p);
  wl_display_roundtrip(pd);
  if (pd != d) wl_display_disconnect(pd);
  wl_display_roundtrip(d);
  wl_display_disconnect(d);
  return 0;
}
