// What "Dsktop" and "Explo" do on a desktop whose keys go through the portal, on the session
// bus of the environment, for the tests: desktop_action desktop|files [COUNT]: the action
// taken COUNT times (1), what it says on stderr. After the file manager's it stays a second on
// the bus, as the program would: the bus drops a message for a service it starts when its
// sender has gone meanwhile.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "backends/portal/desktop_actions.h"

int main(int argc, char** argv) {
  if (argc < 2 || (std::strcmp(argv[1], "desktop") != 0 && std::strcmp(argv[1], "files") != 0))
    return 2;
  const auto action = std::strcmp(argv[1], "desktop") == 0
                          ? platform::DesktopAction::ShowDesktop
                          : platform::DesktopAction::OpenFileManager;
  const int count = argc > 2 ? std::atoi(argv[2]) : 1;
  for (int i = 0; i < count; ++i) platform::portal::TakeDesktopAction(action, "desktop_action");
  if (action == platform::DesktopAction::OpenFileManager) sleep(1);
  return 0;
}
