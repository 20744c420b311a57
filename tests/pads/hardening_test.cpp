// Nesting and bounds: touch-downs quicker than the key sender's wait, pointer-move storms
// during a wake-up, a key held for ten virtual minutes, and every way the program can end
// while a key repeats with the modifiers latched.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <cstddef>
// The sanitizer's allocator keeps its own count; GCC ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/pads.h"
#include "runtime/runtime.h"
#include "tests/pads/pads_scenario.h"
#include "tests/touch/touch_scenario.h"

namespace tastra::testing {
namespace {

using platform::BackendEvent;
using platform::CommandButton;
using platform::EventType;
using platform::Form;

// The most touch dispatches that run inside one another; one pump more is their waits'.
constexpr int kDepthBound = 32 + 1;
// What those levels may take of the stack: the main thread's whole stack on Windows is 1 MiB.
constexpr std::intptr_t kStackBound = 1 << 20;

// Bytes on the heap now; -1 where the C library cannot tell.
long long HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__)
  return static_cast<long long>(mallinfo2().uordblks);
#else
  return -1;
#endif
}

// The headless backend's record grows with every key; the program's memory is the rest.
void ForgetRecord(platform::sim::SimBackend& sim) {
  std::vector<platform::sim::KeyEventRecord>().swap(sim.keyEvents);
  std::vector<platform::sim::SequenceRecord>().swap(sim.sequences);
  for (auto& [id, w] : sim.windows) {
    std::vector<platform::sim::TextRecord>().swap(w.texts);
    std::vector<platform::sim::FillRecord>().swap(w.fills);
  }
}

// Calls f at start, start + period, ... up to end, with one action scheduled at a time.
void Every(SimProgram& p, double start, double end, double period, std::function<void(double)> f) {
  auto step = std::make_shared<std::function<void(double)>>();
  *step = [&p, end, period, f, weak = std::weak_ptr(step)](double t) {
    f(t);
    auto self = weak.lock();
    if (self && t + period <= end) p.sim.At(t + period, [self, t, period] { (*self)(t + period); });
  };
  p.sim.At(start, [step, start] { (*step)(start); });
}

// How deep the pumps went and how much stack they took, sampled while the scenario runs.
struct Depth {
  int deepest = 0;
  std::intptr_t stack = 0;
  std::intptr_t top = 0;
  void Sample() {
    const auto here = reinterpret_cast<std::intptr_t>(__builtin_frame_address(0));
    if (top == 0) top = here;
    deepest = std::max(deepest, platform::DispatchDepth());
    stack = std::max(stack, top - here);
  }
};

struct KeyPadFixture {
  SimProgram p;
  Form& pad;
  KeyPadFixture() : pad(FrmkeyPad()) { ShowWithCompanion(0); }
  CommandButton& Key(int i) { return cmdKey(pad)(i); }
  void Press(CommandButton& k, double at, int button = 1) {
    const BackendEvent e{
        EventType::PointerDown,         pad.Native(), static_cast<int>(p.CentreX(k)),
        static_cast<int>(p.CentreY(k)), button,       0};
    p.sim.At(at, [this, e] { p.sim.Push({e.type, e.window, e.x, e.y, e.button, p.sim.Now()}); });
  }
  void Release(CommandButton& k, double at, int button = 1) {
    const BackendEvent e{
        EventType::PointerUp,           pad.Native(), static_cast<int>(p.CentreX(k)),
        static_cast<int>(p.CentreY(k)), button,       0};
    p.sim.At(at, [this, e] { p.sim.Push({e.type, e.window, e.x, e.y, e.button, p.sim.Now()}); });
  }
  std::vector<double> DownsOf(int vk) const {
    std::vector<double> out;
    for (const auto& e : p.sim.keyEvents)
      if (e.key == vk && e.down) out.push_back(e.time);
    return out;
  }
};

TEST(Nesting, TouchDownsQuickerThanTheWaitStayWithinTheBoundAndTypeEveryKeyInOrder) {
  struct Case {
    const char* name;
    double period;  // from one touch-down to the next
    double hold;
    double minutes;
  };
  const Case cases[] = {
      {"ten taps a second for ten minutes", 0.1, 0.03, 10},
      {"taps just inside the first wait", 0.19, 0.1, 2},
      {"a chattering touch screen", 0.01, 0.004, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyPadFixture f;
    // Q and P alternate: far apart, so no press is taken for a double click.
    CommandButton& q = f.Key(keypad::Q);
    CommandButton& pk = f.Key(keypad::P);
    const double start = f.p.Now() + 1;
    const double end = start + c.minutes * 60;
    Depth depth;
    Every(f.p, start, end + 1, 0.05, [&](double) { depth.Sample(); });
    std::vector<double> touches;
    Every(f.p, start, end, c.period, [&](double t) {
      CommandButton& k = touches.size() % 2 == 0 ? q : pk;
      touches.push_back(t);
      f.Press(k, t);
      f.Release(k, t + c.hold);
    });
    const bool* runaway = Watchdog(f.p, end + 60);
    f.p.Run(end + 5);

    EXPECT_FALSE(*runaway);
    EXPECT_LE(depth.deepest, kDepthBound);
    EXPECT_GE(depth.deepest, kDepthBound - 1) << "the scenario never reached the bound";
    EXPECT_LT(depth.stack, kStackBound);
    // Every touch typed its key once, in the order touched, and on time: a touch held back
    // at the bound cuts short the wait of the released key in front of it.
    std::vector<double> typed;
    for (const auto& e : f.p.sim.keyEvents)
      if ((e.key == 81 || e.key == 80) && e.down) typed.push_back(e.time);
    ASSERT_EQ(typed.size(), touches.size());
    int outOfOrder = 0;
    double latest = 0;
    std::size_t i = 0;
    for (const auto& e : f.p.sim.keyEvents) {
      if ((e.key != 81 && e.key != 80) || !e.down) continue;
      outOfOrder += e.key != (i % 2 == 0 ? 81 : 80);
      latest = std::max(latest, e.time - touches[i]);
      ++i;
    }
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_LT(latest, 0.05);
    EXPECT_TRUE(f.p.sim.InjectedDown().empty());
    EXPECT_EQ(padState.keyHeld, 0);
  }
}

TEST(Nesting, ASecondButtonHeldBackAtTheBoundDoesNotKeepTheFirstKeyRepeating) {
  KeyPadFixture f;
  CommandButton& q = f.Key(keypad::Q);
  CommandButton& pk = f.Key(keypad::P);
  const double start = f.p.Now() + 1;
  // A fast burst takes the nesting to the bound ...
  for (int i = 0; i < 40; ++i) {
    f.Press(i % 2 ? pk : q, start + i * 0.1);
    f.Release(i % 2 ? pk : q, start + i * 0.1 + 0.03);
  }
  // ... then Q is held with the first button while the second presses P, and Q goes up
  // first: its release must get past the held-back press, or Q repeats for ever.
  const double t = start + 4;  // where the next touch of the burst would come
  Depth depth;
  f.p.sim.At(t + 0.15, [&] { depth.Sample(); });
  f.Press(q, t, 1);
  f.Press(pk, t + 0.1, 2);
  f.Release(q, t + 0.3, 1);
  f.Release(pk, t + 0.5, 2);
  const bool* runaway = Watchdog(f.p, t + 60);
  f.p.Run(t + 10);

  EXPECT_FALSE(*runaway);
  EXPECT_GE(depth.deepest, kDepthBound - 1);
  const std::vector<double> qs = f.DownsOf(81);
  ASSERT_FALSE(qs.empty());
  EXPECT_LT(qs.back(), t + 1);
  EXPECT_TRUE(f.p.sim.InjectedDown().empty());
}

TEST(Nesting, AMinuteOfPointerMovesDuringAWakeUpNestsOnceAndHoldsNoMemory) {
  SimProgram p(WithSettings("autotrans=9\r\n"));
  ShowWithCompanion(0);
  p.Run(p.Now() + 6);
  ASSERT_EQ(padState.autoFaded, -1);
  const double start = p.Now() + 0.1;
  const double end = start + 60;
  Depth depth;
  long long heapAtStart = 0, heapAtEnd = 0;
  Every(p, start, end, 0.05, [&](double) { depth.Sample(); });
  Form* pads[] = {&frmTastra(), &FrmkeyPad(), &frmSymPad(), &frmGhostButton()};
  int n = 0;
  Every(p, start, end, 0.003, [&](double t) {
    Form& f = *pads[n % 4];
    if (f.IsLoaded()) p.sim.PointerMove(t, f.Native(), 20 + n % 200, 20 + n % 17);
    ++n;
  });
  // A touch in the middle of the storm is swallowed: the pads are not yet restored.
  const CommandButton& q = cmdKey(FrmkeyPad())(keypad::Q);
  p.Tap(FrmkeyPad(), SimProgram::CentreX(q), SimProgram::CentreY(q), start + 30, 0.05);
  p.sim.At(start + 5, [&] {
    ForgetRecord(p.sim);
    heapAtStart = HeapInUse();
  });
  p.sim.At(end - 0.01, [&] {
    ForgetRecord(p.sim);
    heapAtEnd = HeapInUse();
  });
  p.Run(end + 1);

  EXPECT_LE(depth.deepest, 2);
  EXPECT_EQ(padState.autoFaded, 0);
  EXPECT_TRUE(p.sim.keyEvents.empty()) << "the swallowed touch typed";
  if (heapAtStart >= 0) {
    EXPECT_LT(heapAtEnd - heapAtStart, 16 * 1024);
  }
}

TEST(Nesting, AKeyHeldTenVirtualMinutesRepeatsAtTheFastRateInBoundedMemory) {
  KeyPadFixture f;
  CommandButton& q = f.Key(keypad::Q);
  const double start = f.p.Now() + 1;
  const double release = start + 600;
  Depth depth;
  Every(f.p, start, release, 1.0, [&](double) { depth.Sample(); });
  std::vector<long long> heap;
  std::vector<double> lastGaps;
  // Each minute: the gap between the last two presses, then the record is dropped.
  Every(f.p, start + 60, release - 1, 60, [&](double) {
    const std::vector<double> qs = f.DownsOf(81);
    if (qs.size() >= 2) lastGaps.push_back(qs[qs.size() - 1] - qs[qs.size() - 2]);
    ForgetRecord(f.p.sim);
    heap.push_back(HeapInUse());
  });
  f.Press(q, start);
  f.Release(q, release);
  f.p.Run(release + 2);

  EXPECT_LE(depth.deepest, 2);
  ASSERT_EQ(lastGaps.size(), 9u);
  for (double gap : lastGaps) EXPECT_NEAR(gap, 0.02, 0.005);
  if (heap.front() >= 0) {
    EXPECT_LT(heap.back() - heap.front(), 16 * 1024);
  }
  // Nothing is sent after the release.
  const std::vector<double> qs = f.DownsOf(81);
  ASSERT_FALSE(qs.empty());
  EXPECT_LE(qs.back(), release + 0.02);
  EXPECT_TRUE(f.p.sim.InjectedDown().empty());
}

// Every way the program can end while a key repeats with Shift, Ctrl and Alt latched.
TEST(EndWhileRepeating, EndingWhileAKeyRepeatsWithTheLatchesSetReleasesEveryKey) {
  struct Case {
    const char* name;
    std::function<void(KeyPadFixture&, double)> end;
    bool programEnds;
  };
  const Case cases[] = {
      {"the session ends (SIGTERM, SIGINT, SIGHUP, display gone)",
       [](KeyPadFixture& f, double t) { f.p.sim.Quit(t); }, true},
      {"the strip's close box",
       [](KeyPadFixture& f, double t) { f.p.sim.Close(t, frmTastra().Native()); }, true},
      {"Exit, clicked with another button",
       [](KeyPadFixture& f, double t) {
         CommandButton& exit = cmdEx(frmTastra())(0);
         const platform::NativeWindow w = frmTastra().Native();
         const int x = static_cast<int>(SimProgram::CentreX(exit));
         const int y = static_cast<int>(SimProgram::CentreY(exit));
         f.p.sim.At(t, [&f, w, x, y] {
           f.p.sim.Push({EventType::PointerDown, w, x, y, 2, f.p.sim.Now()});
         });
         f.p.sim.At(t + 0.05, [&f, w, x, y] {
           f.p.sim.Push({EventType::PointerUp, w, x, y, 2, f.p.sim.Now()});
         });
       },
       true},
      {"the Key Pad's own close box",
       [](KeyPadFixture& f, double t) { f.p.sim.Close(t, FrmkeyPad().Native()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyPadFixture f;
    for (int latch : {keypad::ShiftLeft, keypad::Ctrl, keypad::Alt})
      f.p.TapControl(f.Key(latch), f.p.Now() + kApart, 0.05);
    f.p.Run(f.p.Now() + 1);
    ASSERT_EQ(padState.shiftLatch + padState.ctrlLatch + padState.altLatch, 3);
    const double t = f.p.Now() + 0.5;
    f.Press(f.Key(keypad::Q), t);
    c.end(f, t + 1);
    // The release of the held key, if it still finds a window.
    f.Release(f.Key(keypad::Q), t + 5);
    const bool* runaway = Watchdog(f.p, t + 60);
    f.p.Run(t + 10);

    EXPECT_FALSE(*runaway);
    EXPECT_TRUE(f.p.sim.InjectedDown().empty());
    const std::vector<double> qs = f.DownsOf(81);
    ASSERT_FALSE(qs.empty());
    EXPECT_LT(qs.back(), t + 1.1) << "the key went on repeating";
    EXPECT_EQ(frmTastra().IsLoaded(), !c.programEnds);
    if (c.programEnds) {
      for (const auto& [id, w] : f.p.sim.windows) EXPECT_FALSE(w.alive) << w.spec.formName;
      EXPECT_TRUE(f.p.SettingsExist());
    }
  }
}

TEST(SettingsFaults, ASettingsPathThatIsADirectoryIsLeftAloneAndTheProgramRuns) {
  SimOptions o;
  o.start = false;
  SimProgram p(o);
  namespace fs = std::filesystem;
  fs::create_directory(p.SettingsFile());
  WriteFileBytes(p.SettingsFile() + "/keep", "keep me");
  StartProgram();
  ASSERT_TRUE(frmTastra().IsLoaded());
  EXPECT_EQ(padState.normalTrans, 100);
  const CommandButton& q = cmdKey(FrmkeyPad())(keypad::Q);
  ShowWithCompanion(0);
  p.Tap(FrmkeyPad(), SimProgram::CentreX(q), SimProgram::CentreY(q), p.Now() + kApart);
  p.Run(p.Now() + 1);
  EXPECT_FALSE(p.sim.keyEvents.empty());
  ClickStrip(p, kExit);
  EXPECT_FALSE(frmTastra().IsLoaded());
  EXPECT_TRUE(fs::is_directory(p.SettingsFile()));
  EXPECT_EQ(ReadFileBytes(p.SettingsFile() + "/keep"), "keep me");
  EXPECT_TRUE(p.sim.InjectedDown().empty());
}

}  // namespace
}  // namespace tastra::testing
