// Types its arguments through the Wayland backend's key sequences, as the program's Symbol
// Pad does, and ends: characters the backend's keymap has no key for until they are typed
// (the tests give some beyond Latin-1) included. Exit status 1 when the backend cannot start
// or refuses the sequence.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/wayland/wl_connect.h"

int main(int argc, char** argv) {
  std::string why;
  auto backend = platform::wayland::TryCreateWaylandBackend("wl_type", &why);
  if (!backend) {
    std::fprintf(stderr, "wl_type: %s\n", why.c_str());
    return 1;
  }
  std::vector<platform::KeyStroke> keys;
  for (int i = 1; i < argc; ++i) {
    const std::string text = argv[i];
    // One stroke per code point.
    for (std::size_t at = 0; at < text.size();) {
      std::size_t len = 1;
      while (at + len < text.size() && (static_cast<unsigned char>(text[at + len]) & 0xC0) == 0x80)
        ++len;
      keys.push_back({platform::KeyStroke::Kind::Character, text.substr(at, len), 0});
      at += len;
    }
  }
  const bool ok = backend->SendKeySequence(keys);
  backend.reset();  // the keys go out before the connection closes
  return ok ? 0 : 1;
}
