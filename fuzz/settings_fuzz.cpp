// The settings reader on any bytes: no crash, every field in its range after validation,
// and what it writes reads back to the same bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/pad_state.h"
#include "core/settings_file.h"

namespace {

using tastra::padState;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "settings fuzz: %s\n", what);
  std::abort();
}

// /dev/shm keeps the per-input file off the disk when it exists.
const std::string& SettingsFile() {
  static const std::string path = [] {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/tastra-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) Fail("no temporary directory");
    return pattern + "/settings.ini";
  }();
  return path;
}

void WriteBytes(const std::string& path, const char* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
  if (!out) Fail("cannot write the input file");
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Alpha(std::int16_t v) { return v >= 1 && v <= 255; }

void CheckRanges() {
  const tastra::PadState& p = padState;
  if (!Alpha(p.normalTrans) || !Alpha(p.ghostTrans) || !Alpha(p.autoTrans))
    Fail("alpha level outside 1..255");
  if (p.symMode != 0 && p.symMode != -1) Fail("symMode not -1/0");
  if (p.keypadRowNum < 1 || p.keypadColNum < 1) Fail("zone grid below 1");
  if (!(p.scale >= 0.5 && p.scale <= 3)) Fail("scale outside 0.5..3");
  if (p.dwellTime < 0 || p.scanMode < 0 || p.scanMode > 2 || p.scanTime < 100)
    Fail("dwell or scanning outside its range");
  if (p.keyBgdColor == 0 && (p.keyFgdColor == 0 || p.keyFgdPressedColor == 0))
    Fail("legend colours not defaulted on a black background");
  // Every comment line is kept whole and ends the way the writer ends lines.
  const std::string& c = p.settingsComments;
  if (!c.empty() && !c.ends_with("\r\n")) Fail("comments not ended by CR LF");
}

std::string ReadValidated(const std::string& path) {
  tastra::ResetPadState();
  tastra::LoadSettings(path);
  tastra::ValidateSettings();
  CheckRanges();
  return tastra::SettingsText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = SettingsFile();
  // The copies the last input's save kept: one of a file read in part, one of comments left
  // out. Left there, they would pile up until no name is left for another.
  std::remove((path + ".bak").c_str());
  std::remove((path + ".bak.2").c_str());
  WriteBytes(path, reinterpret_cast<const char*>(data), size);
  const std::string first = ReadValidated(path);

  tastra::SaveSettings(path);
  const std::string written = ReadBytes(path);
  if (written != first + "\r\n") Fail("file written differs from the settings text");

  const std::string second = ReadValidated(path);
  if (second != first) Fail("reading the written file gives other settings");
  tastra::SaveSettings(path);
  if (ReadBytes(path) != written) Fail("writing again gives other bytes");
  return 0;
}
