#include "core/settings_file.h"

#include <cstdint>
#include <string>

#include "core/common.h"
#include "core/pad_state.h"
#include "platform/app_paths.h"
#include "platform/runtime.h"

namespace tastra {

namespace {

enum class Kind { kLong, kInt, kBool };

struct Setting {
  const char* key;
  Kind kind;
  std::int32_t PadState::*longField;
  std::int16_t PadState::*intField;
};

// The order is that of the file written.
const Setting kSettings[] = {
    {"keybgdcolor", Kind::kLong, &PadState::keyBgdColor, nullptr},
    {"keyfgdcolor", Kind::kLong, &PadState::keyFgdColor, nullptr},
    {"keyfgdpressedcolor", Kind::kLong, &PadState::keyFgdPressedColor, nullptr},
    {"normaltrans", Kind::kInt, nullptr, &PadState::normalTrans},
    {"ghosttrans", Kind::kInt, nullptr, &PadState::ghostTrans},
    {"autotrans", Kind::kInt, nullptr, &PadState::autoTrans},
    {"symmode", Kind::kBool, nullptr, &PadState::symMode},
    {"autohidetime", Kind::kInt, nullptr, &PadState::autoHideTime},
    {"autohidemode", Kind::kInt, nullptr, &PadState::autoHideMode},
    {"keypadrownum", Kind::kInt, nullptr, &PadState::keypadRowNum},
    {"keypadcolnum", Kind::kInt, nullptr, &PadState::keypadColNum},
};

bool IsComment(const std::string& line) {
  return (!line.empty() && (line[0] == '\'' || line[0] == '*')) || line.starts_with("//");
}

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Raises the conversion's error when the value does not fit the field.
void Store(const Setting& s, const std::string& value) {
  switch (s.kind) {
    case Kind::kLong:
      padState.*s.longField = platform::CLngText(value);
      break;
    case Kind::kInt:
      padState.*s.intField = platform::CIntText(value);
      break;
    case Kind::kBool:
      padState.*s.intField = platform::CBoolText(value) ? -1 : 0;
      break;
  }
}

std::string Written(const Setting& s) {
  switch (s.kind) {
    case Kind::kLong:
      return platform::Str(padState.*s.longField);
    case Kind::kInt:
      return platform::Str(padState.*s.intField);
    case Kind::kBool:
      return padState.*s.intField != 0 ? "True" : "False";
  }
  return {};
}

// False when reading has to stop at this line.
bool ReadLine(std::string line) {
  if (IsComment(line)) {
    padState.settingsComments += line + "\r\n";
    return true;
  }
  const std::string key = LowerAscii(SplitAtFirst(line, '='));
  for (const Setting& s : kSettings) {
    if (key != s.key) continue;
    try {
      Store(s, line);
    } catch (const platform::RuntimeError&) {
      return false;
    }
    return true;
  }
  return true;
}

}  // namespace

void LoadSettings(const std::string& path) {
  platform::TextFileReader file;
  if (!file.Open(path)) return;
  std::string line;
  while (file.LineInput(line))
    if (!ReadLine(line)) break;
  file.Close();
}

void ValidateSettings() {
  PadState& p = padState;
  if (p.keyBgdColor == 0) {
    if (p.keyFgdColor == 0) p.keyFgdColor = 0x00FFFFFF;
    if (p.keyFgdPressedColor == 0) p.keyFgdPressedColor = 0x000000FF;
  }
  auto alpha = [](std::int16_t& v, std::int16_t fallback) {
    if (v <= 0 || v > 255) v = fallback;
  };
  alpha(p.normalTrans, 100);
  alpha(p.ghostTrans, 30);
  alpha(p.autoTrans, 1);
  if (p.keypadRowNum <= 0) p.keypadRowNum = 4;
  if (p.keypadColNum <= 0) p.keypadColNum = 2;
}

std::string SettingsText() {
  std::string text = padState.settingsComments + "\r\n";
  for (const Setting& s : kSettings) text += std::string(s.key) + "=" + Written(s) + "\r\n";
  return text;
}

void SaveSettings(const std::string& path) { WriteTextFile(path, SettingsText()); }

namespace {

constexpr const char* kFileName = "settings.ini";

std::string BesideProgram() {
  return platform::App::Path() + platform::App::PathSeparator() + kFileName;
}

std::string InUserFolder() {
  const std::string dir = platform::App::ConfigDirectory();
  return dir.empty() ? std::string() : dir + platform::App::PathSeparator() + kFileName;
}

// An installed program may not write beside itself: its settings would be lost at every exit.
std::string SavedFile() {
  if (platform::App::PathWritable()) return BesideProgram();
  const std::string user = InUserFolder();
  return user.empty() ? BesideProgram() : user;
}

}  // namespace

std::string SettingsPath() {
  const std::string path = SavedFile();
  if (path != BesideProgram()) platform::MakeDirectories(platform::App::ConfigDirectory());
  return path;
}

std::string SettingsLoadPath() {
  const std::string saved = SavedFile();
  if (platform::FileExists(saved)) return saved;
  const std::string other = saved == BesideProgram() ? InUserFolder() : BesideProgram();
  return !other.empty() && platform::FileExists(other) ? other : saved;
}

}  // namespace tastra
