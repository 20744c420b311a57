// What the tray icons of the Linux desktops show alike: the keyboard drawn at any size, and the
// menu's entries.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "backends/backend.h"

namespace platform::unix_shared {

struct TrayMenuEntry {
  const char* label;  // nullptr: a separator
  RemoteCommand command;
};
inline constexpr TrayMenuEntry kTrayMenu[] = {
    {"Show/Hide", RemoteCommand::Toggle},
    {"Ghost mode", RemoteCommand::Ghost},
    {nullptr, RemoteCommand::Toggle},
    {"Exit", RemoteCommand::Exit},
};

struct TrayIconRect {
  int left, top, right, bottom;
  std::uint32_t rgb;  // 0xRRGGBB; opaque, and nothing is drawn outside the rectangles
};

// The keyboard in a square of size pixels: its body, two rows of five square keys and the space
// bar, centred. Worked out in whole pixels from the key pitch, so that every size keeps the
// gaps between the keys (a scaled drawing would run them together at 22 pixels).
inline std::vector<TrayIconRect> TrayIconShape(int size) {
  constexpr std::uint32_t kBody = 0x303030, kKey = 0xE8E8E8;
  const int gap = std::max(1, (size + 12) / 24);
  const int pitch = std::max(gap + 1, size * 4 / 24);
  const int key = pitch - gap;
  // The body's edge around the keys, thinner where a tiny tray has no room for more.
  const int margin = 5 * pitch + 3 * gap <= size ? 2 * gap : gap;
  const int bar = std::max(1, key * 2 / 3);
  const int width = 5 * pitch - gap + 2 * margin;
  const int height = 2 * margin + 2 * (key + gap) + bar;
  const int left = (size - width) / 2, top = (size - height) / 2;
  std::vector<TrayIconRect> shape{{left, top, left + width, top + height, kBody}};
  const int keysLeft = left + margin, keysTop = top + margin;
  for (int row = 0; row < 2; ++row)
    for (int k = 0; k < 5; ++k) {
      const int x = keysLeft + k * pitch, y = keysTop + row * (key + gap);
      shape.push_back({x, y, x + key, y + key, kKey});
    }
  const int barTop = keysTop + 2 * (key + gap);
  shape.push_back({keysLeft + pitch, barTop, keysLeft + 4 * pitch - gap, barTop + bar, kKey});
  return shape;
}

}  // namespace platform::unix_shared
