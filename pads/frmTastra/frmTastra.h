// The window's design table and the two halves of its event wiring.
#pragma once

#include "platform/forms.h"

namespace tastra {

platform::FormDesign TastraDesign();
// The lblPad pointer handlers.
void InstallTastraTouch(platform::Form& form);
// Load, Unload, timers, clicks and the window's own pointer events.
void InstallTastraLife(platform::Form& form);

}  // namespace tastra
