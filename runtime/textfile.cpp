// Sequential text files, read as bytes: any byte is part of a line except the line ends.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/textfile.h"

#include "os/os.h"

namespace platform {

namespace {

constexpr int kEnd = EOF;

}  // namespace

bool TextFileReader::Open(const std::string& path) {
  Close();
  file_ = os::OpenRegularFile(path, &openError_);
  return file_ != nullptr;
}

// Looks at the next byte without using it up: the byte goes back into the stream and total_ stays
// as it is. The end is tested before the limit, so with maxTotal_ 10 a file of 10 bytes ends
// normally, while an eleventh byte sets overLimit_.
int TextFileReader::Peek() {
  if (file_ == nullptr || overLimit_ || readError_ != 0) return kEnd;
  // A successful getc need not clear errno, so an old value could pass for the reason of this
  // failure.
  errno = 0;
  const int c = std::getc(file_);
  if (c == kEnd) {
    // Not the end of the file: what follows is unknown.
    if (std::ferror(file_)) readError_ = errno != 0 ? errno : EIO;
    return kEnd;
  }
  std::ungetc(c, file_);
  if (total_ >= maxTotal_) {
    overLimit_ = true;
    return kEnd;
  }
  return c;
}

int TextFileReader::Next() {
  const int c = Peek();
  if (c != kEnd) {
    std::getc(file_);
    ++total_;
  }
  return c;
}

bool TextFileReader::Eof() { return Peek() == kEnd; }

bool TextFileReader::LineInput(std::string& line) {
  line.clear();
  if (Eof()) return false;
  for (;;) {
    const int c = Next();
    if (c == kEnd || c == '\n') break;
    if (c == '\r') {
      // The LF of a CR LF beyond the limit is left for the next call to find.
      if (total_ < maxTotal_ && Peek() == '\n') Next();
      break;
    }
    // Tested before the byte is added: with maxLine_ 3, "abc" and its line end pass, and the "d"
    // of "abcd" ends the reading.
    if (line.size() >= maxLine_) overLimit_ = true;
    if (overLimit_) break;
    line += static_cast<char>(c);
  }
  if (!overLimit_ && readError_ == 0) return true;
  line.clear();
  return false;
}

// After a false return, bytes may still hold the pieces read before the failure.
bool ReadFileWhole(const std::string& path, std::string& bytes, std::size_t maxBytes) {
  bytes.clear();
  std::FILE* f = os::OpenRegularFile(path);
  if (f == nullptr) return false;
  char buf[16 * 1024];
  std::size_t n;
  bool ok = true;
  while (ok && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // bytes never exceeds maxBytes, so this subtraction cannot wrap; adding the two sizes could,
    // with maxBytes at SIZE_MAX.
    ok = n <= maxBytes - bytes.size();
    if (ok) bytes.append(buf, n);
  }
  ok = ok && std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

void TextFileReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  // The counters and error states start afresh for the next Open; the two limits stay for the
  // reader's lifetime.
  total_ = 0;
  overLimit_ = false;
  readError_ = 0;
  openError_.clear();
}

bool ReplaceFileAtomically(const std::string& path, const std::string& bytes, std::string* why) {
  return os::ReplaceFileAtomically(path, bytes, why);
}

bool CopyFileAtomically(const std::string& from, const std::string& to, std::string* why,
                        bool* fromFailed) {
  bool failed = false;
  const bool ok = os::CopyFileAtomically(from, to, why, &failed);
  if (fromFailed != nullptr) *fromFailed = failed;
  return ok;
}

bool SameFileBytes(const std::string& a, const std::string& b) {
  std::FILE* fa = os::OpenRegularFile(a);
  std::FILE* fb = fa != nullptr ? os::OpenRegularFile(b) : nullptr;
  bool same = fb != nullptr;
  char bufA[16 * 1024], bufB[16 * 1024];
  while (same) {
    const std::size_t n = std::fread(bufA, 1, sizeof bufA, fa);
    // One byte more than a gave is asked of b, so a longer b shows: 10 bytes against 11 compares
    // 11 with 10 and fails. After a full buffer the next round finds any surplus.
    same = std::fread(bufB, 1, n + 1 > sizeof bufB ? sizeof bufB : n + 1, fb) == n &&
           std::memcmp(bufA, bufB, n) == 0;
    if (n < sizeof bufA) break;
  }
  // A failed read also gives a short count, which the loop takes for the end.
  same = same && std::ferror(fa) == 0 && std::ferror(fb) == 0;
  if (fb != nullptr) std::fclose(fb);
  if (fa != nullptr) std::fclose(fa);
  return same;
}

bool RenameFile(const std::string& from, const std::string& to, std::string* why) {
  return os::RenameFile(from, to, why);
}

bool RemoveFile(const std::string& path, std::string* why) { return os::RemoveFile(path, why); }

}  // namespace platform
