#include "core/common.h"

#include "runtime/runtime.h"
#include "runtime/textfile.h"

namespace tastra {

std::string SplitAtFirst(std::string& text, char separator) {
  const auto at = text.find(separator);
  if (at == std::string::npos) {
    std::string head = std::move(text);
    // A moved-from string has unspecified contents; clearing it guarantees an empty rest.
    text.clear();
    return head;
  }
  std::string head = text.substr(0, at);
  // The separator goes too: "a=b=c" cut at '=' leaves "b=c".
  text.erase(0, at + 1);
  return head;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string* why) {
  return platform::ReplaceFileAtomically(path, text + "\r\n", why);
}

void SayOnStderr(const std::string& text) { platform::SayToUser(text, platform::App::Title()); }

}  // namespace tastra
