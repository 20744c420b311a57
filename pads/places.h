// Where the user left the pads (rememberplace=True): each pad dragged by its caption bar has
// its place kept in the settings, and the next start puts it there again.
#pragma once

#include "runtime/forms.h"

namespace tastra {

// The strip, the Key Pad or the Symbol Pad was dragged: its place is kept when the setting
// asks for it.
void RememberPlace(platform::Form& pad);
// At start-up, after each pad's Load has placed it: the pads with a kept place go there,
// moved back inside the work area as far as needed (the strip's caption bar may lie above
// it, as where the strip starts).
void PutPadsWhereTheUserLeftThem();

}  // namespace tastra
