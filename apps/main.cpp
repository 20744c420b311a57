#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "pads/keypad/FrmkeyPad.h"
#include "pads/pads.h"
#include "backends/system_backend.h"
#include "runtime/runtime.h"

namespace {

// --help and --version answer without starting; any other argument is ignored.
bool AnsweredArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = TASTRA_APP_NAME;
    if (std::strcmp(argv[i], "--help") == 0) {
      platform::AnswerOnStdout("Usage: " + name + " [--help | --version]\n" +
                                   "On-screen keyboard; see " + name +
                                   "(1) for its keys and settings.ini.\n",
                               name);
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      platform::AnswerOnStdout(name + " " + TASTRA_VERSION + "\n", name);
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
    platform::SayToUser(std::string("cannot start: ") + e.what(), TASTRA_APP_NAME);
    return 1;
  }
  tastra::InstallPads(tastra::ThisBuildsKeyPad());
  return tastra::RunProgram();
}
