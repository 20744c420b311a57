#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "pads/keypad/FrmkeyPad.h"
#include "pads/pads.h"
#include "backends/system_backend.h"
#include "backends/system_commands.h"
#include "runtime/runtime.h"

namespace {

struct CommandArgument {
  const char* name;
  platform::RemoteCommand command;
};

constexpr CommandArgument kCommandArguments[] = {
    {"--show", platform::RemoteCommand::Show},
    {"--hide", platform::RemoteCommand::Hide},
    {"--toggle", platform::RemoteCommand::Toggle},
    {"--exit", platform::RemoteCommand::Exit},
};

const CommandArgument* FindCommand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    for (const CommandArgument& c : kCommandArguments)
      if (std::strcmp(argv[i], c.name) == 0) return &c;
  return nullptr;
}

// --help and --version answer without starting; an argument no one here knows is ignored.
bool AnsweredArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = TASTRA_APP_NAME;
    if (std::strcmp(argv[i], "--help") == 0) {
      platform::AnswerOnStdout(
          "Usage: " + name + " [--show | --hide | --toggle | --exit | --help | --version]\n" +
              "On-screen keyboard; see " + name + "(1) for its keys and settings.ini.\n" +
              "--show, --hide, --toggle and --exit tell the copy that runs already.\n",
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

// A start for one of the commands tells the running copy and ends; it never starts one.
int TellRunningCopy(const CommandArgument& c) {
  if (platform::TellRunningCopy(TASTRA_APP_NAME, c.command)) return 0;
  platform::SayToUser(std::string(c.name) + ": no copy of " + TASTRA_APP_NAME + " runs here to tell",
                      TASTRA_APP_NAME);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredArgument(argc, argv)) return 0;
  if (const CommandArgument* command = FindCommand(argc, argv)) return TellRunningCopy(*command);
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
