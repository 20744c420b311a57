// What a second start of the program asks of this one: show, hide or toggle the keyboard, or
// end it.
#pragma once

#include "runtime/runtime.h"

namespace tastra {

// Show expands the strip with its companion pad and wakes faded pads; Hide collapses the
// strip, ending a key repeat that is running; Toggle does the one that changes something;
// Exit ends the program as "Exit" does.
// Ghost toggles ghost mode as the "Gh" key does. With autoshow, TextFocused shows the strip as
// Show does and TextLeft collapses it, but not over a key being held or a latch that is set:
// then the strip goes on the strip's first tick after both are over.
void RunRemoteCommand(platform::RemoteCommand command);
// The strip's tick: the collapse that TextLeft left for later.
void CollapseIfTextLeftAndFree();
// At start-up: the tray icon and the focus watch, where the settings ask for them.
void StartDesktopWatches();

}  // namespace tastra
