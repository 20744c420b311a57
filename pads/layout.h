// What every layout table shares: a Key Pad key row, and a form wired to its handlers once.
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

// The one object of a form: built from its design, its handlers installed on first use.
template <platform::FormDesign (*Design)(), void (*Touch)(platform::Form&),
          void (*Life)(platform::Form&)>
platform::Form& WiredForm() {
  static platform::Form form(Design());
  static const bool wired = (Touch(form), Life(form), true);
  (void)wired;
  return form;
}

}  // namespace tastra
