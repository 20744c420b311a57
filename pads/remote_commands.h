// What a second start of the program asks of this one: show, hide or toggle the keyboard, or
// end it.
#pragma once

#include "runtime/runtime.h"

namespace tastra {

// Show expands the strip with its companion pad and wakes faded pads; Hide collapses the
// strip, ending a key repeat that is running; Toggle does the one that changes something;
// Exit ends the program as "Exit" does.
void RunRemoteCommand(platform::RemoteCommand command);

}  // namespace tastra
