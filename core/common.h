// Small helpers of the settings file and the program: cutting text at a separator, replacing a
// file whole, a line for the user on stderr.
#pragma once

#include <string>

namespace tastra {

// Cuts text at the first separator: returns the head, leaves the rest in text.
std::string SplitAtFirst(std::string& text, char separator);
// Replaces the file by text followed by CR LF; the old file survives any failure, and why
// (when given) gets the system's reason.
bool WriteTextFile(const std::string& path, const std::string& text, std::string* why = nullptr);
// One line on stderr, after the program's name: "<program>: <text>".
void SayOnStderr(const std::string& text);

}  // namespace tastra
