// settings.ini: reading it into the pad state, checking the values, writing it back, and
// where it lives.
#pragma once

#include <string>

namespace tastra {

void LoadSettings(const std::string& path);
void ValidateSettings();
void SaveSettings(const std::string& path);
// The text SaveSettings hands to WriteTextFile.
std::string SettingsText();
// Where SaveSettings writes: settings.ini beside a portable program that may write there,
// else (and always for an installed one) in the user's configuration folder, which is made
// here. Empty when an installed program knows no such folder.
std::string SettingsPath();
// Where LoadSettings reads: the file SettingsPath names, or while that does not exist yet,
// the one in the other place.
std::string SettingsLoadPath();

}  // namespace tastra
