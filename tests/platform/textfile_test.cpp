/*
 * Checks the line reader and the atomic file replacement against real files on disk. The fixture
 * gives each test its own directory under the system's temporary folder, and its helpers write,
 * read and list files there in binary mode, so bytes compare exactly. Reader tests go through
 * Lines, which stores the input, drains the reader and returns the lines. Replacement tests look
 * at the target's content and mostly at the directory listing too, where a leftover temporary file
 * would show up as an extra name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("tastra-files-" + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The error code overloads keep teardown from throwing. Owner rights come back first because a
    // test may stop while the directory is still read-only, and then its entries could not be
    // removed.
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    // Directory iteration has no specified order, so the names are sorted before they are
    // compared.
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> Lines(const std::string& bytes) const {
    Write("in.txt", bytes);
    platform::TextFileReader r;
    EXPECT_TRUE(r.Open(Path("in.txt")));
    std::vector<std::string> lines;
    std::string line;
    while (r.LineInput(line)) lines.push_back(line);
    EXPECT_TRUE(r.Eof());
    r.Close();
    return lines;
  }
  fs::path dir_;
};

using V = std::vector<std::string>;
using TextFiles = TempDir;

TEST_F(TextFiles, LinesEndAtCrLfCrOrLf) {
  EXPECT_EQ(Lines(""), V{});
  EXPECT_EQ(Lines("a"), V{"a"});
  EXPECT_EQ(Lines("a\r\n"), V{"a"});
  EXPECT_EQ(Lines("a\r\nb\rc\nd"), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(Lines("a\r\n\r\n"), (V{"a", ""}));
  // Only a CR directly followed by LF is one break: this input splits into LF, CR and CR LF, hence
  // three empty lines. LF CR in the next case is two breaks.
  EXPECT_EQ(Lines("\n\r\r\n"), (V{"", "", ""}));
  EXPECT_EQ(Lines("a\n\rb"), (V{"a", "", "b"}));
}

TEST_F(TextFiles, EveryOtherByteBelongsToTheLine) {
  // Nine bytes are the eight written plus the literal's closing zero, so the line both contains
  // and ends with a zero byte.
  const std::string odd("x\0y\xff\xfe\xc3(\x80", 9);
  EXPECT_EQ(Lines(odd + "\r\n" + odd), (V{odd, odd}));
  const std::string huge(5 * 1024 * 1024, 'k');
  EXPECT_EQ(Lines(huge + "\nz"), (V{huge, "z"}));
}

TEST_F(TextFiles, AbsentFileOrDirectoryDoesNotOpen) {
  platform::TextFileReader r;
  EXPECT_FALSE(r.Open(Path("absent.txt")));
  EXPECT_TRUE(r.Eof());
  std::string line = "old";
  EXPECT_FALSE(r.LineInput(line));
  fs::create_directory(Path("sub"));
  EXPECT_FALSE(r.Open(Path("sub")));
}

using AtomicReplace = TempDir;

TEST_F(AtomicReplace, WritesExactBytesAndLeavesNoTemporaryFile) {
  const std::string bytes("one\r\ntwo\0\r\n", 11);
  // The three calls go from no file to 11 bytes, then to one byte and to none, so nothing of a
  // longer predecessor may remain.
  ASSERT_TRUE(platform::ReplaceFileAtomically(Path("f.ini"), bytes));
  EXPECT_EQ(Read("f.ini"), bytes);
  ASSERT_TRUE(platform::ReplaceFileAtomically(Path("f.ini"), "x"));
  EXPECT_EQ(Read("f.ini"), "x");
  ASSERT_TRUE(platform::ReplaceFileAtomically(Path("f.ini"), ""));
  EXPECT_EQ(Read("f.ini"), "");
  EXPECT_EQ(Entries(), V{"f.ini"});
}

TEST_F(AtomicReplace, MissingDirectoryFails) {
  EXPECT_FALSE(platform::ReplaceFileAtomically(Path("no/such/dir/f.ini"), "x"));
  EXPECT_EQ(Entries(), V{});
}

TEST_F(AtomicReplace, TargetThatIsADirectoryStaysAndNoTemporaryRemains) {
  fs::create_directory(Path("f.ini"));
  Write("f.ini/keep", "k");
  EXPECT_FALSE(platform::ReplaceFileAtomically(Path("f.ini"), "x"));
  EXPECT_EQ(Entries(), V{"f.ini"});
  EXPECT_EQ(Read("f.ini/keep"), "k");
}

#ifndef _WIN32
TEST_F(AtomicReplace, KeepsTheFilesPermissions) {
  Write("f.ini", "old");
  fs::permissions(Path("f.ini"), fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(platform::ReplaceFileAtomically(Path("f.ini"), "new"));
  EXPECT_EQ(fs::status(Path("f.ini")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

// A full disk, even for root: writes beyond the file size limit fail.
TEST_F(AtomicReplace, FailedWriteKeepsTheOldFileWhole) {
  Write("f.ini", "old settings");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write returns an error instead.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit drops, so it can be raised again without privileges.
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = platform::ReplaceFileAtomically(Path("f.ini"), std::string(4096, 'n'));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Read("f.ini"), "old settings");
  EXPECT_EQ(Entries(), V{"f.ini"});
}

TEST_F(AtomicReplace, ReadOnlyDirectoryOrFileKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes regardless of permissions";
  Write("f.ini", "old");
  fs::permissions(Path("f.ini"), fs::perms::owner_read);
  // On POSIX a rename needs write access to the directory only, so a read-only target has to be
  // refused by a check of its own.
  EXPECT_FALSE(platform::ReplaceFileAtomically(Path("f.ini"), "new"));
  EXPECT_EQ(Read("f.ini"), "old");
  fs::permissions(Path("f.ini"), fs::perms::owner_read | fs::perms::owner_write);
  // Now the reverse: the file is writable, but its directory can only be listed and entered and
  // takes no new entries.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(platform::ReplaceFileAtomically(Path("f.ini"), "new"));
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(Read("f.ini"), "old");
  EXPECT_EQ(Entries(), V{"f.ini"});
}
#endif

}  // namespace
