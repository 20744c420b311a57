// What the Key Pad's "Dsktop" and "Explo" mean, done through the session bus on the desktops
// whose keys go through the portal (GNOME, KDE): there the Windows key makes no such shortcut
// and Win+D or Win+E would type the letter into the application.
#pragma once

#include <string>

#include "backends/key_output.h"

namespace platform::portal {

// Shows the desktop (KWin's showDesktop, toggled as Win+D toggles it) or opens the file
// manager at the home folder (org.freedesktop.FileManager1). Where the session has no way,
// nothing happens and one line on stderr says so, once per action.
void TakeDesktopAction(DesktopAction action, const std::string& appName);

}  // namespace platform::portal
