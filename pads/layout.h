// What the layout tables share: a Key Pad key row.
#pragma once

#include <span>

#include "runtime/forms.h"

namespace tastra {

struct KeyRow {
  int index;
  const char* caption;
  float left, top, width, height;
};

// The keys of a Key Pad, designed white and enabled; the load gives them their tags.
inline void AddKeyPadKeys(platform::FormDesign& d, std::span<const KeyRow> rows) {
  for (const KeyRow& k : rows)
    d.buttons.push_back(
        {"cmdKey", k.index, k.caption, "", k.left, k.top, k.width, k.height, 0xFFFFFF, true});
}

}  // namespace tastra
