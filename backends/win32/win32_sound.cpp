// Sound: the samples as a wave file in memory, played by the system without waiting.
#include "backends/win32/win32_backend.h"
// After the backend's header, which brings in <windows.h>.
#include <mmsystem.h>

namespace platform::win32 {

namespace {

void Put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// RIFF, one PCM format chunk (16-bit mono), one data chunk.
std::vector<std::uint8_t> Wave(const std::vector<std::int16_t>& samples, int rate) {
  const auto data = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out;
  Put(out, "RIFF");
  Put(out, 36 + data, 4);
  Put(out, "WAVE");
  Put(out, "fmt ");
  Put(out, 16, 4);
  Put(out, 1, 2);  // PCM
  Put(out, 1, 2);  // mono
  Put(out, static_cast<std::uint32_t>(rate), 4);
  Put(out, static_cast<std::uint32_t>(rate) * 2, 4);
  Put(out, 2, 2);
  Put(out, 16, 2);
  Put(out, "data");
  Put(out, data, 4);
  for (std::int16_t s : samples) Put(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

}  // namespace

void Win32Backend::PlaySamples(const std::vector<std::int16_t>& samples, int rate) {
  if (samples.empty()) return;
  std::vector<std::uint8_t> wave = Wave(samples, rate);
  // The same sound again: the buffer that may still be playing is the one to play.
  if (wave != wave_) {
    ::PlaySoundW(nullptr, nullptr, 0);  // stops the one that reads the old buffer
    wave_ = std::move(wave);
  }
  ::PlaySoundW(reinterpret_cast<LPCWSTR>(wave_.data()), nullptr,
               SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}

}  // namespace platform::win32
