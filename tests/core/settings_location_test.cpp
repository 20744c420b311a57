// Where the settings file is read and written: beside the program when it may write there,
// else in the user's configuration folder; the file to be written wins when reading.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "core/settings_file.h"
#include "pads/pads.h"
#include "runtime/app_paths.h"
#include "runtime/runtime.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/unprivileged.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tastra::testing {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* kConfigVariable = "APPDATA";
#else
constexpr const char* kConfigVariable = "XDG_CONFIG_HOME";
#endif

// A scratch folder that stands for the user's configuration folder.
class ScratchConfig {
 public:
  ScratchConfig() {
    static std::mt19937_64 rng{std::random_device{}()};
    root_ = fs::temp_directory_path() / ("tastra-config-" + std::to_string(rng()));
    fs::create_directories(root_);
    env_.emplace(kConfigVariable, root_.string());
  }
  ~ScratchConfig() {
    env_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string File(const std::string& app) const { return (root_ / app / "settings.ini").string(); }
  fs::path Root() const { return root_; }

 private:
  fs::path root_;
  std::optional<ScopedEnv> env_;
};

// The bytes the program writes with every default but normaltrans, after the comment.
std::string Saved(const std::string& comment, int normalTrans) {
  std::string text = kDefaultSettingsFile;
  const std::string defaultLine = "normaltrans=100\r\n";
  text.replace(text.find(defaultLine), defaultLine.size(),
               "normaltrans=" + std::to_string(normalTrans) + "\r\n");
  return (comment.empty() ? "" : comment + "\r\n") + text;
}

SimOptions NotStarted(const char* app) {
  SimOptions o;
  o.appName = app;
  o.start = false;
  return o;
}

enum Place { kNone, kBeside, kUser };

struct LocationCase {
  const char* name;
  bool installed;  // the install's marker beside the program
  bool writable;   // may the program create files in its own directory
  bool beside;     // a settings.ini next to the program at start-up
  bool user;       // one in the user's folder
  Place readFrom;  // whose settings the run starts with
  Place writeTo;
};

// Each file is one the program wrote before, told apart by its comment and normaltrans.
const std::string kBesideFile = Saved("' beside the program", 201);
const std::string kUserFile = Saved("' in the user's folder", 202);

const LocationCase kLocationCases[] = {
    {"portable, first run", false, true, false, false, kNone, kBeside},
    {"portable: its own file wins", false, true, true, true, kBeside, kBeside},
    {"portable: a user file carries over", false, true, false, true, kUser, kBeside},
    {"portable in a read-only folder, first run", false, false, false, false, kNone, kUser},
    {"portable in a read-only folder: a file beside gives the start", false, false, true, false,
     kBeside, kUser},
    {"portable in a read-only folder: the user's file wins", false, false, true, true, kUser,
     kUser},
    {"installed, first run", true, true, false, false, kNone, kUser},
    {"installed: a file beside gives the start", true, true, true, false, kBeside, kUser},
    {"installed: the user's own file wins", true, true, true, true, kUser, kUser},
    {"installed: the user's file", true, false, false, true, kUser, kUser},
};

// The program sits in <dir>/bin, as an install or an unpacked archive would have it.
std::string BinOf(const SimProgram& p) { return (fs::path(p.dir) / "bin").string(); }

void ExitProgram(SimProgram& p) {
  p.sim.Close(p.Now() + 0.1, p.Win(frmTastra()));
  p.Run(p.Now() + 0.5);
}

TEST(SettingsLocation, ReadsAndWritesWhereTheProgramMayKeepIt) {
  for (const char* app : {"tastra3", "tastra"}) {
    for (const LocationCase& c : kLocationCases) {
      SCOPED_TRACE(std::string(app) + ": " + c.name);
      ScratchConfig config;
      const std::string userFile = config.File(app);
      if (c.user) {
        fs::create_directories(fs::path(userFile).parent_path());
        WriteFileBytes(userFile, kUserFile);
      }
      SimOptions options;
      options.appName = app;
      options.configure = [&c, app](platform::sim::SimBackend& s) {
        const fs::path prefix = s.programDirectory;
        s.programDirectory = (prefix / "bin").string();
        s.programDirectoryWritable = c.writable;
        fs::create_directories(s.programDirectory);
        if (c.beside) WriteFileBytes((prefix / "bin" / "settings.ini").string(), kBesideFile);
        fs::create_directories(prefix / "share" / app);
        // The same folder with another program's marker, or none, is no install.
        WriteFileBytes((prefix / "share" / app / (c.installed ? "installed" : "other")).string(),
                       "x");
      };
      SimProgram p(options);
      const std::string besideFile = (fs::path(BinOf(p)) / "settings.ini").string();
      EXPECT_EQ(platform::App::Installed(), c.installed);
      const int readValue = c.readFrom == kBeside ? 201 : c.readFrom == kUser ? 202 : 100;
      EXPECT_EQ(padState.normalTrans, readValue);

      ExitProgram(p);

      const std::string expected = c.readFrom == kBeside ? kBesideFile
                                   : c.readFrom == kUser ? kUserFile
                                                         : Saved("", 100);
      const std::string written = c.writeTo == kBeside ? besideFile : userFile;
      EXPECT_EQ(ReadFileBytes(written), expected);
      // The other place keeps what it had, or stays empty.
      if (c.writeTo == kBeside) {
        EXPECT_EQ(ReadFileBytes(userFile), c.user ? kUserFile : "");
        if (!c.user) {
          EXPECT_FALSE(fs::exists(fs::path(userFile).parent_path()));
        }
      } else {
        EXPECT_EQ(ReadFileBytes(besideFile), c.beside ? kBesideFile : "");
        EXPECT_EQ(fs::exists(besideFile), c.beside);
      }
    }
  }
}

// Uninstalled while it runs, with its folder left writable (files in use stay): the program
// still saves into the user's folder, never beside itself.
TEST(SettingsLocation, AnUninstallWhileItRunsLeavesNoSettingsBesideIt) {
  ScratchConfig config;
  SimOptions options;
  std::string marker;
  options.configure = [&marker](platform::sim::SimBackend& s) {
    const fs::path prefix = s.programDirectory;
    s.programDirectory = (prefix / "bin").string();
    s.programDirectoryWritable = true;
    fs::create_directories(s.programDirectory);
    fs::create_directories(prefix / "share" / "tastra3");
    marker = (prefix / "share" / "tastra3" / "installed").string();
    WriteFileBytes(marker, "x");
  };
  SimProgram p(options);
  fs::remove(marker);
  ExitProgram(p);
  EXPECT_EQ(ReadFileBytes(config.File("tastra3")), Saved("", 100));
  EXPECT_FALSE(fs::exists(fs::path(BinOf(p)) / "settings.ini"));
}

#ifndef _WIN32
// A settings.ini linked from elsewhere is read and written through the link; a FIFO or a
// device in its place counts as absent and is left as it is, with one line on stderr.
TEST(SettingsLocation, ALinkIsFollowedAndWhatIsNoFileIsLeftAlone) {
  enum Kind { kLinkToFile, kLinkToDevice, kFifo };
  for (const Kind kind : {kLinkToFile, kLinkToDevice, kFifo}) {
    SCOPED_TRACE(kind);
    SimOptions options;
    options.start = false;
    SimProgram p(options);
    const std::string stored = p.dir + "/dotfiles/settings.ini";
    if (kind == kLinkToFile) {
      fs::create_directories(p.dir + "/dotfiles");
      WriteFileBytes(stored, kBesideFile);
      fs::permissions(stored, fs::perms::owner_read | fs::perms::owner_write);
      fs::create_symlink("dotfiles/settings.ini", p.SettingsFile());
    } else if (kind == kLinkToDevice) {
      fs::create_symlink("/dev/null", p.SettingsFile());
    } else {
      ASSERT_EQ(::mkfifo(p.SettingsFile().c_str(), 0600), 0);
    }
    StartProgram();
    ASSERT_TRUE(frmTastra().IsLoaded());
    EXPECT_EQ(padState.normalTrans, kind == kLinkToFile ? 201 : 100);
    padState.normalTrans = 150;
    ::testing::internal::CaptureStderr();
    ExitProgram(p);
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (kind == kLinkToFile) {
      EXPECT_EQ(said, "");
      EXPECT_TRUE(fs::is_symlink(p.SettingsFile()));
      EXPECT_EQ(ReadFileBytes(stored), Saved("' beside the program", 150));
      EXPECT_EQ(fs::status(stored).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write);
    } else {
      EXPECT_EQ(said, "tastra3: " + p.SettingsFile() +
                          " is not a regular file; the settings are not saved\n");
      EXPECT_EQ(kind == kFifo, fs::is_fifo(p.SettingsFile()));
      EXPECT_EQ(kind == kLinkToDevice, fs::is_symlink(p.SettingsFile()));
    }
  }
}
#endif

#ifndef _WIN32
TEST(SettingsLocation, TheUsersFolderIsMadeForTheUserAlone) {
  ScratchConfig config;
  SimOptions options;
  options.configure = [](platform::sim::SimBackend& s) { s.programDirectoryWritable = false; };
  SimProgram p(options);
  p.sim.Close(p.Now() + 0.1, p.Win(frmTastra()));
  p.Run(p.Now() + 0.5);
  const fs::path folder = config.Root() / "tastra3";
  ASSERT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(SettingsLocation, ConfigDirectoryFollowsTheXdgRules) {
  struct Case {
    std::optional<std::string> xdg;
    std::string expected;
  };
  const Case cases[] = {
      {"/xdg/config", "/xdg/config/tastra"},
      {std::nullopt, "/home/someone/.config/tastra"},
      {"", "/home/someone/.config/tastra"},
      {"relative/config", "/home/someone/.config/tastra"},  // not absolute: ignored
  };
  SimProgram p(NotStarted("tastra"));
  ScopedEnv home("HOME", "/home/someone");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg.value_or("(unset)"));
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(platform::App::ConfigDirectory(), c.expected);
  }
}
#endif

TEST(SettingsLocation, DirectoryWritableAsksTheFileSystem) {
  SimProgram p(NotStarted("tastra3"));
  const fs::path dir = p.dir;
  WriteFileBytes((dir / "a-file").string(), "x");
  EXPECT_TRUE(platform::DirectoryWritable(dir.string()));
  EXPECT_FALSE(platform::DirectoryWritable((dir / "missing").string()));
  EXPECT_FALSE(platform::DirectoryWritable((dir / "a-file").string()));
#ifdef _WIN32
  // The check makes a file to find out; it must not leave it behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
#else
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  AsUnprivileged([&] { EXPECT_FALSE(platform::DirectoryWritable(dir.string())); });
  fs::permissions(dir, fs::perms::owner_all);
#endif
}

TEST(SettingsLocation, MakeDirectoriesMakesEveryMissingParent) {
  SimProgram p(NotStarted("tastra3"));
  const fs::path deep = fs::path(p.dir) / "a" / "b" / "c";
  EXPECT_TRUE(platform::MakeDirectories(deep.string()));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(platform::MakeDirectories(deep.string()));  // already there
  WriteFileBytes((deep / "f").string(), "x");
  EXPECT_FALSE(platform::MakeDirectories((deep / "f").string()));
  EXPECT_TRUE(platform::FileExists((deep / "f").string()));
  EXPECT_FALSE(platform::FileExists(deep.string()));
}

}  // namespace
}  // namespace tastra::testing
