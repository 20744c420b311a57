// Clocks, the program's own directory and the line said when the display server goes away,
// alike for the Unix backends (unix_backend.h answers the first two for both).
#pragma once

#include <string>

namespace platform::unix_shared {

double MonotonicSeconds();
double LocalSecondsSinceMidnight();
std::string ExecutableDirectory();  // "." when unknown
// One line on stderr: "<app>: the <what> is gone; ending", naming the keys still pressed.
void SayDisplayGone(const std::string& appName, const char* what, const std::string& heldKeys);

}  // namespace platform::unix_shared
