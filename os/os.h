// What the runtime asks of the operating system: paths, files and the user's number format.
// One implementation per system, in os/posix/ and os/win32/; paths are UTF-8 everywhere.
#pragma once

#include <cstdio>
#include <string>

namespace platform::os {

char PathSeparator();
// The user's folder for programs' settings: $XDG_CONFIG_HOME (absolute) or ~/.config;
// %APPDATA% on Windows. Empty when none is known.
std::string UserConfigBase();
// The user's folder for programs' state kept between runs: $XDG_STATE_HOME (absolute) or
// ~/.local/state; %LOCALAPPDATA% on Windows. Empty when none is known.
std::string UserStateBase();

// Whether new files can be made in the directory, as the file system says for this user.
bool DirectoryWritable(const std::string& dir);
// True for a regular file (also through links); false for anything else or nothing.
bool FileExists(const std::string& path);
// True when something other than a regular file is at the path, links followed: a folder, a
// FIFO, a device, a link that loops. False for a regular file or nothing (a dangling link).
bool NotARegularFile(const std::string& path);
// Makes the directory and its missing parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path);
// A regular file opened for reading bytes; nullptr for anything else, without blocking on a
// FIFO or a device in its place. why (when given) gets the system's reason the open failed.
std::FILE* OpenRegularFile(const std::string& path, std::string* why = nullptr);
// Replaces the file at path by bytes so that a crash leaves the old file or the new one
// (runtime/textfile.h says how). mode, where given, is what the file's permissions become,
// an old file's too (0600 for a secret); else an old file keeps its own and a new one gets
// what a plain open would. Windows has no such bits.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes, std::string* why,
                           int mode = -1);
// A new file at `to` holding what the regular file `from` holds, copied a piece at a time
// (runtime/textfile.h says how).
bool CopyFileAtomically(const std::string& from, const std::string& to, std::string* why,
                        bool* fromFailed);
// The file moves to a free name in the same folder; why gets the system's reason when not.
bool RenameFile(const std::string& from, const std::string& to, std::string* why);
bool RemoveFile(const std::string& path, std::string* why);

// One line for the user, "title: line", on stderr; where nobody would read it there (a
// Windows program started without a console or a file for its output) in a message box.
void SayToUser(const std::string& line, const std::string& title);
// The answer to --help or --version on stdout; a Windows program with no stdout writes to
// the console it was started from, or, without one, shows the text in a message box.
void AnswerOnStdout(const std::string& text, const std::string& title);

// The separators of the user's locale as it writes numbers; empty when unknown.
struct NumberSeparators {
  std::string decimal;
  std::string group;
};
NumberSeparators UserNumberSeparators();

}  // namespace platform::os
