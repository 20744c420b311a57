// Sound through the sound server's simple playback API (PulseAudio, and PipeWire's server
// for its clients), opened with dlopen the first time a sound plays: a program that plays
// none loads nothing, and a machine without the library or a server stays silent. The
// server is spoken to from a thread of its own: opening a stream waits until the server
// has somewhere to play it, which with no sound device may be for ever.
#include <dlfcn.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "backends/unix/unix_backend.h"

#if __has_include(<pulse/simple.h>)
#include <pulse/simple.h>
#define TASTRA_HAVE_PULSE 1
#endif

namespace platform::unix_shared {

#ifdef TASTRA_HAVE_PULSE
namespace {

class SoundThread {
 public:
  // The first sound starts the thread; sounds asked for before the stream is open, or while
  // one is being written, are dropped: a late click says nothing.
  void Play(const std::vector<std::int16_t>& samples, int rate) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_) {
      started_ = true;
      samples_ = samples;
      rate_ = rate;
      std::thread([this] { Run(); }).detach();
      return;
    }
    if (!open_ || samples != samples_) return;
    wanted_ = true;
    wake_.notify_one();
  }

 private:
  using Open = decltype(&pa_simple_new);
  using Write = decltype(&pa_simple_write);

  void Run() {
    void* lib = dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return;
    auto open = reinterpret_cast<Open>(dlsym(lib, "pa_simple_new"));
    auto write = reinterpret_cast<Write>(dlsym(lib, "pa_simple_write"));
    if (open == nullptr || write == nullptr) return;
    pa_simple* stream = OpenStream(open);
    if (stream == nullptr) return;
    const std::size_t bytes = samples_.size() * sizeof(std::int16_t);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    // The click that started the thread.
    for (bool first = true;; first = false) {
      if (!first) {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return wanted_; });
        wanted_ = false;
      }
      if (write(stream, samples_.data(), bytes, nullptr) < 0) return;
    }
  }

  // A buffer as long as one sound: the default one waits for two seconds of sound before it
  // plays, and once a sound has played the stream stops until the next, waking no one.
  pa_simple* OpenStream(Open open) const {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(rate_), 1};
    constexpr auto kDefault = static_cast<std::uint32_t>(-1);
    const auto bytes = static_cast<std::uint32_t>(samples_.size() * sizeof(std::int16_t));
    const pa_buffer_attr attr{kDefault, bytes, bytes, kDefault, kDefault};
    return open(nullptr, "tastra", PA_STREAM_PLAYBACK, nullptr, "key click", &spec, nullptr,
                &attr, nullptr);
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool started_ = false;
  bool open_ = false;
  bool wanted_ = false;
  std::vector<std::int16_t> samples_;  // the one sound it plays
  int rate_ = 0;
};

}  // namespace

void UnixBackend::PlaySamples(const std::vector<std::int16_t>& samples, int rate) {
  // Never destroyed: the thread may be waiting on the server when the program ends.
  static SoundThread* const sound = new SoundThread;
  if (!samples.empty()) sound->Play(samples, rate);
}
#else
void UnixBackend::PlaySamples(const std::vector<std::int16_t>&, int) {}
#endif

}  // namespace platform::unix_shared
