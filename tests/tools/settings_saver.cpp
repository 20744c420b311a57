// Writes settings.ini the way the program's shutdown does, for the fault tests:
//   settings_saver loop DIR N     saves generations N, N+1, ... until killed
//   settings_saver once DIR N     saves generation N once, then reports and goes on
//   settings_saver check DIR      exit 0 when DIR/settings.ini is one whole generation
// A generation is a full settings file whose comments carry its number and some bulk, so a
// torn write cannot pass for a whole one.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/pad_state.h"
#include "core/settings_file.h"

namespace {

using tastra::padState;

constexpr int kBulkLines = 300;

void SetGeneration(long n) {
  tastra::ResetPadState();
  std::string comments = "' generation " + std::to_string(n) + "\r\n";
  for (int i = 0; i < kBulkLines; ++i)
    comments += "' line " + std::to_string(i) + " of generation " + std::to_string(n) + "\r\n";
  padState.settingsComments = comments;
  padState.keyBgdColor = static_cast<std::int32_t>(n % 0x1000000);
  padState.keyFgdColor = 0xFFFFFF;
  padState.keyFgdPressedColor = 255;
  padState.normalTrans = static_cast<std::int16_t>(1 + n % 255);
  padState.ghostTrans = 30;
  padState.autoTrans = 1;
  padState.symMode = n % 2 == 0 ? 0 : -1;
  padState.autoHideTime = 5;
  padState.keypadRowNum = 4;
  padState.keypadColNum = 2;
}

std::string Expected(long n) {
  SetGeneration(n);
  return tastra::SettingsText() + "\r\n";
}

std::string ReadBytes(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int Check(const std::string& path) {
  bool ok = false;
  const std::string bytes = ReadBytes(path, ok);
  if (!ok) {
    std::fprintf(stderr, "check: %s is missing\n", path.c_str());
    return 1;
  }
  const std::string head = "' generation ";
  if (bytes.rfind(head, 0) != 0) {
    std::fprintf(stderr, "check: %s is not a generation (%zu bytes)\n", path.c_str(), bytes.size());
    return 1;
  }
  const long n = std::strtol(bytes.c_str() + head.size(), nullptr, 10);
  if (bytes != Expected(n)) {
    std::fprintf(stderr, "check: generation %ld is torn (%zu of %zu bytes)\n", n, bytes.size(),
                 Expected(n).size());
    return 1;
  }
  std::printf("%ld\n", n);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: settings_saver loop|once DIR N | check DIR\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string path = std::string(argv[2]) + "/settings.ini";
  if (mode == "check") return Check(path);
  if (argc < 4) return 2;
  long n = std::strtol(argv[3], nullptr, 10);
  if (mode == "loop") {
    for (;; ++n) {
      SetGeneration(n);
      tastra::SaveSettings(path);
    }
  }
  if (mode != "once") return 2;
  SetGeneration(n);
  tastra::SaveSettings(path);
  // The save has no result of its own; what is on disk tells.
  bool ok = false;
  const bool saved = ReadBytes(path, ok) == Expected(n) && ok;
  std::printf("%s; running\n", saved ? "saved" : "not saved");
  return 0;
}
