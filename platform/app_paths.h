// Where the program may keep its files: beside itself when it may write there, otherwise
// in the user's configuration folder.
#pragma once

#include <string>

namespace platform {

namespace App {
// Whether the program may create files in its own directory, App::Path().
bool PathWritable();
// The user's folder for this program's files: $XDG_CONFIG_HOME/<title>, else
// ~/.config/<title>; %APPDATA%\<title> on Windows. Empty when none is known.
std::string ConfigDirectory();
}  // namespace App

// Whether new files can be made in the directory, as the file system says for this user.
bool DirectoryWritable(const std::string& dir);
// True for a file, false for a folder or nothing.
bool FileExists(const std::string& path);
// Makes the directory and its missing parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path);

}  // namespace platform
