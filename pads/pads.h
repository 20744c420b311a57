// The program's entry points: the real run and the start-up alone that the tests drive.
#pragma once

namespace tastra {

// Starts the program on the installed backend and runs it until the strip unloads.
int RunProgram();
// Loads the strip (the start-up) without entering the message loop (tests).
void StartProgram();

}  // namespace tastra
