// Key sequences: the text of single characters and {name} groups, and typing it.
#pragma once

#include <string>
#include <vector>

#include "backends/keys.h"

namespace platform {

// Parses a key sequence: single characters and {name} groups. Raises error 5 for an
// unknown name or an unbalanced brace.
std::vector<KeyStroke> ParseKeys(const std::string& text);
void SendKeys(const std::string& text);

}  // namespace platform
