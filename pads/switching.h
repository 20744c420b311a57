// Which companion pad shows, the strip's collapse and its Exit, Min and Sym buttons, and the
// Key Pad's control strip.
#pragma once

#include <cstdint>

namespace tastra {

void ShowPads(std::int16_t show);
// The strip's width when expanded.
float ExpandedStripWidth();
void SetStripCollapsed(std::int16_t collapse);
// The strip's Exit, Min and Sym buttons.
void StripButtonClick(int index);
// The Key Pad's control strip: Mi, Gh, up, down.
void KeyPadControl(int index);

}  // namespace tastra
