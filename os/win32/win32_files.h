// What a file path names on Windows once every link on the way is followed.
#pragma once

#include <string>

namespace platform::win32 {

struct FinalFile {
  enum Kind {
    kAbsent,      // nothing there, or a link to nothing
    kDiskFile,    // a file on a disk; path is where it really is
    kNotAFile,    // a folder, a device, a pipe, or links that never end
    kUnreadable,  // anything else that stops the look
  };
  Kind kind;
  std::wstring path;
};

FinalFile ResolveFile(const std::wstring& path);

// The system's words for an error code, without the line end FormatMessage adds.
std::string SystemMessage(unsigned long error);

}  // namespace platform::win32
