// The program's entry points: the real run and the start-up alone that the tests drive.
#pragma once

namespace tastra {

struct KeyPadBuild;

// Gives the program its four windows, with this build's Key Pad, and the layers below them
// the way to reach them; before anything uses a pad.
void InstallPads(const KeyPadBuild& keyPad);
// Starts the program on the installed backend and runs it until the strip unloads.
int RunProgram();
// Loads the strip (the start-up) without entering the message loop (tests).
void StartProgram();

}  // namespace tastra
