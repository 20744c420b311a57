/*
 * Checks reading text by lines, reading a file whole, replacing and copying files in one step, and
 * comparing files byte for byte, using real files on disk. Each test gets a new temporary
 * directory from one shared fixture, writes its input there, calls the platform function, then
 * looks at the bytes, modes, links and names left behind. The fixture has three aliases, so the
 * tests fall into three named suites with the same setup. Failures are provoked for real, with
 * missing folders, odd file kinds, a file size limit and dropped privileges. Much of this depends
 * on POSIX calls and is built only where they exist.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "os/os.h"
#include "runtime/textfile.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/unprivileged.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// gtest builds a new object for every test, so dir_ is not shared between tests and they may run
// in any order.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // The random number keeps test processes that run at the same time out of each other's
    // directories.
    dir_ = fs::temp_directory_path() / ("tastra-files-" + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // A test that takes write permission off the directory may stop before it gives it back, and
    // the entries could not be deleted then. The error code overloads keep a failed cleanup from
    // throwing.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // code under test sees the whole file. Binary mode stops Windows from turning LF into CR LF.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  // An absent file also reads as "", so a test that expects an empty file needs Entries() as well
  // to show that it exists.
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    // The iterator gives names in no fixed order, hence the sort. It does not descend into
    // folders, so a file left in a subfolder would not show here.
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Sends the bytes through a real file and a reader built without limits, and also checks that
  // the reader reports the end once LineInput has returned false.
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
  // An empty file has no lines at all, and a line end closes a line without starting another:
  // "a\r\n" is one line, not "a" and "".
  EXPECT_EQ(Lines(""), V{});
  EXPECT_EQ(Lines("a"), V{"a"});
  EXPECT_EQ(Lines("a\r\n"), V{"a"});
  // The parentheses around V{...} are for the preprocessor, which would otherwise take the commas
  // inside the braces as macro argument separators.
  EXPECT_EQ(Lines("a\r\nb\rc\nd"), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(Lines("a\r\n\r\n"), (V{"a", ""}));
  // LF, a lone CR and then the pair CR LF make three line ends, so three empty lines.
  EXPECT_EQ(Lines("\n\r\r\n"), (V{"", "", ""}));
  // LF CR is not a pair: LF ends "a", CR ends an empty line, and "b" runs to the end of the file.
  EXPECT_EQ(Lines("a\n\rb"), (V{"a", "", "b"}));
}

TEST_F(TextFiles, EveryOtherByteBelongsToTheLine) {
  // The length is passed because of the NUL inside; without it the string would stop after "x".
  // The high bytes are not valid UTF-8 and must come through unchanged.
  const std::string odd("x\0y\xff\xfe\xc3(\x80", 9);
  EXPECT_EQ(Lines(odd + "\r\n" + odd), (V{odd, odd}));
  // A line of 5 MiB has to pass in one piece when no limits are given.
  const std::string huge(5 * 1024 * 1024, 'k');
  EXPECT_EQ(Lines(huge + "\nz"), (V{huge, "z"}));
}

TEST_F(TextFiles, AbsentFileOrDirectoryDoesNotOpen) {
  platform::TextFileReader r;
  EXPECT_FALSE(r.Open(Path("absent.txt")));
  // A reader whose Open failed behaves like one at the end of its file, so a read loop over it
  // simply does nothing.
  EXPECT_TRUE(r.Eof());
  std::string line = "old";
  EXPECT_FALSE(r.LineInput(line));
  fs::create_directory(Path("sub"));
  EXPECT_FALSE(r.Open(Path("sub")));
}

#ifndef _WIN32
// A FIFO must not hold up the opening (nothing ever writes to it); a device, a link to one
// and a folder count as absent, a link to a file opens.
TEST_F(TextFiles, OnlyARegularFileOpens) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  // The open runs on its own thread so that a blocking open shows up as a timeout here instead of
  // hanging the test.
  auto opened = std::async(std::launch::async, [this] {
    platform::TextFileReader r;
    return r.Open(Path("fifo"));
  });
  if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "opening a FIFO blocks";
    // Opening the write end releases a reader stuck in open. Without it the wait below, or the
    // destructor of the future, would never return.
    const int unblock = ::open(Path("fifo").c_str(), O_WRONLY);  // lets the opener return
    opened.wait();
    ::close(unblock);
  } else {
    EXPECT_FALSE(opened.get());
  }
  fs::create_symlink("/dev/zero", Path("zero"));
  fs::create_directory(Path("sub"));
  Write("file", "a\r\nb");
  fs::create_symlink(Path("file"), Path("link"));
  platform::TextFileReader r;
  for (const char* other : {"/dev/null", "/dev/zero"}) EXPECT_FALSE(r.Open(other)) << other;
  EXPECT_FALSE(r.Open(Path("zero")));
  EXPECT_FALSE(r.Open(Path("sub")));
  // An assertion, not an expectation, because the read below needs an open file.
  ASSERT_TRUE(r.Open(Path("link")));
  std::string line;
  EXPECT_TRUE(r.LineInput(line));
  EXPECT_EQ(line, "a");
}
#endif

// Limits of 4 bytes a line and 10 in all.
TEST_F(TextFiles, ReadingStopsAtALimitWithTheLinesBeforeIt) {
  struct Case {
    const char* name;
    std::string bytes;
    V lines;
    bool overLimit;
  };
  // Line ends count towards the total but not towards the line. "abcd\r\nefg" has a line of 4 and
  // 9 bytes in all, so it passes. In "ab\r\ncd\r\nefgh" the first two lines take 8 bytes and the
  // third would reach 12, so it is dropped whole rather than cut to "ef". In "abcd\r\nabc\r\n" the
  // CR is byte 10 and the LF byte 11: "abc" is complete and is given, yet the limit counts as
  // passed.
  const Case cases[] = {
      {"a line at the line limit", "abcd\r\nefg", {"abcd", "efg"}, false},
      {"a line past it", "ab\r\nabcde\r\nx", {"ab"}, true},
      {"exactly the total", "abc\r\ndef\r\n", {"abc", "def"}, false},
      {"exactly the total without a last line end", "abcd\r\nefgh", {"abcd", "efgh"}, false},
      {"a line across the total", "ab\r\ncd\r\nefgh", {"ab", "cd"}, true},
      {"the LF of a CR LF just past the total", "abcd\r\nabc\r\n", {"abcd", "abc"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("in.txt", c.bytes);
    platform::TextFileReader r(4, 10);
    ASSERT_TRUE(r.Open(Path("in.txt")));
    V lines;
    std::string line;
    while (r.LineInput(line)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(r.OverLimit(), c.overLimit);
    // Stopping at a limit looks like the end of the file to the read loop, so a caller has to ask
    // OverLimit() to tell the two apart.
    EXPECT_TRUE(r.Eof());
    EXPECT_FALSE(r.LineInput(line));
    // A failed read empties the string, so the last line cannot be mistaken for a new one.
    EXPECT_EQ(line, "");
  }
}

using AtomicReplace = TempDir;

TEST_F(AtomicReplace, WritesExactBytesAndLeavesNoTemporaryFile) {
  // The length of 11 takes in the NUL after "two" and the CR LF that follows it.
  const std::string bytes("one\r\ntwo\0\r\n", 11);
  ASSERT_TRUE(platform::ReplaceFileAtomically(Path("f.ini"), bytes));
  EXPECT_EQ(Read("f.ini"), bytes);
  // Shorter content over longer would show any tail left from the old file.
  ASSERT_TRUE(platform::ReplaceFileAtomically(Path("f.ini"), "x"));
  EXPECT_EQ(Read("f.ini"), "x");
  ASSERT_TRUE(platform::ReplaceFileAtomically(Path("f.ini"), ""));
  EXPECT_EQ(Read("f.ini"), "");
  EXPECT_EQ(Entries(), V{"f.ini"});
}

TEST_F(AtomicReplace, MissingDirectoryFails) {
  EXPECT_FALSE(platform::ReplaceFileAtomically(Path("no/such/dir/f.ini"), "x"));
  // The missing folders are not made on the way either.
  EXPECT_EQ(Entries(), V{});
}

TEST_F(AtomicReplace, TargetThatIsADirectoryStaysAndNoTemporaryRemains) {
  fs::create_directory(Path("f.ini"));
  // Something inside the folder shows that it was not emptied or swapped for a new one.
  Write("f.ini/keep", "k");
  EXPECT_FALSE(platform::ReplaceFileAtomically(Path("f.ini"), "x"));
  EXPECT_EQ(Entries(), V{"f.ini"});
  EXPECT_EQ(Read("f.ini/keep"), "k");
}

// The reason a failed replace gives is the system's, for the message the caller prints.
TEST_F(AtomicReplace, AFailureSaysWhy) {
  std::string why;
  EXPECT_FALSE(platform::ReplaceFileAtomically(Path("no/such/dir/f.ini"), "x", &why));
#ifdef _WIN32
  EXPECT_FALSE(why.empty());
  // Windows system messages commonly end in a line break, which must not reach the caller's own
  // message.
  EXPECT_EQ(why.find_first_of("\r\n"), std::string::npos) << why;
#else
  EXPECT_EQ(why, std::strerror(ENOENT));
  struct Case {
    const char* name;
    std::string path;
    int error;
  };
  fs::create_directory(Path("dir.ini"));
  // Here the folder the link leads to is missing, which is an error. A link to a missing file in
  // an existing folder is not: the file is then created, as WritesThroughLinks checks.
  fs::create_symlink("nowhere/f.ini", Path("dangling.ini"));
  fs::create_symlink("loop.ini", Path("loop.ini"));
  const Case cases[] = {
      {"a folder in the file's place", Path("dir.ini"), EISDIR},
      {"a link into a folder that does not exist", Path("dangling.ini"), ENOENT},
      {"a link to itself", Path("loop.ini"), ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so that the reason from the case before cannot pass for this one.
    why.clear();
    EXPECT_FALSE(platform::ReplaceFileAtomically(c.path, "x", &why));
    EXPECT_EQ(why, std::strerror(c.error));
  }
  // A write the file size limit stops, as a full disk would.
  Write("f.ini", "old");
  why.clear();
  {
    // 4096 bytes against a limit of 1024 fail partway through. The block ends the limit's lifetime
    // before the checks that follow.
    const FileSizeLimit limit(1024);
    ASSERT_TRUE(limit.Set());
    EXPECT_FALSE(platform::ReplaceFileAtomically(Path("f.ini"), std::string(4096, 'n'), &why));
  }
  EXPECT_EQ(why, std::strerror(EFBIG));
  EXPECT_EQ(Read("f.ini"), "old");
  // The directory stays writable, so a rename over the file would be allowed. The refusal must
  // therefore come from the file's own mode.
  fs::permissions(Path("f.ini"), fs::perms::owner_read);
  // Root passes permission checks whatever the mode says, so the refusal can only be seen without
  // privileges.
  tastra::testing::AsUnprivileged([&] {
    why.clear();
    EXPECT_FALSE(platform::ReplaceFileAtomically(Path("f.ini"), "new", &why));
    EXPECT_EQ(why, std::strerror(EACCES));
  });
  fs::permissions(Path("f.ini"), fs::perms::owner_read | fs::perms::owner_write);
#endif
}

#ifdef __linux__
// A read that fails is told from the end of the file: the process's own memory from address
// 0 opens as a regular file, and every read of it fails.
TEST_F(TextFiles, AReadErrorIsNoEndOfFile) {
  platform::TextFileReader r;
  std::string line = "stale";
  ASSERT_TRUE(r.Open("/proc/self/mem"));
  EXPECT_FALSE(r.LineInput(line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(r.ReadError(), EIO);
  EXPECT_FALSE(r.OverLimit());
  Write("f.ini", "a\r\n");
  // The same reader is opened again: a successful Open must clear the earlier error, and reaching
  // the end must leave it at 0.
  ASSERT_TRUE(r.Open(Path("f.ini")));
  EXPECT_TRUE(r.LineInput(line));
  EXPECT_FALSE(r.LineInput(line));
  EXPECT_EQ(r.ReadError(), 0);
}
#endif

TEST_F(TextFiles, ReadFileWholeGivesEveryByteUpToItsBound) {
  const std::string bytes("a\r\nb\0c\n\xff", 8);
  Write("f.ini", bytes);
  const std::string big(40000, 'q');
  Write("big.ini", big);
  fs::create_directory(Path("dir.ini"));
  struct Case {
    const char* name;
    std::string path;
    std::size_t bound;
    bool ok;
    std::string read;
  };
  // The bound is inclusive: 8 bytes with a bound of 8 succeed, with 7 they fail instead of being
  // cut short. Likewise 40000 bytes fail at 39999.
  const Case cases[] = {
      {"all", Path("f.ini"), SIZE_MAX, true, bytes},
      {"exactly the bound", Path("f.ini"), bytes.size(), true, bytes},
      {"one past the bound", Path("f.ini"), bytes.size() - 1, false, ""},
      {"several reads", Path("big.ini"), SIZE_MAX, true, big},
      {"past the bound after several reads", Path("big.ini"), 39999, false, ""},
      {"absent", Path("none.ini"), SIZE_MAX, false, ""},
      {"a folder", Path("dir.ini"), SIZE_MAX, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string read = "stale";
    EXPECT_EQ(platform::ReadFileWhole(c.path, read, c.bound), c.ok);
    // What the string holds after a failure is not checked, so callers should not rely on it.
    if (c.ok) {
      EXPECT_EQ(read, c.read);
    }
  }
}

#ifndef _WIN32
// Modes that neither a new file (0666 less the umask) nor mkstemp (0600) would give.
TEST_F(AtomicReplace, KeepsTheFilesPermissions) {
  // The modes are 0640 and 0602. A usual umask of 022 would strip the write bit for others when a
  // file is created, so the mode has to be set explicitly.
  for (const fs::perms mode :
       {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Write("f.ini", "old");
    fs::permissions(Path("f.ini"), mode);
    ASSERT_TRUE(platform::ReplaceFileAtomically(Path("f.ini"), "new"));
    EXPECT_EQ(fs::status(Path("f.ini")).permissions() & fs::perms::all, mode);
    EXPECT_EQ(Read("f.ini"), "new");
  }
}

// A mode asked for is what the file ends with, whatever it had before, and a new one too.
TEST_F(AtomicReplace, AModeAskedForTightensTheFile) {
  const fs::perms mine = fs::perms::owner_read | fs::perms::owner_write;
  Write("old.txt", "old");
  // Starts at 0777, so the result of 0600 cannot come from keeping the old mode.
  fs::permissions(Path("old.txt"), fs::perms::all);
  for (const char* name : {"old.txt", "new.txt"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(platform::os::ReplaceFileAtomically(Path(name), "secret", nullptr, 0600));
    EXPECT_EQ(fs::status(Path(name)).permissions() & fs::perms::all, mine);
    EXPECT_EQ(Read(name), "secret");
  }
}

// A full disk, even for root: writes beyond the file size limit fail.
TEST_F(AtomicReplace, FailedWriteKeepsTheOldFileWhole) {
  Write("f.ini", "old settings");
  {
    const FileSizeLimit limit(1024);
    ASSERT_TRUE(limit.Set());
    EXPECT_FALSE(platform::ReplaceFileAtomically(Path("f.ini"), std::string(4096, 'n')));
  }
  EXPECT_EQ(Read("f.ini"), "old settings");
  // The partly written temporary file has to be gone as well.
  EXPECT_EQ(Entries(), V{"f.ini"});
}

// Dotfile managers link the file from elsewhere: the link stays, the file it points to
// (through a relative link, an absolute one, or a chain) gets the bytes and keeps its mode.
TEST_F(AtomicReplace, WritesThroughLinks) {
  fs::create_directories(Path("store/sub"));
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it points to
    std::string target;
  };
  // In the chain, "sub/t.ini" is relative to the folder of store/l.ini, so it means
  // store/sub/t.ini. Resolved against the folder of f.ini it would miss the target.
  const Case cases[] = {
      {"relative", {{"f.ini", "store/sub/t.ini"}}, "store/sub/t.ini"},
      {"absolute", {{"f.ini", Path("store/t.ini")}}, "store/t.ini"},
      {"a chain", {{"f.ini", "store/l.ini"}, {"store/l.ini", "sub/t.ini"}}, "store/sub/t.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.target, "old");
    fs::permissions(Path(c.target), fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read);
    for (const auto& [link, to] : c.links) fs::create_symlink(to, Path(link));
    ASSERT_TRUE(platform::ReplaceFileAtomically(Path("f.ini"), "new"));
    EXPECT_EQ(Read(c.target), "new");
    for (const auto& [link, to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(Path(link))) << link;
      EXPECT_EQ(fs::read_symlink(Path(link)).string(), to);
    }
    EXPECT_EQ(fs::status(Path(c.target)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Entries() sees only the top directory, so this counts the files in store/sub: just the
    // target when it lives there, otherwise none. One more would be a leftover temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("store/sub")), fs::directory_iterator()),
              c.target == "store/sub/t.ini" ? 1 : 0);
    // The cases reuse the name f.ini, and create_symlink throws if the name is taken.
    for (const auto& [link, to] : c.links) fs::remove(Path(link));
    fs::remove(Path(c.target));
  }
  // A link to nothing yet: the file is made where it points.
  fs::create_symlink("store/new.ini", Path("f.ini"));
  ASSERT_TRUE(platform::ReplaceFileAtomically(Path("f.ini"), "made"));
  EXPECT_TRUE(fs::is_symlink(Path("f.ini")));
  EXPECT_EQ(Read("store/new.ini"), "made");
}

TEST_F(AtomicReplace, WhatIsNoRegularFileIsNeverReplaced) {
  ASSERT_EQ(::mkfifo(Path("fifo.ini").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", Path("null.ini"));
  fs::create_symlink("loop.ini", Path("loop.ini"));
  for (const char* name : {"fifo.ini", "null.ini", "loop.ini"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(platform::ReplaceFileAtomically(Path(name), "x"));
  }
  EXPECT_TRUE(fs::is_fifo(Path("fifo.ini")));
  EXPECT_EQ(fs::read_symlink(Path("null.ini")), "/dev/null");
  // Run as root, a replace that followed the link could put a plain file in place of the device
  // itself.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(Entries(), (V{"fifo.ini", "loop.ini", "null.ini"}));
}

// Owner and group of a file the program may write but does not own stay as they were; root
// gives the file away, and a child that is no longer root writes it.
TEST_F(AtomicReplace, KeepsTheFilesOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "cannot run on this machine: only root can give a file away";
  constexpr uid_t kOther = 54321;
  constexpr gid_t kOtherGroup = 54322;
  Write("store.ini", "old");
  // From here the file belongs to neither root nor the child below, and mode 0666 lets both write
  // it.
  ASSERT_EQ(::chown(Path("store.ini").c_str(), kOther, kOtherGroup), 0);
  ::chmod(Path("store.ini").c_str(), 0666);
  fs::create_symlink("store.ini", Path("f.ini"));
  ASSERT_TRUE(platform::ReplaceFileAtomically(Path("f.ini"), "by root"));
  struct stat st;
  ASSERT_EQ(::stat(Path("store.ini").c_str(), &st), 0);
  // A new file made by root would belong to root, so the owner has to be carried over.
  EXPECT_EQ(st.st_uid, kOther);
  EXPECT_EQ(st.st_gid, kOtherGroup);
  EXPECT_EQ(Read("store.ini"), "by root");

  ::chmod(dir_.c_str(), 0777);
  // Dropping root cannot be undone, so it happens in a child and the parent stays able to check
  // and clean up.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, since setgid is no longer allowed once the user is not root. The new
    // id, 54331, is neither the owner 54321 nor the group 54322. The child leaves by _exit, so it
    // runs none of the test program's exit handlers, and reports through its exit status.
    const bool dropped = ::setgid(kOther + 10) == 0 && ::setuid(kOther + 10) == 0;
    ::_exit(dropped && platform::ReplaceFileAtomically(Path("f.ini"), "by another") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(::stat(Path("store.ini").c_str(), &st), 0);
  // An unprivileged process cannot give a file away, so a renamed new file would belong to 54331.
  // The old owner remains only if the bytes went into the existing file.
  EXPECT_EQ(st.st_uid, kOther);
  EXPECT_EQ(st.st_gid, kOtherGroup);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_EQ(Read("store.ini"), "by another");
  EXPECT_TRUE(fs::is_symlink(Path("f.ini")));
  EXPECT_EQ(Entries(), (V{"f.ini", "store.ini"}));
}

TEST_F(AtomicReplace, ReadOnlyDirectoryOrFileKeepsTheOldFile) {
  Write("f.ini", "old");
  fs::permissions(Path("f.ini"), fs::perms::owner_read);
  tastra::testing::AsUnprivileged(
      [&] { EXPECT_FALSE(platform::ReplaceFileAtomically(Path("f.ini"), "new")); });
  EXPECT_EQ(Read("f.ini"), "old");
  fs::permissions(Path("f.ini"), fs::perms::owner_read | fs::perms::owner_write);
  // Now the file is writable and the directory is not. The replace must fail rather than fall back
  // to writing over the file in place.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  tastra::testing::AsUnprivileged(
      [&] { EXPECT_FALSE(platform::ReplaceFileAtomically(Path("f.ini"), "new")); });
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(Read("f.ini"), "old");
  EXPECT_EQ(Entries(), V{"f.ini"});
}
#endif

// A copy is the whole file or nothing: every byte, the source's permissions, no temporary
// file left, and on failure nothing at the new name and the reason, with which side failed.
using StreamedCopy = TempDir;

TEST_F(StreamedCopy, TheWholeFileOrNothing) {
  std::string big;
  // Counting numbers, each followed by a NUL, differ all along the file, so a piece lost, repeated
  // or out of order would show.
  for (int i = 0; big.size() < 200 * 1024; ++i) big += std::to_string(i) + '\0';
  Write("big", big);
  Write("empty", "");
  fs::create_directory(Path("folder"));
  struct Case {
    const char* name;
    std::string from, to;
    bool ok, fromFailed;
  };
  const Case cases[] = {
      {"past many pieces", "big", "copy", true, false},
      {"empty", "empty", "copy", true, false},
      {"a folder", "folder", "copy", false, true},
      {"nothing", "absent", "copy", false, true},
      {"into a folder that does not exist", "big", "no/copy", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the copy of the case before, so that a failed case starts without one.
    fs::remove(Path("copy"));
    std::string why;
    // Starts as the opposite of the expected value, so the call has to set it in every case,
    // success included.
    bool fromFailed = !c.fromFailed;
    EXPECT_EQ(platform::CopyFileAtomically(Path(c.from), Path(c.to), &why, &fromFailed), c.ok);
    EXPECT_EQ(fromFailed, c.fromFailed);
    EXPECT_EQ(why.empty(), c.ok) << why;
    if (c.ok) {
      EXPECT_EQ(Read("copy"), Read(c.from));
      EXPECT_EQ(Entries(), (V{"big", "copy", "empty", "folder"}));
    } else {
      EXPECT_EQ(Entries(), (V{"big", "empty", "folder"}));
    }
  }
}

#ifndef _WIN32
TEST_F(StreamedCopy, KeepsTheSourcesPermissionsAndAFullDiskLeavesNothing) {
  Write("f", std::string(4096, 'f'));
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(Path("f"), mode);
  ASSERT_TRUE(platform::CopyFileAtomically(Path("f"), Path("copy")));
  EXPECT_EQ(fs::status(Path("copy")).permissions() & fs::perms::all, mode);
  fs::remove(Path("copy"));
  std::string why;
  // The size limit stops the writing side, so this must be changed to false.
  bool fromFailed = true;
  {
    const FileSizeLimit limit(1024);
    ASSERT_TRUE(limit.Set());
    EXPECT_FALSE(platform::CopyFileAtomically(Path("f"), Path("copy"), &why, &fromFailed));
  }
  EXPECT_EQ(why, std::strerror(EFBIG));
  EXPECT_FALSE(fromFailed);
  EXPECT_EQ(Entries(), V{"f"});
}
#endif

// Compared a piece at a time: a difference anywhere, or a byte more on either side past a
// whole piece, tells them apart.
TEST_F(TextFiles, SameFileBytes) {
  const std::string piece(16 * 1024, 'p');
  // Lengths sit on and just past 16 KiB, where a comparison that stops after equal pieces would
  // miss one extra byte.
  struct Case {
    const char* name;
    std::string a, b;
    bool same;
  } cases[] = {
      {"equal, across pieces", piece + piece + "end", piece + piece + "end", true},
      {"both empty", "", "", true},
      {"the last byte differs", piece + "x", piece + "y", false},
      {"one byte more after a whole piece", piece, piece + "x", false},
      {"one byte fewer", piece + "x", piece, false},
      {"empty and not", "", "x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("a", c.a);
    Write("b", c.b);
    EXPECT_EQ(platform::SameFileBytes(Path("a"), Path("b")), c.same);
  }
  // The last case leaves "a" empty, so this also shows that an absent file does not count as equal
  // to an empty one.
  EXPECT_FALSE(platform::SameFileBytes(Path("a"), Path("absent")));
  EXPECT_FALSE(platform::SameFileBytes(Path("absent"), Path("a")));
}

}  // namespace
