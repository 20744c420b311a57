// The settings file: what a file sets, what validation replaces, and the bytes written.
#include "core/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/common.h"
#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "runtime/convert.h"
#include "runtime/runtime.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/largest_block.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/unprivileged.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tastra::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const char* const kKeys[] = {
    "keybgdcolor", "keyfgdcolor",  "keyfgdpressedcolor", "normaltrans",  "ghosttrans",  "autotrans",
    "symmode",     "autohidetime", "autohidemode",       "keypadrownum", "keypadcolnum"};

// The text SaveSettings writes: comments, an empty line, the eleven settings, each line
// ended by CR LF; unnamed settings have their start value, or their default after validation.
std::string Expected(const std::string& comments,
                     std::vector<std::pair<std::string, std::string>> set, bool validated) {
  const std::vector<std::string> start = {"0",     "0", "0", "0", "0", "0",
                                          "False", "0", "0", "0", "0"};
  const std::vector<std::string> defaults = {"0",     "16777215", "255", "100", "30", "1",
                                             "False", "0",        "0",   "4",   "2"};
  std::string text = comments + "\r\n";
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    std::string value = validated ? defaults[i] : start[i];
    for (const auto& [key, v] : set)
      if (key == kKeys[i]) value = v;
    text += std::string(kKeys[i]) + "=" + value + "\r\n";
  }
  return text;
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    // Numbers are read as the user's locale writes them: these cases are written for "." and
    // no digit grouping, whatever locale the tests run in.
    lcAll_.emplace("LC_ALL", "C");
#endif
    ResetPadState();
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("tastra-settings-" + std::to_string(random()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    lcAll_.reset();
    ResetPadState();
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  std::string File() const { return (dir_ / "settings.ini").string(); }
  void Load(const std::string& bytes) {
    ResetPadState();
    WriteFileBytes(File(), bytes);
    LoadSettings(File());
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    return names;
  }
  fs::path dir_;
  std::optional<ScopedEnv> lcAll_;
};

struct LoadCase {
  const char* name;
  std::string file;
  bool validate;
  std::vector<std::pair<std::string, std::string>> set;
  std::string comments = "";
};

TEST_F(SettingsFile, WhatEachLineSets) {
  const std::string huge(4 * 1024 * 1024, 'x');
  const std::string kib64(64 * 1024, 'x');
  // Comment lines of 32 KiB each, CR LF included, 1 MiB in all.
  std::string mib;
  for (int i = 0; i < 32; ++i) mib += "'" + std::string(32 * 1024 - 3, 'c') + "\r\n";
  // Lines of 1 KiB, 11 bytes short of 1 MiB: room for "autotrans=9" as the last line.
  std::string mibLess;
  for (int i = 0; i < 1023; ++i) mibLess += std::string(1022, 'x') + "\r\n";
  mibLess += std::string(1024 - 11 - 2, 'y') + "\r\n";
  const LoadCase cases[] = {
      {"key in capitals", "KEYBGDCOLOR=255", false, {{"keybgdcolor", "255"}}},
      {"blanks around = match no key",
       "keybgdcolor = 255\r\nghosttrans=7",
       false,
       {{"ghosttrans", "7"}}},
      {"blank after the value", "normaltrans= 200 ", false, {{"normaltrans", "200"}}},
      {"300 is read", "normaltrans=300", false, {{"normaltrans", "300"}}},
      {"out of 16 bits stops reading",
       "ghosttrans=5\r\nnormaltrans=40000\r\nautotrans=9",
       false,
       {{"ghosttrans", "5"}}},
      {"out of 32 bits stops reading", "keybgdcolor=2147483648\r\nautotrans=9", false, {}},
      {"no = is an empty value and stops",
       "ghosttrans=5\r\nsymmode\r\nautotrans=9",
       false,
       {{"ghosttrans", "5"}}},
      {"not a number stops", "autotrans=high\r\nghosttrans=5", false, {}},
      {"symmode number", "symmode=1", false, {{"symmode", "True"}}},
      {"symmode word", "symmode=tRUE", false, {{"symmode", "True"}}},
      {"symmode false", "symmode=True\r\nsymmode=0", false, {}},
      {"empty key", "=5\r\nautotrans=9", false, {{"autotrans", "9"}}},
      {"# is no comment", "# a note\r\nautotrans=9", false, {{"autotrans", "9"}}},
      {"the last occurrence wins", "autotrans=3\r\nautotrans=4", false, {{"autotrans", "4"}}},
      {"hexadecimal, fraction, sign",
       "keyfgdcolor=&HFF00\r\nautohidetime=1000\r\nkeypadrownum=2.5\r\nautohidemode=-3",
       false,
       {{"keyfgdcolor", "65280"},
        {"autohidetime", "1000"},
        {"keypadrownum", "2"},
        {"autohidemode", "-3"}}},
#ifndef _WIN32
      {"a digit group where the locale has none stops reading",
       "ghosttrans=5\r\nautohidetime=1,000\r\nautotrans=9", false, {{"ghosttrans", "5"}}},
#endif
      {"second = belongs to the value", "autotrans=4=5\r\nghosttrans=5", false, {}},
      {"LF alone ends a line",
       "autotrans=9\nghosttrans=8\n",
       false,
       {{"autotrans", "9"}, {"ghosttrans", "8"}}},
      {"CR alone ends a line",
       "autotrans=9\rghosttrans=8",
       false,
       {{"autotrans", "9"}, {"ghosttrans", "8"}}},
      {"NUL inside a value fails it",
       "ghosttrans=5\r\nautotrans=9\0\r\nsymmode=1"s,
       false,
       {{"ghosttrans", "5"}}},
      {"a UTF-8 mark before the first line is skipped",
       "\xEF\xBB\xBF' note\r\nkeybgdcolor=255",
       false,
       {{"keybgdcolor", "255"}},
       "' note\r\n"},
      {"a UTF-8 mark before a setting is skipped", "\xEF\xBB\xBFkeybgdcolor=255", false,
       {{"keybgdcolor", "255"}}},
      {"a UTF-8 mark after the start is part of its line",
       "autotrans=9\r\n\xEF\xBB\xBFghosttrans=5",
       false,
       {{"autotrans", "9"}}},
      {"UTF-16 stops at its first line",
       "\xFF\xFE'\0a\0\r\0\n\0a\0u\0t\0o\0t\0r\0a\0n\0s\0=\0\x39\0"s,
       false,
       {}},
      {"a NUL in a comment stops reading", "autotrans=9\r\n' a\0b\r\nghosttrans=5"s, false,
       {{"autotrans", "9"}}},
      {"invalid UTF-8 key is just another key",
       "\xff\xfe\xc3=1\r\nautotrans=9",
       false,
       {{"autotrans", "9"}}},
      {"a line of 64 KiB is read", "'" + kib64.substr(1) + "\r\nautotrans=9", false,
       {{"autotrans", "9"}}, "'" + kib64.substr(1) + "\r\n"},
      {"a line past 64 KiB stops reading",
       "ghosttrans=5\r\n'" + kib64 + "\r\nautotrans=9",
       false,
       {{"ghosttrans", "5"}}},
      {"a line of megabytes stops reading", huge + "\r\nautotrans=9", false, {}},
      {"reading stops past 1 MiB",
       "ghosttrans=5\r\n" + mib + "autotrans=9\r\n",
       false,
       {{"ghosttrans", "5"}},
       mib.substr(0, 31 * 32 * 1024)},
      {"1 MiB in all is read", mibLess + "autotrans=9", false, {{"autotrans", "9"}}},
      {"a value of megabytes stops",
       "ghosttrans=5\r\nautotrans=" + std::string(4'000'000, '7'),
       false,
       {{"ghosttrans", "5"}}},
      {"comments anywhere, kept in order",
       "'one\r\nautotrans=9\r\n*two\r\n//three\r\n/four",
       false,
       {{"autotrans", "9"}},
       "'one\r\n*two\r\n//three\r\n"},
      {"comment after a failed line is not read",
       "'one\r\nautotrans=x\r\n'two",
       false,
       {},
       "'one\r\n"},
      {"background 0 gives both legend colours", "", true, {}},
      {"another background keeps legend colours 0",
       "keybgdcolor=255",
       true,
       {{"keybgdcolor", "255"}, {"keyfgdcolor", "0"}, {"keyfgdpressedcolor", "0"}}},
      {"legend colour set, the other filled in", "keyfgdcolor=5", true, {{"keyfgdcolor", "5"}}},
      {"alpha levels outside 1..255",
       "normaltrans=300\r\nghosttrans=-1\r\nautotrans=256",
       true,
       {}},
      {"alpha levels at the edges",
       "normaltrans=255\r\nghosttrans=1\r\nautotrans=255",
       true,
       {{"normaltrans", "255"}, {"ghosttrans", "1"}, {"autotrans", "255"}}},
      {"zone grid 0 or less", "keypadrownum=-2\r\nkeypadcolnum=0", true, {}},
      {"zone grid kept",
       "keypadrownum=9\r\nkeypadcolnum=3",
       true,
       {{"keypadrownum", "9"}, {"keypadcolnum", "3"}}},
      {"not validated here",
       "symmode=-1\r\nautohidetime=-7\r\nautohidemode=77",
       true,
       {{"symmode", "True"}, {"autohidetime", "-7"}, {"autohidemode", "77"}}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.file);
    if (c.validate) ValidateSettings();
    EXPECT_EQ(SettingsText(), Expected(c.comments, c.set, c.validate));
  }
}

// Where reading stops short of the end, one line on stderr names the file and the line; the
// save at exit first keeps the file as it was in settings.ini.bak, once.
TEST_F(SettingsFile, ReadingThatStopsEarlyIsToldAndTheFileKeptBesideTheSave) {
  std::string mib;
  for (int i = 0; i < 32; ++i) mib += "'" + std::string(32 * 1024 - 3, 'c') + "\r\n";
  struct Case {
    const char* name;
    std::string file;
    long line;  // 0: read to the end
    const char* why;
  };
  const Case cases[] = {
      {"a value that cannot be read",
       "' my colours\r\nkeybgdcolor=255\r\nnormaltrans=oops\r\n// keep this note\r\n"
       "ghosttrans=90\r\nsymmode=True\r\n",
       3, "has a value that cannot be read"},
      {"a value out of range on the first line", "ghosttrans=99999", 1,
       "has a value that cannot be read"},
      {"UTF-16", "\xFF\xFE'\0a\0\r\0\n\0"s, 1, "is not text"},
      {"a line past 64 KiB", "ghosttrans=5\r\n'" + std::string(64 * 1024, 'x') + "\r\nautotrans=9",
       2, "is past what is read (64 KiB a line, 1 MiB in all)"},
      {"past 1 MiB", "ghosttrans=5\r\n" + mib + "autotrans=9\r\n", 33,
       "is past what is read (64 KiB a line, 1 MiB in all)"},
      {"read to the end", "' note\r\nghosttrans=5\r\nunknown=x\r\n", 0, ""},
      {"a UTF-8 mark only", "\xEF\xBB\xBFghosttrans=5", 0, ""},
      {"empty", "", 0, ""},
  };
  const std::string title = platform::App::Title() + ": ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(File() + ".bak");
    ::testing::internal::CaptureStderr();
    Load(c.file);
    const std::string atLoad = ::testing::internal::GetCapturedStderr();
    padState.autoHideTime = 12;
    const std::string saved = SettingsText() + "\r\n";
    ::testing::internal::CaptureStderr();
    SaveSettings(File());
    const std::string atSave = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFileBytes(File()), saved);
    if (c.line == 0) {
      EXPECT_EQ(atLoad, "");
      EXPECT_EQ(atSave, "");
      EXPECT_FALSE(fs::exists(File() + ".bak"));
      continue;
    }
    EXPECT_EQ(atLoad, title + File() + ": reading stopped at line " + std::to_string(c.line) +
                          ", which " + c.why + "; the settings from there on are not used\n");
    EXPECT_EQ(atSave, title + File() + " as it was is kept in " + File() + ".bak\n");
    EXPECT_EQ(ReadFileBytes(File() + ".bak"), c.file);
    // The next save replaces only the file: the copy is the user's.
    ::testing::internal::CaptureStderr();
    SaveSettings(File());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ReadFileBytes(File() + ".bak"), c.file);
  }
}

// A kept copy is never replaced by a different one: each damaged file the user saves over
// gets the next number, the highest the newest, and one kept already is not kept again.
TEST_F(SettingsFile, EachKeptCopyGetsANameOfItsOwn) {
  const std::string title = platform::App::Title() + ": ";
  struct Step {
    const char* name;
    std::string file;
    const char* keptIn;  // the name said
  };
  const Step steps[] = {
      {"first damage", "ghosttrans=5\r\nautotrans=x\r\n' only here\r\n", ".bak"},
      {"another", "ghosttrans=6\r\nnormaltrans=?\r\n", ".bak.2"},
      {"that one again", "ghosttrans=6\r\nnormaltrans=?\r\n", ".bak.2"},
      // A folder or a gap among the names is passed over, never filled.
      {"after a folder in the way", "autotrans=;\r\n", ".bak.4"},
      {"after a gap", "autotrans=,\r\n", ".bak.5"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (std::string(s.keptIn) == ".bak.4") fs::create_directory(File() + ".bak.3");
    if (std::string(s.keptIn) == ".bak.5") fs::remove(File() + ".bak.2");
    ::testing::internal::CaptureStderr();
    Load(s.file);
    SaveSettings(File());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(said.ends_with(title + File() + " as it was is kept in " + File() + s.keptIn +
                               "\n"))
        << said;
    EXPECT_EQ(ReadFileBytes(File() + s.keptIn), s.file);
    EXPECT_EQ(ReadFileBytes(File()), SettingsText() + "\r\n");
  }
  EXPECT_EQ(ReadFileBytes(File() + ".bak"), steps[0].file);
  std::vector<std::string> names = Entries();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"settings.ini", "settings.ini.bak",
                                             "settings.ini.bak.3", "settings.ini.bak.4",
                                             "settings.ini.bak.5"}));
}

// A full set of kept copies never stops a save: the copies move down to the lowest names
// free, in their order, a folder staying where it is, and the oldest goes only when every
// name holds one.
TEST_F(SettingsFile, AFullSetOfCopiesNeverStopsASave) {
  const std::string damaged = "ghosttrans=5\r\nautotrans=x\r\n";
  const auto name = [&](int n) {
    return File() + ".bak" + (n == 1 ? "" : "." + std::to_string(n));
  };
  const std::string kDir = "(folder)";
  using Names = std::vector<std::pair<int, std::string>>;  // a number and what it holds
  Names all, allButOldest;
  for (int n = 1; n <= 99; ++n) all.push_back({n, "copy " + std::to_string(n)});
  for (int n = 1; n <= 98; ++n) allButOldest.push_back({n, "copy " + std::to_string(n + 1)});
  allButOldest.push_back({99, damaged});
  struct Case {
    const char* name;
    Names before, after;
    int keptIn;
    const char* note;
  };
  const Case cases[] = {
      {"every name a copy", all, allButOldest, 99,
       " (the oldest copy given up for it, the others renumbered from .bak on)"},
      {"a lone .bak.99", {{99, "copy 99"}}, {{1, "copy 99"}, {2, damaged}}, 2,
       " (the others renumbered from .bak on)"},
      {"folders at .bak and .bak.99",
       {{1, kDir}, {40, "copy 40"}, {99, kDir}},
       {{1, kDir}, {2, "copy 40"}, {3, damaged}, {99, kDir}},
       3,
       " (the others renumbered from .bak.2 on)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& entry : Entries()) fs::remove(dir_ / entry);
    for (const auto& [n, held] : c.before)
      held == kDir ? (void)fs::create_directory(name(n)) : WriteFileBytes(name(n), held);
    ::testing::internal::CaptureStderr();
    Load(damaged);
    ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    SaveSettings(File());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              platform::App::Title() + ": " + File() + " as it was is kept in " + name(c.keptIn) +
                  c.note + "\n");
    EXPECT_EQ(ReadFileBytes(File()), SettingsText() + "\r\n");
    for (const auto& [n, held] : c.after) {
      if (held == kDir)
        EXPECT_TRUE(fs::is_directory(name(n))) << n;
      else
        EXPECT_EQ(ReadFileBytes(name(n)), held) << n;
    }
    EXPECT_EQ(Entries().size(), c.after.size() + 1);
  }
}

// A damaged file of any size is kept by copying it a piece at a time, never held whole; and
// the newest copy is found to hold it already the same way.
TEST_F(SettingsFile, AHugeDamagedFileIsKeptWithoutHoldingItWhole) {
  const std::string huge = "ghosttrans=5\r\nautotrans=x\r\n" + std::string(8 << 20, 'q');
  const std::string title = platform::App::Title() + ": ";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteFileBytes(File(), huge);
    ::testing::internal::CaptureStderr();
    LoadSettings(File());
    ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    const LargestBlock largest;
    SaveSettings(File());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              title + File() + " as it was is kept in " + File() + ".bak\n");
    EXPECT_LT(largest.Size(), 1u << 20);
    EXPECT_EQ(ReadFileBytes(File() + ".bak"), huge);
    EXPECT_EQ(ReadFileBytes(File()), SettingsText() + "\r\n");
  }
  EXPECT_EQ(Entries().size(), 2u);
}

#ifndef _WIN32
// A file there that cannot be read says so at the start, with the system's reason, and is
// not replaced at exit: what is in it is the user's.
TEST_F(SettingsFile, AnUnreadableFileIsToldAtTheStartAndKept) {
  WriteFileBytes(File(), "ghosttrans=5\r\n");
  fs::permissions(File(), fs::perms::none);
  AsUnprivileged([&] {
    const std::string title = platform::App::Title() + ": ";
    const std::string denied = std::strerror(EACCES);
    ::testing::internal::CaptureStderr();
    LoadSettings(File());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              title + File() + " cannot be read (" + denied + "); its settings are not used\n");
    ::testing::internal::CaptureStderr();
    SaveSettings(File());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              title + File() + " cannot be read again to keep it (" + denied +
                  "); the settings are not saved\n");
  });
  fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFileBytes(File()), "ghosttrans=5\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"settings.ini"});
}
#endif

// Comments that read fine can take the file written past what is read back: the file would
// then stop before its settings at every start. The last comments are left out of it (kept,
// with every other, beside it), and three starts in a row keep the settings.
TEST_F(SettingsFile, CommentsNeverTakeTheFileWrittenPastWhatIsRead) {
  const std::string title = platform::App::Title() + ": ";
  // One setting, then comment lines to exactly 1 MiB: read whole.
  const std::string setting = "ghosttrans=90\r\n";
  std::string comments;
  for (int i = 0; i < 1023; ++i)
    comments += "'" + std::to_string(i) + std::string(1017, 'c') + "\r\n";
  comments += "'" + std::string(1024 * 1024 - setting.size() - comments.size() - 3, 'z') + "\r\n";
  const std::string first = setting + comments;
  ASSERT_EQ(first.size(), 1024u * 1024u);
  WriteFileBytes(File(), first);
  std::string written;
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    ResetPadState();
    ::testing::internal::CaptureStderr();
    LoadSettings(File());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ValidateSettings();
    EXPECT_EQ(padState.ghostTrans, 90);
    ::testing::internal::CaptureStderr();
    SaveSettings(File());
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string now = ReadFileBytes(File());
    EXPECT_LE(now.size(), 1024u * 1024u);
    EXPECT_TRUE(now.ends_with("ghosttrans=90\r\nautotrans=1\r\nsymmode=False\r\n"
                              "autohidetime=0\r\nautohidemode=0\r\nkeypadrownum=4\r\n"
                              "keypadcolnum=2\r\n\r\n"));
    if (start == 1) {
      EXPECT_EQ(said, title + File() + " would be past what is read back (1 MiB) with every " +
                          "comment: the last are left out, and all are kept in " + File() +
                          ".bak\n");
      // Whole lines, the first ones, in their order.
      EXPECT_TRUE(now.starts_with(comments.substr(0, 1000 * 1020)));
      EXPECT_NE(now.find("\r\n\r\nkeybgdcolor=0\r\n"), std::string::npos);
      written = now;
    } else {
      EXPECT_EQ(said, "");
      EXPECT_EQ(now, written);
    }
  }
  const std::string kept = ReadFileBytes(File() + ".bak");
  EXPECT_TRUE(kept.starts_with(comments + "\r\nkeybgdcolor=0\r\n")) << kept.substr(0, 80);
  EXPECT_FALSE(fs::exists(File() + ".bak.2"));
}

// At the edge: comments that make the file written exactly 1 MiB are all kept; one byte
// more and the last is left out. Either file reads back whole, to its last setting.
TEST_F(SettingsFile, TheCommentsKeptEndExactlyAt1MiB) {
  const std::string title = platform::App::Title() + ": ";
  const std::size_t mib = 1024 * 1024;
  for (const std::size_t over : {0, 1}) {
    SCOPED_TRACE(over == 0 ? "exactly 1 MiB" : "one byte more");
    ResetPadState();
    padState.keypadColNum = 7;
    // Written: the comments, the empty line and the settings, then the writer's line end.
    const std::string settings = SettingsText();
    std::string comments;
    while (mib + over - settings.size() - 2 - comments.size() > 2048)
      comments += "'" + std::string(1021, 'c') + "\r\n";
    const std::string last =
        "'" + std::string(mib + over - settings.size() - 2 - comments.size() - 3, 'z') + "\r\n";
    comments += last;
    WriteFileBytes(File(), comments + settings);
    ResetPadState();
    ::testing::internal::CaptureStderr();
    LoadSettings(File());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ::testing::internal::CaptureStderr();
    SaveSettings(File());
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string written = ReadFileBytes(File());
    if (over == 0) {
      EXPECT_EQ(said, "");
      EXPECT_EQ(written.size(), mib);
      EXPECT_EQ(written, comments + settings + "\r\n");
    } else {
      EXPECT_EQ(said, title + File() + " would be past what is read back (1 MiB) with every " +
                          "comment: the last are left out, and all are kept in " + File() +
                          ".bak\n");
      EXPECT_EQ(written, comments.substr(0, comments.size() - last.size()) + settings + "\r\n");
    }
    ResetPadState();
    ::testing::internal::CaptureStderr();
    LoadSettings(File());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(padState.keypadColNum, 7);
    fs::remove(File() + ".bak");
  }
}

#ifdef __linux__
// A read that fails part-way is no end of the file: reading stops there, as at a value that
// cannot be read, with the reason; the file, which cannot be kept, is not replaced. Reading
// the process's own memory from address 0 fails so.
TEST_F(SettingsFile, AReadErrorStopsReadingAndTheFileIsNotReplaced) {
  const std::string failing = "/proc/self/mem";
  padState.ghostTrans = 44;
  ::testing::internal::CaptureStderr();
  LoadSettings(failing);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            platform::App::Title() + ": " + failing + ": reading stopped at line 1, which " +
                "cannot be read (" + std::strerror(EIO) +
                "); the settings from there on are not used\n");
  EXPECT_EQ(padState.settingsStoppedFile, failing);
  ::testing::internal::CaptureStderr();
  SaveSettings(failing);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            platform::App::Title() + ": " + failing + " cannot be read again to keep it (" +
                std::strerror(EIO) + "); the settings are not saved\n");
  EXPECT_FALSE(fs::exists("/proc/self/mem.bak"));
}
#endif

// Reading stopped in one file says nothing about saving another, and a file that cannot be
// kept is not replaced.
TEST_F(SettingsFile, TheCopyIsMadeOnlyOfTheFileReadAndBeforeItIsReplaced) {
  const std::string bad = "ghosttrans=5\r\nautotrans=x\r\nsymmode=True\r\n";
  const std::string other = (dir_ / "other.ini").string();
  ::testing::internal::CaptureStderr();
  Load(bad);
  SaveSettings(other);
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(other + ".bak"));
  EXPECT_EQ(ReadFileBytes(File()), bad);

  // No name left for a copy, a folder at each: neither the copy nor the save is made.
  for (int n = 1; n <= 99; ++n)
    fs::create_directory(File() + ".bak" + (n == 1 ? "" : "." + std::to_string(n)));
  ::testing::internal::CaptureStderr();
  SaveSettings(File());
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadFileBytes(File()), bad);
  EXPECT_EQ(said, platform::App::Title() + ": no name is left for a copy of " + File() + " (" +
                      File() + ".bak.99 is taken); the settings are not saved, and " + File() +
                      " stays as it was\n");
  EXPECT_EQ(Entries().size(), 101u);

  // Gone before the save: nothing is left to keep, and the save goes ahead.
  for (const std::string& name : Entries()) fs::remove(dir_ / name);
  ::testing::internal::CaptureStderr();
  SaveSettings(File());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ReadFileBytes(File()), SettingsText() + "\r\n");
  EXPECT_FALSE(fs::exists(File() + ".bak"));
}

// A save that fails says so in one line naming the file and the system's reason.
TEST_F(SettingsFile, AFailedSaveSaysWhereAndWhy) {
  const std::string title = platform::App::Title() + ": ";
  const std::string tail = "); the settings are not saved\n";
  struct Case {
    const char* name;
    std::string path;
    std::string reason;  // empty: the system's words are not known here
  };
  std::vector<Case> cases = {
      {"a folder that does not exist", (dir_ / "missing" / "settings.ini").string(),
#ifdef _WIN32
       ""},
#else
       std::strerror(ENOENT)},
#endif
  };
#ifndef _WIN32
  fs::create_symlink("nowhere/settings.ini", File());
  cases.push_back({"a link into a folder that does not exist", File(), std::strerror(ENOENT)});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    SaveSettings(c.path);
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string head = title + c.path + " cannot be written (";
    if (!c.reason.empty()) {
      EXPECT_EQ(said, head + c.reason + tail);
    } else {
      EXPECT_TRUE(said.starts_with(head) && said.ends_with(tail) &&
                  said.size() > head.size() + tail.size())
          << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
  }
  EXPECT_EQ(Entries(), std::vector<std::string>(cases.size() > 1 ? 1 : 0, "settings.ini"));
}

TEST_F(SettingsFile, AbsentOrUnreadableFileChangesNothing) {
  padState.ghostTrans = 42;
  LoadSettings(File());
  fs::create_directory(File());
  LoadSettings(File());
  EXPECT_EQ(SettingsText(), Expected("", {{"ghosttrans", "42"}}, false));
}

// The settings after the eleven: each only where the file had it, in a fixed order, its value
// validated like the others'.
TEST_F(SettingsFile, OptionalKeysAreWrittenBackOnlyWhereTheFileHadThem) {
  struct Case {
    const char* file;
    const char* written;  // after the eleven
  } cases[] = {
      {"autotrans=9", ""},
      {"SCALE=1.5\r\ndwelltime=800", "scale=1.5\r\ndwelltime=800\r\n"},
      {"clicksound=1\r\ntrayicon=true", "trayicon=True\r\nclicksound=True\r\n"},
      {"monitor= HDMI-1 ", "monitor=HDMI-1\r\n"},
      {"monitor=", "monitor=\r\n"},
      {"scale=7\r\nscanmode=3\r\nscantime=5\r\ndwelltime=-1",
       "scale=1\r\ndwelltime=0\r\nscanmode=0\r\nscantime=1000\r\n"},
      {"scale=&H2", "scale=2\r\n"},
      // As for every key, a value that cannot be read stops reading there.
      {"dwelltime=500\r\nscale=big\r\nclicksound=1", "dwelltime=500\r\n"},
  };
  for (const Case& c : cases) {
    Load(c.file);
    ValidateSettings();
    const std::string text = SettingsText();
    const std::string eleven = "keypadcolnum=2\r\n";
    const std::size_t at = text.find(eleven);
    ASSERT_NE(at, std::string::npos) << c.file;
    EXPECT_EQ(text.substr(at + eleven.size()), c.written) << c.file;
  }
}

TEST_F(SettingsFile, AFractionIsReadAndWrittenAsTheUsersLocaleWritesIt) {
  platform::NumberFormat comma;
  comma.decimalSeparator = ",";
  comma.groupSeparator = ".";
  EXPECT_DOUBLE_EQ(platform::CDblText("1,25", comma), 1.25);
  EXPECT_EQ(platform::StrDouble(1.25, comma), "1,25");
  EXPECT_EQ(platform::StrDouble(0.1, platform::NumberFormat{}), "0.1");
  EXPECT_EQ(platform::StrDouble(3, comma), "3");
  EXPECT_THROW(platform::CDblText("1e999", platform::NumberFormat{}), platform::RuntimeError);
}

TEST_F(SettingsFile, KeepSettingHasAnOptionalKeyWritten) {
  Load("autotrans=9");
  EXPECT_FALSE(SettingInFile("rememberplace"));
  padState.rememberPlace = -1;
  KeepSetting("rememberplace");
  EXPECT_TRUE(SettingInFile("rememberplace"));
  EXPECT_TRUE(SettingsText().ends_with("keypadcolnum=0\r\nrememberplace=True\r\n"));
}

TEST_F(SettingsFile, SplitAtFirst) {
  struct Case {
    const char* text;
    const char* head;
    const char* rest;
  };
  const Case cases[] = {{"a=b", "a", "b"},   {"=b", "", "b"}, {"=", "", ""},   {"abc", "abc", ""},
                        {"a==b", "a", "=b"}, {"", "", ""},    {"a=", "a", ""}, {"A=b=", "A", "b="}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(SplitAtFirst(text, '='), c.head);
    EXPECT_EQ(text, c.rest);
  }
}

TEST_F(SettingsFile, WriteTextFileAddsALineEnd) {
  EXPECT_TRUE(WriteTextFile(File(), "x"));
  EXPECT_EQ(ReadFileBytes(File()), "x\r\n");
  EXPECT_FALSE(WriteTextFile((dir_ / "missing" / "f").string(), "x"));
}

#ifndef _WIN32
// Pointing the limit on file size below the settings text makes every write fail, even
// for root, as a full disk does.
TEST_F(SettingsFile, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  WriteFileBytes(File(), "'old\r\n");
  padState.ghostTrans = 77;
  {
    const FileSizeLimit limit(16);
    ASSERT_TRUE(limit.Set());
    SaveSettings(File());
  }
  EXPECT_EQ(ReadFileBytes(File()), "'old\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"settings.ini"});
  // A directory in the file's place stays as it is.
  fs::remove(File());
  fs::create_directory(File());
  SaveSettings(File());
  EXPECT_TRUE(fs::is_directory(File()));
  EXPECT_EQ(Entries(), std::vector<std::string>{"settings.ini"});
}

TEST_F(SettingsFile, ReadOnlyDirectoryKeepsTheOldFile) {
  WriteFileBytes(File(), "'old\r\n");
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  AsUnprivileged([&] {
    ::testing::internal::CaptureStderr();
    SaveSettings(File());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, platform::App::Title() + ": " + File() + " cannot be written (" +
                        std::strerror(EACCES) + "); the settings are not saved\n");
  });
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(ReadFileBytes(File()), "'old\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"settings.ini"});
}
#endif

// The program's own start-up and shutdown, on the headless backend.
TEST(SettingsFileProgram, NoFileGivesTheDefaultsWrittenAtExit) {
  SimProgram p;
  EXPECT_FALSE(p.SettingsExist());
  frmTastra().Unload();
  EXPECT_EQ(p.ReadSettings(), kDefaultSettingsFile);
}

// The damaged file of a user: what was read is used, a line says where reading stopped, and
// at exit the file as it was goes to settings.ini.bak before the settings are saved.
TEST(SettingsFileProgram, AFileReadOnlyInPartIsToldAndKept) {
  SimOptions options;
  options.settings =
      "' my colours\r\nkeybgdcolor=255\r\nnormaltrans=oops\r\n// keep this note\r\n"
      "ghosttrans=90\r\nsymmode=True\r\n";
  ::testing::internal::CaptureStderr();
  SimProgram p(options);
  const std::string atStart = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(atStart, "tastra3: " + p.SettingsFile() +
                         ": reading stopped at line 3, which has a value that cannot be read; "
                         "the settings from there on are not used\n");
  EXPECT_EQ(padState.keyBgdColor, 255);
  EXPECT_EQ(padState.ghostTrans, 30);
  ::testing::internal::CaptureStderr();
  frmTastra().Unload();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tastra3: " + p.SettingsFile() + " as it was is kept in " + p.SettingsFile() +
                ".bak\n");
  EXPECT_EQ(ReadFileBytes(p.SettingsFile() + ".bak"), *options.settings);
  const std::string saved = p.ReadSettings();
  EXPECT_TRUE(saved.starts_with("' my colours\r\n\r\nkeybgdcolor=255\r\n")) << saved;
}

TEST(SettingsFileProgram, CommentsGoToTheTopAndASecondRoundTripChangesNoByte) {
  SimOptions options;
  options.settings =
      "KeyBgdColor=8421504\n"
      "' colours\n"
      "keyfgdcolor=0\n"
      "unknown=1\n"
      "normaltrans=200\n"
      "* alpha\n"
      "symmode=true\n"
      "// zones\n"
      "keypadrownum=3\n";
  const std::string first =
      "' colours\r\n"
      "* alpha\r\n"
      "// zones\r\n"
      "\r\n"
      "keybgdcolor=8421504\r\n"
      "keyfgdcolor=0\r\n"
      "keyfgdpressedcolor=0\r\n"
      "normaltrans=200\r\n"
      "ghosttrans=30\r\n"
      "autotrans=1\r\n"
      "symmode=True\r\n"
      "autohidetime=5\r\n"
      "autohidemode=0\r\n"
      "keypadrownum=3\r\n"
      "keypadcolnum=2\r\n"
      "\r\n";
  {
    SimProgram p(options);
    frmTastra().Unload();
    EXPECT_EQ(p.ReadSettings(), first);
  }
  options.settings = first;
  SimProgram p(options);
  frmTastra().Unload();
  EXPECT_EQ(p.ReadSettings(), first);
}

}  // namespace
}  // namespace tastra::testing
