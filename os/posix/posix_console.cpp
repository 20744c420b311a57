// Lines for the user: a POSIX program's stderr and stdout are where its user looks.
#include <cstdio>
#include <string>

#include "os/os.h"

namespace platform::os {

void SayToUser(const std::string& line, const std::string& title) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), line.c_str());
}

void AnswerOnStdout(const std::string& text, const std::string&) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace platform::os
