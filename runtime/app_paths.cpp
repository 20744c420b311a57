#include "runtime/app_paths.h"

#include <optional>
#include <string>

#include "os/os.h"
#include "runtime/runtime.h"
#include "runtime/runtime_internal.h"

namespace platform {

namespace {

// An empty dir must not yield "/name", a path at the root.
std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return {};
  return dir + App::PathSeparator() + name;
}

}  // namespace

#ifndef TASTRA_SHARE_FROM_BIN
#define TASTRA_SHARE_FROM_BIN "../share"
#endif

namespace App {
bool PathWritable() { return CurrentBackend().ProgramDirectoryWritable(); }
// Asked once a run: a program uninstalled while it runs still keeps its settings where an
// installed one does, not in the folder the uninstall leaves behind.
bool Installed() {
  std::optional<bool>& installed = internal::State().installed;
  if (!installed) installed = FileExists(InstallMarker());
  return *installed;
}
std::string InstallMarker() {
  std::string share = TASTRA_SHARE_FROM_BIN;
  for (char& c : share)
    if (c == '/') c = PathSeparator();
  return Join(Join(Join(Path(), share), Title()), "installed");
}
std::string ConfigDirectory() { return Join(os::UserConfigBase(), Title()); }
}  // namespace App

bool DirectoryWritable(const std::string& dir) { return os::DirectoryWritable(dir); }
bool FileExists(const std::string& path) { return os::FileExists(path); }
bool NotARegularFile(const std::string& path) { return os::NotARegularFile(path); }
bool MakeDirectories(const std::string& path) { return os::MakeDirectories(path); }

}  // namespace platform
