// What the touch tests compare: the injected key events without their times, and the
// legend colour a button carries and was last drawn with.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/keypad/FrmkeyPad.h"
#include "pads/frmSymPad/frmSymPad.h"
#include "pads/switching.h"
#include "backends/sim/sim_backend.h"
#include "runtime/winapi.h"
#include "tests/support/key_names.h"
#include "tests/support/sim_fixture.h"

namespace tastra::testing {

using platform::VK_CAPITAL;
using platform::VK_CONTROL;
using platform::VK_LWIN;
using platform::VK_MENU;
using platform::VK_SHIFT;
using platform::VK_SNAPSHOT;

struct Key {
  int vk, scan, flags, extra;
  bool operator==(const Key&) const = default;
};
// "Alt up", "Q down"; the scan code and extra information only where they are not the 1
// the program sends.
inline std::ostream& operator<<(std::ostream& o, const Key& k) {
  o << KeyName(k.vk) << ((k.flags & platform::KEYEVENTF_KEYUP) != 0 ? " up" : " down");
  if (k.scan != 1) o << " scan " << k.scan;
  if ((k.flags & ~static_cast<int>(platform::KEYEVENTF_KEYUP)) != 0) o << " flags " << k.flags;
  if (k.extra != 1) o << " extra " << k.extra;
  return o;
}
using Keys = std::vector<Key>;

inline Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Keys Down(int vk) { return {{vk, 1, 0, 1}}; }
inline Keys Up(int vk) { return {{vk, 1, 2, 1}}; }
inline Keys Press(int vk) { return Down(vk) + Up(vk); }

// The end of a dispatch with no latch set.
inline const Keys kAllFree = Up(VK_MENU) + Up(VK_CONTROL) + Up(VK_SHIFT);

inline Keys KeysSince(const platform::sim::SimBackend& sim, std::size_t from = 0) {
  Keys out;
  for (std::size_t i = from; i < sim.keyEvents.size(); ++i) {
    const auto& e = sim.keyEvents[i];
    const int flags = e.down ? 0 : static_cast<int>(platform::KEYEVENTF_KEYUP);
    out.push_back({e.key, e.scan, flags, static_cast<int>(e.tag)});
  }
  return out;
}

inline platform::COLORREF LegendColour(platform::CommandButton& b) {
  return static_cast<platform::COLORREF>(platform::GetPropA(b.hWnd(), "VorlColor"));
}

// The text drawn last inside the button's rectangle: the legend as it shows now.
inline const platform::sim::TextRecord* ShownLegend(SimProgram& p, platform::CommandButton& b) {
  const platform::sim::TextRecord* shown = nullptr;
  for (const auto& t : p.Window(b.Parent()).texts) {
    const bool inside = t.x >= b.Left() && t.x < b.Left() + b.Width() && t.y >= b.Top() &&
                        t.y < b.Top() + b.Height();
    if (inside && (shown == nullptr || t.seq > shown->seq)) shown = &t;
  }
  return shown;
}

// The strip expanded with the Key Pad beside it (symMode 0) or the Symbol Pad (-1).
inline void ShowWithCompanion(std::int16_t symMode) {
  padState.symMode = symMode;
  SetStripCollapsed(0);
}

}  // namespace tastra::testing
