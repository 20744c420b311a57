// Where the program may keep its files: beside itself when it may write there and was not
// installed, otherwise in the user's configuration folder.
#pragma once

#include <string>

namespace platform {

namespace App {
// Whether the program may create files in its own directory, App::Path().
bool PathWritable();
// Whether the program was installed (a package, or cmake --install) rather than unpacked or
// run from its build: the install puts InstallMarker() beside it. As it was the first time
// a run asked: an uninstall while the program runs changes nothing for it.
bool Installed();
// App::Path()/../share/<title>/installed in the usual layout: the data folder is found from
// the program's folder as the build's install directories place them.
std::string InstallMarker();
// The user's folder for this program's files: $XDG_CONFIG_HOME/<title>, else
// ~/.config/<title>; %APPDATA%\<title> on Windows. Empty when none is known.
std::string ConfigDirectory();
}  // namespace App

// Whether new files can be made in the directory, as the file system says for this user.
bool DirectoryWritable(const std::string& dir);
// True for a regular file (also through links); false for anything else or nothing.
bool FileExists(const std::string& path);
// True when something other than a regular file is at the path, links followed: a folder, a
// FIFO, a device, a link that loops. False for a regular file or nothing (a dangling link).
bool NotARegularFile(const std::string& path);
// Makes the directory and its missing parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path);

}  // namespace platform
