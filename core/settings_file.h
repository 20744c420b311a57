#pragma once

#include <string>

namespace tastra {

void LoadSettings(const std::string& path);
void ValidateSettings();
void SaveSettings(const std::string& path);
// The text SaveSettings hands to WriteTextFile.
std::string SettingsText();
// The program's directory joined to settings.ini.
std::string SettingsPath();

}  // namespace tastra
