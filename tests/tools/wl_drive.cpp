// Drives the Wayland backend on its own, for what the program's pads cannot show on demand:
//   wl_drive type TEXT...    types the text through the virtual keyboard's sequences, as the
//                            Symbol Pad does, characters beyond Latin-1 included
//   wl_drive message TEXT    shows the backend's message box and ends when it is closed
// Exit status 1 when the backend cannot start or refuses the sequence.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "backends/wayland/wl_connect.h"

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[1], "type") != 0 && std::strcmp(argv[1], "message") != 0)) {
    std::fprintf(stderr, "usage: wl_drive type TEXT... | wl_drive message TEXT\n");
    return 2;
  }
  std::string why;
  platform::wayland::WaylandWindows opened =
      platform::wayland::TryCreateWaylandBackend("wl_drive", &why);
  std::unique_ptr<platform::Backend>& backend = opened.windows;
  if (!backend) {
    std::fprintf(stderr, "wl_drive: %s\n", why.c_str());
    return 1;
  }
  if (std::strcmp(argv[1], "message") == 0) {
    backend->MessageBox(argv[2], "wl_drive");
    std::printf("closed\n");
    return 0;
  }
  std::vector<platform::KeyStroke> keys;
  for (int i = 2; i < argc; ++i) {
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
  auto sender = platform::wayland::CreateVirtualKeyboardKeys(*opened.share, "wl_drive");
  if (!sender) {
    std::fprintf(stderr, "wl_drive: the compositor offers no virtual keyboard\n");
    return 1;
  }
  const bool ok = sender->SendKeySequence(keys);
  sender.reset();
  backend.reset();  // the keys go out before the connection closes
  return ok ? 0 : 1;
}
