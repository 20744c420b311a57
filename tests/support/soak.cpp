/*
 * Drives the simulated program with random input and checks after each step that its state still
 * makes sense. A step queues its input at virtual times, runs the clock until everything has come
 * to rest, then tests the invariants; when the step has ended the program, a new one with new
 * random settings takes its place. All choices come from one seeded generator, so a seed repeats a
 * run. Failures are gathered as text in the report, and the entry point for tests turns them into
 * test failures.
 */
#include "tests/support/soak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "runtime/runtime.h"
#include "backends/sim/sim_backend.h"
#include "tests/support/sim_fixture.h"

namespace tastra::testing {

namespace {

using platform::BackendEvent;
using platform::EventType;
using platform::Form;

// The run stops at this many, since one broken state tends to fail again at each later step.
constexpr std::size_t kMaxFailures = 10;
constexpr double kRunawaySeconds = 120;  // far beyond the longest hold a step makes

class Soak {
 public:
  explicit Soak(const SoakOptions& o) : options_(o), rng_(o.seed) {}

  // Ends after the steps asked for, at the failure limit or after a runaway step. The order
  // matters: Check looks at a program that has just ended before Restart replaces it.
  SoakReport Run() {
    Start();
    for (long step = 0; step < options_.steps && report_.failures.size() < kMaxFailures; ++step) {
      step_ = step;
      action_.clear();
      Act();
      Settle();
      // The handlers were cut off halfway, so the state is not worth checking and the step is not
      // counted.
      if (aborted_) break;
      Check();
      ++report_.steps;
      if (!frmTastra().IsLoaded()) Restart();
    }
    // Adds the last program's share; Restart has added those of the programs before it.
    report_.keyEvents += static_cast<long>(program_->sim.keyEvents.size());
    report_.virtualSeconds += program_->Now();
    return report_;
  }

 private:
  // ---- the program ----

  std::string RandomSettings() {
    // The ranges go beyond sensible values on both sides, such as -5 to 300 for an alpha that must
    // end in 1..255, so the start-up has to cope with bad settings.
    std::ostringstream s;
    if (Chance(0.3)) s << "' soak\r\n";
    s << "normaltrans=" << Between(-5, 300) << "\r\n";
    s << "ghosttrans=" << Between(-5, 300) << "\r\n";
    s << "autotrans=" << Between(-5, 300) << "\r\n";
    s << "symmode=" << (Chance(0.5) ? "True" : "False") << "\r\n";
    s << "autohidetime=" << Between(-1, 8) << "\r\n";
    s << "autohidemode=" << Between(-1, 3) << "\r\n";
    s << "keypadrownum=" << Between(0, 7) << "\r\n";
    s << "keypadcolnum=" << Between(0, 7) << "\r\n";
    return s.str();
  }

  void Start() {
    // A new program brings a new virtual clock, and the old time would push its first input far
    // ahead.
    last_ = 0;
    SimOptions o;
    o.appName = options_.appName;
    o.settings = RandomSettings();
    program_ = std::make_unique<SimProgram>(o);
    if (Chance(0.7)) Click(1);  // most runs start expanded
    Settle();
  }

  void Restart() {
    // The program has ended: every key it pressed is up again and no window is left.
    SimProgram& p = *program_;
    if (!p.sim.InjectedDown().empty()) Fail("keys still down after the program ended");
    for (const auto& [id, w] : p.sim.windows)
      if (w.alive) Fail("window " + w.spec.formName + " alive after the program ended");
    report_.keyEvents += static_cast<long>(p.sim.keyEvents.size());
    report_.virtualSeconds += p.Now();
    // The old program must be gone before Start. An assignment there would build the new one
    // first, and the old one's destructor would then shut down the runtime they share.
    program_.reset();
    ++report_.restarts;
    Start();
  }

  // ---- randomness ----

  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  // The upper end is left out, unlike in Between, which can return both of its ends.
  double Uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(rng_);
  }
  bool Chance(double p) { return Uniform(0, 1) < p; }

  // The window of a loaded form that shows, without loading anything.
  const platform::sim::SimWindow* Shown(Form& f) {
    if (!f.IsLoaded()) return nullptr;
    auto it = program_->sim.windows.find(f.Native());
    if (it == program_->sim.windows.end() || !it->second.visible) return nullptr;
    return &it->second;
  }
  // Shown, and not in the state where clicks pass through to what lies below.
  bool Touchable(Form& f) {
    const platform::sim::SimWindow* w = Shown(f);
    return w != nullptr && !w->flags.clickThrough;
  }

  // A pad a finger can reach now: shown and not click-through; or, with its frame, one
  // whose close box can be reached: the window manager's frame is never click-through.
  Form* RandomPad(bool byFrame = false) {
    std::vector<Form*> pads;
    for (Form* f : {&frmTastra(), &FrmkeyPad(), &frmSymPad(), &frmGhostButton()}) {
      const platform::sim::SimWindow* w = Shown(*f);
      if (w == nullptr) continue;
      // With byFrame a framed window counts even if it is click-through; without it, only a
      // touchable one does.
      if (byFrame ? !w->spec.framed : !Touchable(*f)) continue;
      pads.push_back(f);
    }
    if (pads.empty()) return nullptr;
    return pads[static_cast<std::size_t>(Between(0, static_cast<int>(pads.size()) - 1))];
  }

  // Holds the window's handle and not the form, so a queued event can still be delivered after its
  // form is gone; Trace then prints "(gone)".
  struct Point {
    platform::NativeWindow window;
    int x, y;
  };
  Point RandomPoint(Form& f) {
    // The edges too: the hit test is inclusive there.
    const int w = std::max(1, static_cast<int>(f.ClientWidth()));
    const int h = std::max(1, static_cast<int>(f.ClientHeight()));
    return {f.Native(), Between(0, w), Between(0, h)};
  }

  // ---- input ----

  void Trace(EventType type, const Point& at, int button) {
    // Indexed by the value of the event type, so the order has to match that enum.
    const char* names[] = {"down", "up", "move", "close", "expose", "quit", "moved"};
    std::string form = "(gone)";
    for (Form* f : platform::AllForms())
      if (f->IsLoaded() && f->Native() == at.window) form = f->Name();
    std::printf("  %.3f %s %s (%d, %d) button %d, depth %d, keyHeld %d\n", program_->sim.Now(),
                names[static_cast<int>(type)], form.c_str(), at.x, at.y, button,
                platform::DispatchDepth(), padState.keyHeld);
  }

  // Queues a callback that pushes the event when its time comes. That may be while a handler is
  // still waiting, so the dispatch depth is measured there and not here. The largest time is kept,
  // since a step need not queue its events in order.
  void Pointer(EventType type, const Point& at, double time, int button = 1) {
    program_->sim.At(time, [this, type, at, button] {
      report_.maxDepth = std::max(report_.maxDepth, platform::DispatchDepth());
      if (step_ == options_.traceStep) Trace(type, at, button);
      program_->sim.Push({type, at.window, at.x, at.y, button, program_->sim.Now()});
    });
    last_ = std::max(last_, time);
  }
  void Tap(const Point& at, double time, double hold) {
    Pointer(EventType::PointerDown, at, time);
    Pointer(EventType::PointerUp, at, time + hold);
  }

  void Click(int stripButton) {
    if (!Touchable(frmTastra())) return;  // ghost mode: the click reaches what lies below
    platform::CommandButton& b = cmdEx(frmTastra())(stripButton);
    // The centre is cut to whole pixels.
    const Point at{frmTastra().Native(), static_cast<int>(SimProgram::CentreX(b)),
                   static_cast<int>(SimProgram::CentreY(b))};
    Tap(at, Now() + 0.05, 0.05);
  }

  // The later of the clock and the last queued input, so a new step cannot land before input
  // already planned.
  double Now() const { return std::max(program_->Now(), last_); }

  void Act() {
    // Beyond the double-click time of the step before, unless a step means otherwise.
    const double t = Now() + Uniform(0.05, 0.7);
    // The limits add up: below 30 is a tap, 30 to 36 a hold, 37 to 44 a double tap. With no pad to
    // touch, the rolls below 66 fall through to "idle", so a roll of 10 then lets time pass.
    const int roll = Between(0, 99);
    Form* pad = RandomPad();
    if (roll < 30 && pad != nullptr) {
      action_ = "tap on " + pad->Name();
      ++report_.touches;
      Tap(RandomPoint(*pad), t, Uniform(0.01, 0.18));
    } else if (roll < 37 && pad != nullptr) {
      action_ = "hold on " + pad->Name();
      ++report_.holds;
      Tap(RandomPoint(*pad), t, Uniform(0.3, 2.5));
    } else if (roll < 45 && pad != nullptr) {
      action_ = "double tap on " + pad->Name();
      ++report_.doubleTaps;
      // Both taps hit the same point. The first is up after 0.04 s and the second comes down 0.08
      // s after the first at the earliest, so they do not overlap.
      const Point at = RandomPoint(*pad);
      Tap(at, t, 0.04);
      Tap(at, t + Uniform(0.08, 0.3), 0.04);
    } else if (roll < 53 && pad != nullptr) {
      // Touch-downs quicker than the 0.2 s wait: the dispatches nest.
      action_ = "burst";
      ++report_.bursts;
      double at = t;
      for (int i = Between(3, 40); i > 0; --i) {
        // Pads are picked before any touch of the burst has run, so a later touch may meet a pad
        // that an earlier one has hidden or closed.
        Form* any = RandomPad();
        if (any == nullptr) break;
        // Held for 0.05 s at most with at least 0.06 s between the starts: each finger is up
        // before the next comes down.
        Tap(RandomPoint(*any), at, Uniform(0.01, 0.05));
        at += Uniform(0.06, 0.15);
      }
    } else if (roll < 56 && pad != nullptr) {
      action_ = "two buttons on " + pad->Name();
      ++report_.touches;
      const Point a = RandomPoint(*pad), b = RandomPoint(*pad);
      Pointer(EventType::PointerDown, a, t, 1);
      Pointer(EventType::PointerDown, b, t + Uniform(0.01, 0.3), 2);
      // The second button is down by t + 0.3 and the first release comes at t + 0.35, so both are
      // held together for a while, whichever is let go first.
      const bool firstUpFirst = Chance(0.5);
      Pointer(EventType::PointerUp, firstUpFirst ? a : b, t + 0.35, firstUpFirst ? 1 : 2);
      Pointer(EventType::PointerUp, firstUpFirst ? b : a, t + Uniform(0.36, 0.8),
              firstUpFirst ? 2 : 1);
    } else if (roll < 66 && pad != nullptr) {
      action_ = "moves over " + pad->Name();
      ++report_.moves;
      double at = t;
      for (int i = Between(1, 60); i > 0; --i) {
        Pointer(EventType::PointerMove, RandomPoint(*pad), at);
        at += Uniform(0.005, 0.05);
      }
      // The touch that follows the movement, as a finger makes it.
      if (Chance(0.5)) Tap(RandomPoint(*pad), at + Uniform(0, 0.3), 0.05);
    } else if (roll < 76) {
      action_ = "idle";
      ++report_.idles;
      // No event is queued; moving the last time on makes Settle run the clock that far.
      last_ = t + Uniform(0.5, 12);
    } else if (roll < 84) {
      action_ = "strip button";
      ++report_.clicks;
      Click(Between(1, 2));
    } else if (roll < 88) {
      action_ = "physical Shift";
      program_->sim.SetPhysicalShift(t, true);
      program_->sim.SetPhysicalShift(t + Uniform(0.1, 1.5), false);
      // The key is up by t + 1.5 at the latest, so Settle runs past its release.
      last_ = t + 1.6;
    } else if (roll < 92) {
      action_ = "foreground change";
      SimProgram& p = *program_;
      // Takes effect at once and not at t, before the clock moves.
      if (Chance(0.5) && pad != nullptr) {
        p.sim.foreground = pad->Native();
      } else {
        p.sim.foreground = p.sim.foreign;
      }
    } else if (roll < 94 && (pad = RandomPad(true)) != nullptr) {
      // Only rolls 92 and 93 get here. Without a framed window they end in the last branch,
      // together with 95 to 99.
      action_ = "close box of " + pad->Name();
      ++report_.closes;
      program_->sim.Close(t, pad->Native());
      last_ = t;
    } else if (roll == 94) {
      action_ = "Exit";
      Click(0);
    } else {
      action_ = "nothing to touch";
      last_ = t;
    }
  }

  // Past the last input until every wait has ended. A step whose handlers never return
  // (a repeat that nothing ends) is cut off and reported instead of running for ever.
  struct Runaway {};
  void Settle() {
    // The two callbacks below stay queued after a normal step and come due in a later one. By then
    // settled_ has reached their number, so they do nothing.
    const std::uint64_t id = ++settling_;
    const double deadline = Now() + kRunawaySeconds;
    program_->sim.At(deadline, [this, id] {
      if (settled_ < id) Fail("still running " + std::to_string(kRunawaySeconds) + " s on");
    });
    // One second after the failure is noted, the exception leaves through the pump and every
    // handler nested in it; that is the only way out of a wait that does not end.
    program_->sim.At(deadline + 1, [this, id] {
      if (settled_ < id) throw Runaway{};
    });
    try {
      // Half a second beyond the last input, for the waits that input has started.
      program_->Run(Now() + 0.5);
    } catch (const Runaway&) {
      aborted_ = true;
    }
    settled_ = id;
    last_ = program_->Now();
  }

  // ---- invariants ----

  void Fail(const std::string& what) {
    // One Check can find several faults, so the limit is kept here as well as in the loop of Run.
    if (report_.failures.size() >= kMaxFailures) return;
    std::ostringstream s;
    s << "step " << step_ << " (" << action_ << ", seed " << options_.seed << "): " << what;
    report_.failures.push_back(s.str());
  }

  // These are truth values in which true is -1; a 1 is an error here, while Latch asks for just
  // that.
  void Flag(const char* name, std::int16_t v) {
    if (v != 0 && v != -1) Fail(std::string(name) + " = " + std::to_string(v) + ", not -1/0");
  }
  void Latch(const char* name, std::int16_t v) {
    if (v != 0 && v != 1) Fail(std::string(name) + " = " + std::to_string(v) + ", not 1/0");
  }
  // Zero is refused too: a window with alpha 0 could not be seen.
  void Alpha(const std::string& name, int v) {
    if (v < 1 || v > 255) Fail(name + " alpha " + std::to_string(v) + " outside 1..255");
  }

  void Check() {
    const PadState& s = padState;
    SimProgram& p = *program_;
    Flag("keyHeld", s.keyHeld);
    Flag("symMode", s.symMode);
    Flag("ghostMode", s.ghostMode);
    Flag("autoFaded", s.autoFaded);
    Flag("keyPadFolded", s.keyPadFolded);
    Flag("stripCollapsed", s.stripCollapsed);
    // Settle has run past every release, so nothing can still be held.
    if (s.keyHeld != 0) Fail("keyHeld still set with every touch released");
    Latch("altLatch", s.altLatch);
    Latch("ctrlLatch", s.ctrlLatch);
    Latch("shiftLatch", s.shiftLatch);
    Latch("capsLatch", s.capsLatch);
    Latch("shiftLegends", s.shiftLegends);
    if (frmTastra().IsLoaded()) {
      Alpha("normalTrans", s.normalTrans);
      Alpha("ghostTrans", s.ghostTrans);
      Alpha("autoTrans", s.autoTrans);
    }
    // Windows that are gone, or that never had an alpha set, have no value to test.
    for (const auto& [id, w] : p.sim.windows)
      if (w.alive && w.layeredAlphaSet) Alpha(w.spec.formName, w.alpha);
    if (s.idleTicks < 0) Fail("idleTicks negative");
    for (const auto& zone : s.zoneMap)
      for (std::int16_t v : zone)
        if (v != 0 && v != -1) return Fail("zoneMap entry " + std::to_string(v));
    if (platform::CommandButton* b = s.highlightedKey.Get()) {
      // The button is looked up again by array name and index, to find a highlight that outlived
      // its element.
      if (!b->Parent().Buttons(b->ArrayName()).Exists(b->Index()))
        Fail("highlightedKey names a missing element");
    }
    if (FrmkeyPad().IsLoaded()) {
      const int zones = lblPad(FrmkeyPad()).Count();
      if (zones < 1 || zones > kZoneCount) Fail(std::to_string(zones) + " touch zones");
    }
    if (platform::DispatchDepth() != 0) Fail("a dispatch still runs between steps");
    // Ghost mode's one way back.
    if (frmTastra().IsLoaded() && s.ghostMode == -1 && Shown(frmGhostButton()) == nullptr)
      Fail("ghost mode on with the ghost button not shown");
    // No key left down except the modifiers that are latched.
    for (int vk : p.sim.InjectedDown()) {
      // 16, 17 and 18 are Shift, Ctrl and Alt. Caps Lock is no exception: even with its latch on,
      // the key itself must be up.
      const bool latched = (vk == 16 && s.shiftLatch == 1) || (vk == 17 && s.ctrlLatch == 1) ||
                           (vk == 18 && s.altLatch == 1);
      if (!latched) Fail("key " + std::to_string(vk) + " left down");
    }
  }

  SoakOptions options_;
  // Every draw moves the sequence on, so a draw added or removed anywhere changes all that follows
  // for the same seed.
  std::mt19937_64 rng_;
  std::unique_ptr<SimProgram> program_;
  SoakReport report_;
  long step_ = 0;
  std::string action_;
  // The virtual time up to which input is planned; after Settle, the clock itself.
  double last_ = 0;
  // Number of the latest Settle begun and of the latest one finished; they are equal between
  // steps.
  std::uint64_t settling_ = 0, settled_ = 0;
  bool aborted_ = false;
};

}  // namespace

std::string SoakReport::Summary() const {
  std::ostringstream s;
  s << steps << " steps (" << touches << " touches, " << holds << " holds, " << doubleTaps
    << " double taps, " << bursts << " bursts, " << moves << " move runs, " << idles
    << " idle spells, " << clicks << " strip clicks, " << closes << " close boxes, " << restarts
    << " restarts), " << keyEvents << " key events, " << static_cast<long>(virtualSeconds)
    << " virtual s, deepest nesting " << maxDepth;
  return s.str();
}

SoakReport RunSoak(const SoakOptions& options) { return Soak(options).Run(); }

// The environment wins over the arguments, so a failing seed can be run again, and one step
// traced, without a new build. Text that is no number reads as 0.
SoakOptions SoakOptionsFromEnvironment(const char* appName, long defaultSteps) {
  SoakOptions o;
  o.appName = appName;
  o.steps = defaultSteps;
  if (const char* steps = std::getenv("TASTRA_SOAK_STEPS")) o.steps = std::atol(steps);
  if (const char* seed = std::getenv("TASTRA_SOAK_SEED")) o.seed = std::strtoull(seed, nullptr, 10);
  if (const char* step = std::getenv("TASTRA_SOAK_TRACE")) o.traceStep = std::atol(step);
  return o;
}

// The summary is printed and recorded whether or not the run passes.
void ExpectSoakKeepsEveryInvariant(const char* appName, long defaultSteps) {
  const SoakReport r = RunSoak(SoakOptionsFromEnvironment(appName, defaultSteps));
  ::testing::Test::RecordProperty("summary", r.Summary());
  std::printf("soak %s: %s\n", appName, r.Summary().c_str());
  for (const std::string& f : r.failures) ADD_FAILURE() << f;
  // A run in which no key was ever sent would keep the invariants without testing much, so it
  // counts as a failure.
  EXPECT_GT(r.keyEvents, 0);
}

}  // namespace tastra::testing
