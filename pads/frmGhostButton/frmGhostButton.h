// The ghost button, the one key that ends ghost mode: its design table and the two halves
// of its event wiring.
#pragma once

#include "runtime/forms.h"

namespace tastra {

platform::FormDesign GhostButtonDesign();
// The lblPad pointer handlers.
void InstallGhostButtonTouch(platform::Form& form);
// Load, Unload, timers, clicks and the window's own pointer events.
void InstallGhostButtonLife(platform::Form& form);

}  // namespace tastra
