// The window's design table and the two halves of its event wiring.
#pragma once

#include "platform/forms.h"

namespace tastra {

platform::FormDesign KeyPadDesign();
// The lblPad pointer handlers.
void InstallKeyPadTouch(platform::Form& form);
// Load, Unload, timers, clicks and the window's own pointer events.
void InstallKeyPadLife(platform::Form& form);

}  // namespace tastra
