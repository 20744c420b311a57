// The least a program can do to type through the desktop portal: one RemoteDesktop session for
// the keyboard, then the key "h" (evdev 35) pressed and released COUNT times, PERIOD ms apart,
// each press a NotifyKeyboardKeycode that waits for its reply. The yardstick the keyboards'
// portal path is measured against, in the same session, typing into the same key logger.
//
//   portalbare [--count N] [--period MS] [--lead MS]
//   portalbare --click x11|wayland [--count N]
//
// Prints "started" once the session is granted, then "sent MS" for each press, MS on
// CLOCK_MONOTONIC just before the call, and "replied MS" when its reply came.
//
// With --click the key is typed on a click instead, as an on-screen keyboard types it: a small
// window that never takes the keyboard focus (an override-redirect X window, or a layer
// surface of KWin's "dock" namespace on Wayland), 80 pixels square at 40,680 on the screen, and
// each button press on it is the key's press and release. It prints "window X Y" (where to
// click) once it shows, and ends after COUNT presses.
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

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

constexpr int kLeft = 40, kTop = 680, kSide = 80;

void Ready() {
  std::printf("window %d %d\n", kLeft + kSide / 2, kTop + kSide / 2);
  std::fflush(stdout);
}

// Calls press() for each button press on the window, count times.
template <typename Press>
void ClicksOnX11(int count, Press press) {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) Die("no X display");
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = 0x3060a0;
  a.event_mask = ButtonPressMask | ExposureMask;
  const Window w = XCreateWindow(dpy, DefaultRootWindow(dpy), kLeft, kTop, kSide, kSide, 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
  XMapRaised(dpy, w);
  for (bool shown = false; count > 0;) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == Expose && !shown) {
      shown = true;
      Ready();
    } else if (ev.type == ButtonPress) {
      press();
      --count;
    }
  }
  XCloseDisplay(dpy);
}

struct Wl {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  zwlr_layer_shell_v1* layers = nullptr;
  wl_surface* surface = nullptr;
  wl_buffer* buffer = nullptr;
  bool shown = false;
  int presses = 0;
};

void OnGlobal(void* data, wl_registry* r, std::uint32_t name, const char* iface, std::uint32_t) {
  auto* wl = static_cast<Wl*>(data);
  if (!std::strcmp(iface, wl_compositor_interface.name))
    wl->compositor = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 1));
  else if (!std::strcmp(iface, wl_shm_interface.name))
    wl->shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
  else if (!std::strcmp(iface, wl_seat_interface.name))
    wl->seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
  else if (!std::strcmp(iface, zwlr_layer_shell_v1_interface.name))
    wl->layers = static_cast<zwlr_layer_shell_v1*>(
        wl_registry_bind(r, name, &zwlr_layer_shell_v1_interface, 1));
}

void OnConfigure(void* data, zwlr_layer_surface_v1* ls, std::uint32_t serial, std::uint32_t,
                 std::uint32_t) {
  auto* wl = static_cast<Wl*>(data);
  zwlr_layer_surface_v1_ack_configure(ls, serial);
  if (wl->shown) return;
  wl->shown = true;
  wl_surface_attach(wl->surface, wl->buffer, 0, 0);
  wl_surface_commit(wl->surface);
  Ready();
}

template <typename Press>
void ClicksOnWayland(int count, Press press) {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) Die("no Wayland display");
  Wl wl;
  static const wl_registry_listener registry{OnGlobal, [](void*, wl_registry*, std::uint32_t) {}};
  wl_registry_add_listener(wl_display_get_registry(display), &registry, &wl);
  wl_display_roundtrip(display);
  if (!wl.compositor || !wl.shm || !wl.seat || !wl.layers) Die("the compositor lacks a global");
  const int stride = kSide * 4, size = stride * kSide;
  const int fd = memfd_create("portalbare", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) Die("no memory for the window");
  auto* pixels = static_cast<std::uint32_t*>(mmap(nullptr, size, PROT_WRITE, MAP_SHARED, fd, 0));
  for (int i = 0; i < kSide * kSide; ++i) pixels[i] = 0xff3060a0;
  wl_shm_pool* pool = wl_shm_create_pool(wl.shm, fd, size);
  wl.buffer = wl_shm_pool_create_buffer(pool, 0, kSide, kSide, stride, WL_SHM_FORMAT_ARGB8888);
  wl.surface = wl_compositor_create_surface(wl.compositor);
  // KWin leaves the keyboard focus where it is on a click only for this namespace.
  zwlr_layer_surface_v1* ls = zwlr_layer_shell_v1_get_layer_surface(
      wl.layers, wl.surface, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_TOP, "dock");
  zwlr_layer_surface_v1_set_size(ls, kSide, kSide);
  zwlr_layer_surface_v1_set_anchor(ls, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
  zwlr_layer_surface_v1_set_margin(ls, kTop, 0, 0, kLeft);
  static const zwlr_layer_surface_v1_listener layer{OnConfigure,
                                                   [](void*, zwlr_layer_surface_v1*) { std::exit(1); }};
  zwlr_layer_surface_v1_add_listener(ls, &layer, &wl);
  wl_surface_commit(wl.surface);
  static Press* onPress = &press;
  // A version 1 seat: its pointer has these events only.
  static wl_pointer_listener pointer{};
  pointer.enter = [](void*, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {};
  pointer.leave = [](void*, wl_pointer*, std::uint32_t, wl_surface*) {};
  pointer.motion = [](void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {};
  pointer.button = [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                      std::uint32_t state) {
    if (button != BTN_LEFT || state != WL_POINTER_BUTTON_STATE_PRESSED) return;
    (*onPress)();
    ++static_cast<Wl*>(data)->presses;
  };
  pointer.axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {};
  wl_pointer_add_listener(wl_seat_get_pointer(wl.seat), &pointer, &wl);
  while (wl.presses < count && wl_display_dispatch(display) >= 0) {
  }
  wl_display_disconnect(display);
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
  std::string click;
  for (int i = 1; i + 1 < argc; i += 2) {
    const double v = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--click")) click = argv[i + 1];
    else if (!std::strcmp(argv[i], "--count")) count = static_cast<int>(v);
    else if (!std::strcmp(argv[i], "--period")) periodMs = v;
    else if (!std::strcmp(argv[i], "--lead")) leadMs = v;
    else Die("usage: portalbare [--count N] [--period MS] [--lead MS] [--click x11|wayland]");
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

  auto key = [&](unsigned state) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int k = sd_bus_call_method(bus, kPortal, kPath, kRemote, "NotifyKeyboardKeycode", &error,
                                     nullptr, "oa{sv}iu", session, 0, kKeyH, state);
    if (k < 0) {
      std::fprintf(stderr, "portalbare: NotifyKeyboardKeycode: %s\n", error.message ? error.message : "failed");
      std::exit(2);
    }
  };
  auto tap = [&] {
    const double sent = NowMs();
    key(1);
    const double replied = NowMs();
    key(0);
    std::printf("sent %.3f\nreplied %.3f\n", sent, replied);
    std::fflush(stdout);
  };
  if (click == "x11") {
    ClicksOnX11(count, tap);
  } else if (click == "wayland") {
    ClicksOnWayland(count, tap);
  } else if (!click.empty()) {
    Die("--click takes x11 or wayland");
  } else {
    Sleep(leadMs);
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
  }
  sd_bus_call_method(bus, kPortal, session, "org.freedesktop.portal.Session", "Close", nullptr,
                     nullptr, "");
  sd_bus_flush_close_unref(bus);
  return 0;
}
