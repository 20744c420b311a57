#include "core/settings_file.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/common.h"
#include "core/pad_state.h"
#include "runtime/app_paths.h"
#include "runtime/convert.h"
#include "runtime/runtime.h"
#include "runtime/textfile.h"

namespace tastra {

namespace {

enum class Kind { kLong, kInt, kBool, kDouble, kText };

struct Setting {
  const char* key;
  Kind kind;
  std::int32_t PadState::*longField = nullptr;
  std::int16_t PadState::*intField = nullptr;
  double PadState::*doubleField = nullptr;
  std::string PadState::*textField = nullptr;
};

// The order is that of the file written.
const Setting kSettings[] = {
    {"keybgdcolor", Kind::kLong, &PadState::keyBgdColor},
    {"keyfgdcolor", Kind::kLong, &PadState::keyFgdColor},
    {"keyfgdpressedcolor", Kind::kLong, &PadState::keyFgdPressedColor},
    {"normaltrans", Kind::kInt, nullptr, &PadState::normalTrans},
    {"ghosttrans", Kind::kInt, nullptr, &PadState::ghostTrans},
    {"autotrans", Kind::kInt, nullptr, &PadState::autoTrans},
    {"symmode", Kind::kBool, nullptr, &PadState::symMode},
    {"autohidetime", Kind::kInt, nullptr, &PadState::autoHideTime},
    {"autohidemode", Kind::kInt, nullptr, &PadState::autoHideMode},
    {"keypadrownum", Kind::kInt, nullptr, &PadState::keypadRowNum},
    {"keypadcolnum", Kind::kInt, nullptr, &PadState::keypadColNum},
};

// Written after the others, each only while its bit in optionalSettingsKept is set; a new
// one goes at the end, so that the bits of the others stay.
const Setting kOptionalSettings[] = {
    {"trayicon", Kind::kBool, nullptr, &PadState::trayIcon},
    {"autoshow", Kind::kBool, nullptr, &PadState::autoShow},
    {"scale", Kind::kDouble, nullptr, nullptr, &PadState::scale},
    {"monitor", Kind::kText, nullptr, nullptr, nullptr, &PadState::monitor},
    {"rememberplace", Kind::kBool, nullptr, &PadState::rememberPlace},
    {"dwelltime", Kind::kLong, &PadState::dwellTime},
    {"scanmode", Kind::kInt, nullptr, &PadState::scanMode},
    {"scantime", Kind::kLong, &PadState::scanTime},
    {"clicksound", Kind::kBool, nullptr, &PadState::clickSound},
    {"stripplace", Kind::kText, nullptr, nullptr, nullptr, &PadState::stripPlace},
    {"keypadplace", Kind::kText, nullptr, nullptr, nullptr, &PadState::keyPadPlace},
    {"sympadplace", Kind::kText, nullptr, nullptr, nullptr, &PadState::symPadPlace},
};
static_assert(std::size(kOptionalSettings) <= 32, "optionalSettingsKept has 32 bits");

std::uint32_t OptionalBit(const Setting& s) {
  return std::uint32_t{1} << (&s - kOptionalSettings);
}

bool IsComment(const std::string& line) {
  return (!line.empty() && (line[0] == '\'' || line[0] == '*')) || line.starts_with("//");
}

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Raises the conversion's error when the value does not fit the field.
void Store(const Setting& s, const std::string& value, const platform::NumberFormat& format) {
  switch (s.kind) {
    case Kind::kLong:
      padState.*s.longField = platform::CLngText(value, format);
      break;
    case Kind::kInt:
      padState.*s.intField = platform::CIntText(value, format);
      break;
    case Kind::kBool:
      padState.*s.intField = platform::CBoolText(value, format) ? -1 : 0;
      break;
    case Kind::kDouble:
      padState.*s.doubleField = platform::CDblText(value, format);
      break;
    case Kind::kText:
      padState.*s.textField = Trimmed(value);
      break;
  }
}

std::string Written(const Setting& s) {
  switch (s.kind) {
    case Kind::kDouble:
      return platform::StrDouble(padState.*s.doubleField, platform::UserNumberFormat());
    case Kind::kText:
      return padState.*s.textField;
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
bool ReadLine(std::string line, const platform::NumberFormat& format) {
  if (IsComment(line)) {
    padState.settingsComments += line + "\r\n";
    return true;
  }
  const std::string key = LowerAscii(SplitAtFirst(line, '='));
  const Setting* found = nullptr;
  for (const Setting& s : kSettings)
    if (key == s.key) found = &s;
  bool optional = false;
  for (const Setting& s : kOptionalSettings)
    if (key == s.key) {
      found = &s;
      optional = true;
    }
  if (found == nullptr) return true;
  try {
    Store(*found, line, format);
  } catch (const platform::RuntimeError&) {
    return false;
  }
  if (optional) padState.optionalSettingsKept |= OptionalBit(*found);
  return true;
}

// A settings file is a few hundred bytes: anything far larger is not one, and reading it
// whole could take all the memory there is.
constexpr std::size_t kLongestLine = 64 * 1024;
constexpr std::size_t kLargestFile = 1024 * 1024;
// What some Windows editors put before the text; the file is written without it.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

void LoadSettings(const std::string& path) {
  platform::TextFileReader file(kLongestLine, kLargestFile);
  if (!file.Open(path)) {
    // A file there that cannot be read is not replaced by the save either.
    if (!platform::FileExists(path)) return;
    padState.settingsStoppedFile = path;
    SayOnStderr(path + " cannot be read (" + file.OpenError() + "); its settings are not used");
    return;
  }
  // The user's locale is asked once for the whole file.
  const platform::NumberFormat format = platform::UserNumberFormat();
  std::string line;
  long number = 0;
  std::string stopped;
  while (file.LineInput(line)) {
    ++number;
    if (number == 1 && line.starts_with(kUtf8Mark)) line.erase(0, kUtf8Mark.size());
    // A NUL is no text: UTF-16 has one in nearly every character.
    if (line.find('\0') != std::string::npos) {
      stopped = "is not text";
      break;
    }
    if (!ReadLine(line, format)) {
      stopped = "has a value that cannot be read";
      break;
    }
  }
  if (stopped.empty() && file.ReadError() != 0) {
    ++number;
    stopped = std::string("cannot be read (") + std::strerror(file.ReadError()) + ")";
  }
  if (stopped.empty() && file.OverLimit()) {
    ++number;
    stopped = "is past what is read (" + std::to_string(kLongestLine / 1024) + " KiB a line, " +
              std::to_string(kLargestFile / (1024 * 1024)) + " MiB in all)";
  }
  file.Close();
  if (stopped.empty()) return;
  padState.settingsStoppedFile = path;
  SayOnStderr(path + ": reading stopped at line " + std::to_string(number) + ", which " + stopped +
              "; the settings from there on are not used");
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
  // NaN fails the comparison too.
  if (!(p.scale >= 0.5 && p.scale <= 3)) p.scale = 1;
  if (p.dwellTime < 0) p.dwellTime = 0;
  if (p.scanMode < 0 || p.scanMode > 2) p.scanMode = 0;
  // A step shorter than this cannot be followed, nor picked with a switch.
  if (p.scanTime < 100) p.scanTime = 1000;
}

void KeepSetting(std::string_view key) {
  for (const Setting& s : kOptionalSettings)
    if (key == s.key) padState.optionalSettingsKept |= OptionalBit(s);
}

bool SettingInFile(std::string_view key) {
  for (const Setting& s : kOptionalSettings)
    if (key == s.key) return (padState.optionalSettingsKept & OptionalBit(s)) != 0;
  return false;
}

namespace {

// The settings as written, after the comments and the empty line.
std::string SettingLines() {
  std::string text;
  for (const Setting& s : kSettings) text += std::string(s.key) + "=" + Written(s) + "\r\n";
  for (const Setting& s : kOptionalSettings)
    if ((padState.optionalSettingsKept & OptionalBit(s)) != 0)
      text += std::string(s.key) + "=" + Written(s) + "\r\n";
  return text;
}

// The comments in front of the settings, as many as leave the file written within what is
// read back whole: the writer's last line end counts, and a line the reader would not take
// ends them. False when some are left out.
bool CommentsThatFit(std::string& out) {
  const std::string& all = padState.settingsComments;
  const std::size_t room = kLargestFile - SettingLines().size() - 2 * std::strlen("\r\n");
  std::size_t end = 0;
  while (end < all.size()) {
    const std::size_t eol = all.find("\r\n", end);
    const std::size_t next = eol == std::string::npos ? all.size() : eol + 2;
    if (next > room || next - end - 2 > kLongestLine) break;
    end = next;
  }
  out = all.substr(0, end);
  return end == all.size();
}

std::string TextWith(const std::string& comments) { return comments + "\r\n" + SettingLines(); }

// Kept copies of settings.ini: settings.ini.bak, then settings.ini.bak.2, .3 and on to .99,
// the highest number the newest. A copy is never replaced. Once the last name is taken the
// copies move down to the lowest names free, in their order, so that a full set never stops
// a save: the oldest goes only when all 99 are copies.
constexpr int kMostCopies = 99;
std::string CopyName(const std::string& path, int n) {
  return path + ".bak" + (n == 1 ? "" : "." + std::to_string(n));
}
bool Taken(const std::string& name) {
  return platform::FileExists(name) || platform::NotARegularFile(name);
}

// What a copy is made of: the file as it is on the disk, or text in memory.
struct CopySource {
  const std::string* file = nullptr;
  const std::string* bytes = nullptr;
};

bool Holds(const std::string& name, const CopySource& source) {
  if (source.file != nullptr) return platform::SameFileBytes(name, *source.file);
  std::string held;
  return platform::ReadFileWhole(name, held, source.bytes->size()) && held == *source.bytes;
}

// The copies, oldest first, moved down to the lowest names that hold no folder or the like;
// the oldest given up first when they are all copies. The number after the last, or 0 with
// why (a clause) when none is left; said gets what changed.
int MakeRoom(const std::string& path, std::string& why, std::string& said) {
  std::vector<int> copies, names;
  for (int n = 1; n <= kMostCopies; ++n) {
    const std::string name = CopyName(path, n);
    if (platform::FileExists(name)) copies.push_back(n);
    if (!platform::NotARegularFile(name)) names.push_back(n);
  }
  if (names.empty()) {
    why = "no name is left for a copy of " + path + " (" + CopyName(path, kMostCopies) +
          " is taken)";
    return 0;
  }
  const bool full = copies.size() == names.size();
  if (full) {
    const std::string oldest = CopyName(path, copies.front());
    if (!platform::RemoveFile(oldest, &why)) {
      why = "the oldest copy, " + oldest + ", cannot be removed to make room (" + why + ")";
      return 0;
    }
    copies.erase(copies.begin());
  }
  bool moved = false;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (copies[i] == names[i]) continue;
    const std::string from = CopyName(path, copies[i]), to = CopyName(path, names[i]);
    if (!platform::RenameFile(from, to, &why)) {
      why = from + " cannot be moved to " + to + " to make room (" + why + ")";
      return 0;
    }
    moved = true;
  }
  const std::string renumbered =
      "the others renumbered from " + CopyName(path, names.front()).substr(path.size()) + " on";
  if (full) said = " (the oldest copy given up for it" + (moved ? ", " + renumbered : "") + ")";
  else if (moved) said = " (" + renumbered + ")";
  return names[copies.size()];
}

// Keeps the source beside path as its newest copy, unless the newest copy holds it already:
// the name it is in, or empty with why (a clause) when it cannot be kept; said gets what
// else changed to make room, and fromFailed whether it was reading the file that failed.
std::string KeepCopy(const std::string& path, const CopySource& source, std::string& why,
                     std::string& said, bool& fromFailed) {
  fromFailed = false;
  int highest = 0, newest = 0;
  for (int n = 1; n <= kMostCopies; ++n) {
    const std::string name = CopyName(path, n);
    if (platform::FileExists(name)) newest = n;
    if (Taken(name)) highest = n;
  }
  if (newest > 0 && Holds(CopyName(path, newest), source)) return CopyName(path, newest);
  const int next = highest < kMostCopies ? highest + 1 : MakeRoom(path, why, said);
  if (next == 0) return {};
  const std::string name = CopyName(path, next);
  const bool kept = source.file != nullptr
                        ? platform::CopyFileAtomically(*source.file, name, &why, &fromFailed)
                        : platform::ReplaceFileAtomically(name, *source.bytes, &why);
  if (!kept) {
    why = fromFailed ? path + " cannot be read again to keep it (" + why + ")"
                     : name + " cannot be written (" + why + ")";
    return {};
  }
  return name;
}

}  // namespace

std::string SettingsText() {
  std::string comments;
  CommentsThatFit(comments);
  return TextWith(comments);
}

namespace {

// The file whose reading stopped early, as it is now, is kept beside it before the save
// replaces it: what was not read is the user's. False when that copy cannot be made.
bool KeepUnreadFile(const std::string& path) {
  if (padState.settingsStoppedFile != path) return true;
  // Gone since: nothing is left to lose.
  if (!platform::FileExists(path) && !platform::NotARegularFile(path)) return true;
  std::string why, said;
  bool fromFailed = false;
  const std::string copy = KeepCopy(path, CopySource{&path}, why, said, fromFailed);
  if (copy.empty()) {
    SayOnStderr(why + "; the settings are not saved" +
                (fromFailed ? "" : ", and " + path + " stays as it was"));
    return false;
  }
  SayOnStderr(path + " as it was is kept in " + copy + said);
  padState.settingsStoppedFile.clear();
  return true;
}

// Comments that would take the file written past what is read back are left out of it; the
// whole text, every comment in it, is kept beside it first. False when that copy cannot be
// made.
bool KeepCommentsLeftOut(const std::string& path) {
  std::string comments;
  if (CommentsThatFit(comments)) return true;
  const std::string whole = TextWith(padState.settingsComments) + "\r\n";
  std::string why, said;
  bool fromFailed = false;
  const std::string copy = KeepCopy(path, CopySource{nullptr, &whole}, why, said, fromFailed);
  if (copy.empty()) {
    SayOnStderr(why + "; the settings are not saved, and " + path + " stays as it was");
    return false;
  }
  SayOnStderr(path + " would be past what is read back (" +
              std::to_string(kLargestFile / (1024 * 1024)) +
              " MiB) with every comment: the last are left out, and all are kept in " + copy +
              said);
  return true;
}

}  // namespace

// A FIFO or a device in the file's place is the user's, and is left as it is.
void SaveSettings(const std::string& path) {
  if (path.empty()) {
    SayOnStderr("no folder for the settings is known; they are not saved");
    return;
  }
  if (platform::NotARegularFile(path)) {
    SayOnStderr(path + " is not a regular file; the settings are not saved");
    return;
  }
  if (!KeepUnreadFile(path) || !KeepCommentsLeftOut(path)) return;
  std::string why;
  if (!WriteTextFile(path, SettingsText(), &why))
    SayOnStderr(path + " cannot be written (" + why + "); the settings are not saved");
}

namespace {

constexpr const char* kFileName = "settings.ini";

std::string BesideProgram() {
  return platform::App::Path() + platform::App::PathSeparator() + kFileName;
}

std::string InUserFolder() {
  const std::string dir = platform::App::ConfigDirectory();
  return dir.empty() ? std::string() : dir + platform::App::PathSeparator() + kFileName;
}

// An installed program never writes beside itself: that folder is the package's, shared by
// every user. A portable copy keeps its file with it where it may write.
std::string SavedFile() {
  const std::string user = InUserFolder();
  if (platform::App::Installed()) return user;
  if (platform::App::PathWritable()) return BesideProgram();
  return user.empty() ? BesideProgram() : user;
}

}  // namespace

std::string SettingsPath() {
  const std::string path = SavedFile();
  if (!path.empty() && path != BesideProgram())
    platform::MakeDirectories(platform::App::ConfigDirectory());
  return path;
}

std::string SettingsLoadPath() {
  const std::string saved = SavedFile();
  if (!saved.empty() && platform::FileExists(saved)) return saved;
  const std::string other = saved == BesideProgram() ? InUserFolder() : BesideProgram();
  return !other.empty() && platform::FileExists(other) ? other : saved;
}

}  // namespace tastra
