// The test's mouse and keys on KWin, through its fake-input protocol (granted to a test KWin started
// with its permission checks off). Reads commands on stdin, one a line, and answers each:
//   click X Y   -> "clicked"      press X Y -> "pressed"      release -> "released"
//   drag X Y DY STEPS  pressed at X Y, moved DY pixels down in STEPS steps, released -> "dragged"
//   key CODE    an evdev key pressed and released -> "key done"
//   timed-click X Y  a click held 60 ms, the pointer there first -> "clicked MS", MS the
//               press's sending time on CLOCK_MONOTONIC (the benchmark's)
#include <linux/input-event-codes.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fake-input-client-protocol.h"

namespace {

org_kde_kwin_fake_input* fake = nullptr;

void Global(void*, wl_registry* r, std::uint32_t name, const char* iface, std::uint32_t v) {
  if (std::strcmp(iface, org_kde_kwin_fake_input_interface.name) == 0)
    fake = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(r, name, &org_kde_kwin_fake_input_interface, v < 4 ? v : 4));
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

void MoveTo(int x, int y) {
  org_kde_kwin_fake_input_pointer_motion_absolute(fake, wl_fixed_from_int(x), wl_fixed_from_int(y));
}
void Button(bool down) {
  org_kde_kwin_fake_input_button(
      fake, BTN_LEFT, down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "kwin_pointer: no Wayland display\n");
    return 1;
  }
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (fake == nullptr) {
    std::fprintf(stderr, "kwin_pointer: the compositor offers no fake input\n");
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(fake, "kwin_pointer", "end-to-end tests");
  char line[128];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    int x = 0, y = 0;
    const char* answer = nullptr;
    char timed[64];
    if (std::sscanf(line, "timed-click %d %d", &x, &y) == 2) {
      MoveTo(x, y);
      wl_display_roundtrip(display);
      timespec ts{};
      clock_gettime(CLOCK_MONOTONIC, &ts);
      Button(true);
      wl_display_flush(display);
      usleep(60000);
      Button(false);
      std::snprintf(timed, sizeof timed, "clicked %.3f", ts.tv_sec * 1e3 + ts.tv_nsec / 1e6);
      answer = timed;
    } else if (std::sscanf(line, "click %d %d", &x, &y) == 2) {
      MoveTo(x, y);
      Button(true);
      Button(false);
      answer = "clicked";
    } else if (std::sscanf(line, "press %d %d", &x, &y) == 2) {
      MoveTo(x, y);
      Button(true);
      answer = "pressed";
    } else if (int dy = 0, steps = 0;
               std::sscanf(line, "drag %d %d %d %d", &x, &y, &dy, &steps) == 4 && steps > 0) {
      MoveTo(x, y);
      Button(true);
      for (int i = 1; i <= steps; ++i) {
        wl_display_roundtrip(display);
        usleep(10000);  // a hand's pace: each move is taken in before the next
        MoveTo(x, y + dy * i / steps);
      }
      wl_display_roundtrip(display);
      Button(false);
      answer = "dragged";
    } else if (std::sscanf(line, "key %d", &x) == 1) {
      org_kde_kwin_fake_input_keyboard_key(fake, static_cast<std::uint32_t>(x),
                                           WL_KEYBOARD_KEY_STATE_PRESSED);
      org_kde_kwin_fake_input_keyboard_key(fake, static_cast<std::uint32_t>(x),
                                           WL_KEYBOARD_KEY_STATE_RELEASED);
      answer = "key done";
    } else if (std::strncmp(line, "release", 7) == 0) {
      Button(false);
      answer = "released";
    } else {
      answer = "unknown";
    }
    // Answered once KWin has read the requests.
    wl_display_roundtrip(display);
    std::printf("%s\n", answer);
    std::fflush(stdout);
  }
  return 0;
}
