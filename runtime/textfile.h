// Sequential text files: reading line by line, and replacing a file whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// Reads a text file line by line. A line ends at CR LF, CR or LF. Only a regular file
// opens: a FIFO, a device or a directory counts as absent, and opening never blocks.
class TextFileReader {
 public:
  // Reading ends, as at the end of the file, once a line grows past maxLine bytes or the
  // bytes read would pass maxTotal; the line cut short there is not handed out.
  explicit TextFileReader(std::size_t maxLine = SIZE_MAX, std::size_t maxTotal = SIZE_MAX)
      : maxLine_(maxLine), maxTotal_(maxTotal) {}
  ~TextFileReader() { Close(); }
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;
  // False when the file cannot be opened for reading (absent, no right, not a regular file);
  // OpenError() then has the system's reason.
  bool Open(const std::string& path);
  const std::string& OpenError() const { return openError_; }
  bool Eof();
  // The next line without its line end; false at the end, at a limit or on a read error
  // (a line a read error cut short is not handed out either).
  bool LineInput(std::string& line);
  void Close();
  // Whether reading ended at a limit rather than at the end of the file.
  bool OverLimit() const { return overLimit_; }
  // The errno of a read that failed, which ended reading; 0 while none has.
  int ReadError() const { return readError_; }

 private:
  int Next();
  int Peek();
  std::FILE* file_ = nullptr;
  std::size_t maxLine_;
  std::size_t maxTotal_;
  std::size_t total_ = 0;
  bool overLimit_ = false;
  int readError_ = 0;
  std::string openError_;
};

// Replaces the file at path by bytes so that a crash leaves the old file or the new one,
// whole: a temporary file in the same directory, flushed to disk, renamed over the old.
// On Linux the new file keeps the old one's mode, owner and group; on Windows it gets what
// its folder gives new files. A link is written through: the file it points to is
// replaced. Anything but a regular file at the path is left alone (false).
// On failure the old file stays, the temporary file is removed, and why (when given) gets
// the system's reason in words.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes,
                           std::string* why = nullptr);

// Makes a new file at `to` a copy of the regular file `from`, read and written a piece at a
// time, so that no file of any size is held whole; a crash leaves the whole copy at `to` or
// nothing. The copy has from's permissions. On failure nothing is left at `to`, why (when
// given) gets the system's reason, and fromFailed whether it was reading `from` that failed.
bool CopyFileAtomically(const std::string& from, const std::string& to, std::string* why = nullptr,
                        bool* fromFailed = nullptr);
// Whether two regular files hold the same bytes, compared a piece at a time; false when either
// cannot be read.
bool SameFileBytes(const std::string& a, const std::string& b);
// A file moved to a free name in its folder, or removed; why as above.
bool RenameFile(const std::string& from, const std::string& to, std::string* why = nullptr);
bool RemoveFile(const std::string& path, std::string* why = nullptr);

// The whole of a regular file, as bytes; false when it cannot be opened or read, or holds
// more than maxBytes.
bool ReadFileWhole(const std::string& path, std::string& bytes, std::size_t maxBytes = SIZE_MAX);

}  // namespace platform
