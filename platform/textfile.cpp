// Sequential text files, read as bytes: any byte is part of a line except the line ends.
#include <filesystem>
#include <string>

#include "platform/runtime.h"

namespace platform {

bool TextFileReader::Open(const std::string& path) {
  Close();
  std::error_code ec;
  // A directory opens for reading on some systems and then fails every read.
  if (std::filesystem::is_directory(path, ec)) return false;
  in_.open(path, std::ios::in | std::ios::binary);
  open_ = in_.is_open();
  return open_;
}

bool TextFileReader::Eof() {
  if (!open_) return true;
  return in_.rdbuf()->sgetc() == std::char_traits<char>::eof();
}

bool TextFileReader::LineInput(std::string& line) {
  line.clear();
  if (Eof()) return false;
  constexpr auto kEnd = std::char_traits<char>::eof();
  std::streambuf& buf = *in_.rdbuf();
  for (;;) {
    const int c = buf.sbumpc();
    if (c == kEnd || c == '\n') break;
    if (c == '\r') {
      if (buf.sgetc() == '\n') buf.sbumpc();
      break;
    }
    line += static_cast<char>(c);
  }
  return true;
}

void TextFileReader::Close() {
  if (in_.is_open()) in_.close();
  in_.clear();
  open_ = false;
}

}  // namespace platform
