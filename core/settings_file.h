// settings.ini: reading it into the pad state, checking the values, writing it back, and
// where it lives.
#pragma once

#include <string>
#include <string_view>

namespace tastra {

void LoadSettings(const std::string& path);
void ValidateSettings();
void SaveSettings(const std::string& path);
// An optional key (one a file may leave out: "scale", "dwelltime", ...) is written back only
// where the file read had it; this has it written from now on, as the program set it.
void KeepSetting(std::string_view key);
// Whether the file read had that optional key, or KeepSetting asked for it.
bool SettingInFile(std::string_view key);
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
