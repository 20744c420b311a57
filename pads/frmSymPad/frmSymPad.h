// The window's design table and the two halves of its event wiring.
#pragma once

#include "platform/forms.h"

namespace tastra {

platform::FormDesign SymPadDesign();
// The lblPad pointer handlers.
void InstallSymPadTouch(platform::Form& form);
// Load, Unload, timers, clicks and the window's own pointer events.
void InstallSymPadLife(platform::Form& form);

}  // namespace tastra
