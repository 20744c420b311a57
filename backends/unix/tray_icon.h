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

// The keyboard in a square of size pixels: its body, two rows of five keys and the space bar,
// laid out on a grid of 24 and scaled, so that a tray of any size gets it sharp.
inline std::vector<TrayIconRect> TrayIconShape(int size) {
  const auto at = [size](int grid) { return (grid * size + 12) / 24; };
  std::vector<TrayIconRect> shape;
  const auto add = [&](int l, int t, int r, int b, std::uint32_t rgb) {
    // A part never vanishes at small sizes: at least one pixel each way.
    const int left = at(l), top = at(t);
    shape.push_back({left, top, std::max(at(r), left + 1), std::max(at(b), top + 1), rgb});
  };
  add(1, 5, 23, 19, 0x303030);
  for (int row = 0; row < 2; ++row)
    for (int key = 0; key < 5; ++key) add(3 + 4 * key, 7 + 4 * row, 6 + 4 * key, 10 + 4 * row, 0xE8E8E8);
  add(6, 15, 18, 17, 0xE8E8E8);
  return shape;
}

}  // namespace platform::unix_shared
