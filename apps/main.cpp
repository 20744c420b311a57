#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include "pads/keypad/FrmkeyPad.h"
#include "pads/pads.h"
#include "backends/system_backend.h"
#include "runtime/runtime.h"

namespace {

// --help and --version answer without starting; any other argument is ignored.
bool AnsweredArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("Usage: %s [--help | --version]\n", TASTRA_APP_NAME);
      std::printf("On-screen keyboard; see %s(1) for its keys and settings.ini.\n",
                  TASTRA_APP_NAME);
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", TASTRA_APP_NAME, TASTRA_VERSION);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredArgument(argc, argv)) return 0;
  // RunProgram answers for everything thrown once the program runs; before that no key can
  // be down, and a failure to start still ends with one line.
  try {
    platform::SystemBackend system = platform::CreateSystemBackend(TASTRA_APP_NAME);
    platform::InstallBackend(std::move(system.windows), std::move(system.keys), TASTRA_APP_NAME,
                             system.anotherInstance);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: cannot start: %s\n", TASTRA_APP_NAME, e.what());
    return 1;
  }
  tastra::InstallPads(tastra::ThisBuildsKeyPad());
  return tastra::RunProgram();
}
