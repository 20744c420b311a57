// Typing a key's text into the application in front: as a virtual key or a key sequence,
// repeated while the touch is held, and the waits that repeating is made of.
#pragma once

#include <string>

namespace tastra {

// Sends keyText to the foreground application and repeats it while keyHeld stays -1.
void SendPadKey(const std::string& keyText);
// Pumps events until at least that many seconds have passed; never spins.
void WaitSeconds(float seconds);
// The double-tap handler of every touch label: {lastKeyText} once.
void ResendLastKey();
// With clicksound on, a short click for a key a touch types.
void ClickForKey();
// The virtual key of a lower-cased key text, or 0 when it goes out as a key sequence.
int VirtualKeyFor(const std::string& lowerKeyText);

}  // namespace tastra
