// Clocks and the program's own directory, alike for the Unix backends.
#pragma once

#include <string>

namespace platform::unix_shared {

double MonotonicSeconds();
double LocalSecondsSinceMidnight();
std::string ExecutableDirectory();  // "." when unknown

}  // namespace platform::unix_shared
