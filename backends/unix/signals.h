// SIGTERM, SIGINT and SIGHUP into a pipe the event wait watches: the program ends as "Exit"
// does, outside the signal handler.
#pragma once

namespace platform::unix_shared {

void InstallSignalPipe();
int SignalFd();     // -1 when the pipe could not be made
bool TakeSignal();  // whether a signal came since the last call

}  // namespace platform::unix_shared
