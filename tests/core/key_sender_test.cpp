// The key sender on the virtual clock: what goes out, when, and when it does not.
#include "core/key_sender.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/switching.h"
#include "runtime/runtime.h"
#include "backends/sim/sim_backend.h"
#include "tests/support/sim_fixture.h"

namespace tastra::testing {
namespace {

using platform::sim::KeyEventRecord;

// Exercises the key sender against a simulated backend whose clock moves only in virtual time, so
// repeat rates and waits are checked to a tenth of a millisecond without real delays. Each test
// starts a fresh SimProgram, notes how many key events exist already, drives the sender, then
// compares what the backend recorded after that point. Virtual-key presses appear in keyEvents and
// brace sequences in sequences, so a test can tell which route a key took. The sender and the
// tests share padState: keyHeld decides whether sending goes on, and lastKeyText is what a double
// tap sends again.
constexpr double kTolerance = 1e-4;

// Holds a touch on a key for that long, the way the dispatcher calls the sender.
// Returns the seconds SendPadKey took.
double Hold(SimProgram& p, const std::string& keyText, double seconds) {
  const double start = p.Now();
  // The flag must be set and its release scheduled before the call: SendPadKey returns only when
  // its waiting is over, so nothing after it could let go of the key. With 0.5 s the release runs
  // from inside the sender's own wait.
  padState.keyHeld = -1;
  p.sim.At(start + seconds, [] { padState.keyHeld = 0; });
  SendPadKey(keyText);
  return p.Now() - start;
}

// The key-downs of one virtual key since the given event, at times relative to start.
std::vector<double> PressTimes(const SimProgram& p, int vk, std::size_t from, double start) {
  std::vector<double> times;
  for (std::size_t i = from; i < p.sim.keyEvents.size(); ++i) {
    const KeyEventRecord& e = p.sim.keyEvents[i];
    if (e.key == vk && e.down) times.push_back(e.time - start);
  }
  return times;
}

void ExpectTimes(const std::vector<double>& got, const std::vector<double>& want) {
  // A fatal assertion leaves only this helper, not the calling test, but it keeps the loop from
  // indexing past the end of a shorter result.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], kTolerance) << i;
}

TEST(SendPadKey, HeldKeyRepeatsAtTheSlowThenTheFastRateUntilRelease) {
  SimProgram p;
  const std::size_t from = p.sim.keyEvents.size();
  const double start = p.Now();
  const double took = Hold(p, "q", 0.5);
  // Runs the clock well past the release at 0.5 s, so a press that came late would show up in the
  // list below.
  p.Run(start + 2);
  // Two slow waits of 0.2 s lead to 0.4, then the step is 0.02 s. The release at 0.5 s comes
  // before another press, so 0.48 is the last of seven.
  ExpectTimes(PressTimes(p, 81, from, start), {0, 0.2, 0.4, 0.42, 0.44, 0.46, 0.48});
  EXPECT_NEAR(took, 0.5, kTolerance);
  // Every press is a down and an up, scan code 1 and extra information 1, at one instant.
  ASSERT_EQ(p.sim.keyEvents.size() - from, 14u);
  // Steps by pairs: seven presses make the 14 events, with each down at an even offset and its up
  // right after it.
  for (std::size_t i = from; i < p.sim.keyEvents.size(); i += 2) {
    const KeyEventRecord& down = p.sim.keyEvents[i];
    EXPECT_EQ(down, (KeyEventRecord{down.time, 81, 1, true, 1}));
    EXPECT_EQ(p.sim.keyEvents[i + 1], (KeyEventRecord{down.time, 81, 1, false, 1}));
  }
}

TEST(SendPadKey, TapSendsOnceAndReturnsWhenTheFirstWaitEnds) {
  SimProgram p;
  const std::size_t from = p.sim.keyEvents.size();
  const double start = p.Now();
  const double took = Hold(p, "q", 0.1);
  ExpectTimes(PressTimes(p, 81, from, start), {0});
  // The release at 0.1 s does not cut the first 0.2 s wait short; it is noticed only when that
  // wait ends.
  EXPECT_NEAR(took, 0.2, kTolerance);
  EXPECT_EQ(padState.lastKeyText, "q");
}

// A wrapping repeat counter would fall back to the slow rate after 32768 waits.
TEST(SendPadKey, LongHoldKeepsTheFastRate) {
  SimProgram p;
  const std::size_t from = p.sim.keyEvents.size();
  const double start = p.Now();
  // The hold is 660.4 s of virtual time: 0.4 s for the slow part, then 33000 fast waits, which is
  // past the 32768 mark.
  Hold(p, "a", 0.4 + 0.02 * 33000);
  const std::vector<double> times = PressTimes(p, 65, from, start);
  ASSERT_GT(times.size(), 33000u);
  // Index 3 is the first fast gap, 0.42 minus 0.40; the two gaps before it are the slow 0.2 s
  // ones.
  for (std::size_t i = 3; i < times.size(); ++i)
    ASSERT_NEAR(times[i] - times[i - 1], 0.02, kTolerance) << "press " << i;
}

TEST(SendPadKey, KeyTableGivesVirtualKeysAndEverythingElseGoesInBraces) {
  struct Case {
    const char* text;
    int vk;                // 0: none
    const char* sequence;  // nullptr: none
  };
  const Case cases[] = {
      {"Enter", 13, nullptr}, {"enter", 13, nullptr}, {"Del", 46, nullptr}, {"bksp", 8, nullptr},
      {"Tab", 9, nullptr},    {"clear", 12, nullptr}, {" ", 32, nullptr},   {"0", 48, nullptr},
      {"9", 57, nullptr},     {"a", 65, nullptr},     {"Z", 90, nullptr},   {"Home", 0, "{Home}"},
      {"esc", 0, "{esc}"},    {"-", 0, "{-}"},        {"=", 0, "{=}"},      {"`", 0, "{`}"},
      {"F1", 0, "{F1}"},      {"enter ", 0, nullptr}, {"", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    SimProgram p;
    const std::size_t from = p.sim.keyEvents.size();
    Hold(p, c.text, 0.1);
    std::vector<KeyEventRecord> want;
    if (c.vk != 0) {
      // The time is taken from the recorded event, so the comparison checks that down and up share
      // one instant, whatever that instant is. The bounds-checked access throws if nothing was
      // sent.
      const double at = p.sim.keyEvents.at(from).time;
      const auto vk = static_cast<std::uint8_t>(c.vk);
      want = {{at, vk, 1, true, 1}, {at, vk, 1, false, 1}};
    }
    // Comparing the whole tail also proves that a brace key such as Home produces no key events
    // besides its sequence.
    EXPECT_EQ(std::vector<KeyEventRecord>(p.sim.keyEvents.begin() + from, p.sim.keyEvents.end()),
              want);
    ASSERT_EQ(p.sim.sequences.size(), c.sequence != nullptr ? 1u : 0u);
    if (c.sequence != nullptr) {
      EXPECT_EQ(p.sim.sequences[0].keys, platform::ParseKeys(c.sequence));
    }
    // The text is remembered as given, capitals included, even for "enter " and the empty text,
    // which send nothing.
    EXPECT_EQ(padState.lastKeyText, c.text);
  }
}

TEST(SendPadKey, VirtualKeyLookUpIsWholeAndExact) {
  EXPECT_EQ(VirtualKeyFor("enter"), 13);
  EXPECT_EQ(VirtualKeyFor("Enter"), 0);  // the caller lower-cases
  EXPECT_EQ(VirtualKeyFor("enter "), 0);
  EXPECT_EQ(VirtualKeyFor("qq"), 0);
  EXPECT_EQ(VirtualKeyFor(""), 0);
  EXPECT_EQ(VirtualKeyFor("@"), 0);
}

TEST(SendPadKey, RefusedSequencesDoNotEndTheRepeat) {
  for (const char* text : {"Home", "nosuchkey"}) {
    SCOPED_TRACE(text);
    SimProgram p;
    p.sim.failKeySequences = true;
    // Lasting the full 0.5 s shows that the loop went on after a refusal; giving up at the first
    // one would return early.
    EXPECT_NEAR(Hold(p, text, 0.5), 0.5, kTolerance);
    EXPECT_TRUE(p.sim.sequences.empty());
    EXPECT_EQ(padState.lastKeyText, text);
  }
}

TEST(SendPadKey, NothingGoesToAPadInFrontButTheGhostButtonDoesNotCount) {
  struct Case {
    const char* name;
    std::function<platform::Form&()> front;
    bool sent;
  };
  const Case cases[] = {
      {"number strip", frmTastra, false},
      {"Key Pad", FrmkeyPad, false},
      {"Symbol Pad", frmSymPad, false},
      {"ghost button", frmGhostButton, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimProgram p;
    // A marker no key sends, so an untouched value can be told from one written again.
    padState.lastKeyText = "before";
    p.sim.foreground = p.Win(c.front());
    const std::size_t from = p.sim.keyEvents.size();
    const double took = Hold(p, "q", 0.1);
    EXPECT_EQ(PressTimes(p, 81, from, 0).size(), c.sent ? 1u : 0u);
    EXPECT_EQ(padState.lastKeyText, c.sent ? "q" : "before");
    // With a pad in front the sender returns at once, without the first wait and before the
    // release at 0.1 s has run.
    EXPECT_NEAR(took, c.sent ? 0.2 : 0.0, kTolerance);
  }
}

TEST(SendPadKey, NotHeldSendsNothingButRemembersTheKey) {
  SimProgram p;
  const std::size_t from = p.sim.keyEvents.size();
  const double start = p.Now();
  padState.keyHeld = 0;
  SendPadKey("Home");
  SendPadKey("q");
  EXPECT_EQ(p.sim.keyEvents.size(), from);
  EXPECT_TRUE(p.sim.sequences.empty());
  // Unlike with a pad in front, a key that is no longer held is still remembered, and the later
  // one wins.
  EXPECT_EQ(padState.lastKeyText, "q");
  EXPECT_EQ(p.Now(), start);
}

// A point of the Key Pad's touch label with no key under it.
constexpr float kGapX = 1200, kGapY = 796;

void DoubleTapOnTheKeyPad(SimProgram& p) {
  padState.symMode = 0;
  SetStripCollapsed(0);
  const double at = p.Now() + 0.1;
  p.Tap(FrmkeyPad(), kGapX, kGapY, at, 0.05);
  p.Tap(FrmkeyPad(), kGapX, kGapY, at + 0.15, 0.05);
  p.Run(at + 1);
}

TEST(ResendLastKey, DoubleTapSendsTheLastKeyOnceAsASequence) {
  SimProgram p;
  Hold(p, "a", 0.1);
  // Counted after the first press of "a", so the check below sees only what the double tap adds.
  // That must be no key-down of 65, although "a" has a virtual key.
  const std::size_t from = p.sim.keyEvents.size();
  DoubleTapOnTheKeyPad(p);
  ASSERT_EQ(p.sim.sequences.size(), 1u);
  EXPECT_EQ(p.sim.sequences[0].keys, platform::ParseKeys("{a}"));
  EXPECT_EQ(PressTimes(p, 65, from, 0).size(), 0u);
  EXPECT_EQ(padState.lastKeyText, "a");
}

TEST(ResendLastKey, BeforeAnyKeyNothingIsTypedAndNothingRaised) {
  SimProgram p;
  ASSERT_EQ(padState.lastKeyText, "");
  const std::size_t from = p.sim.keyEvents.size();
  DoubleTapOnTheKeyPad(p);
  EXPECT_TRUE(p.sim.sequences.empty());
  for (std::size_t i = from; i < p.sim.keyEvents.size(); ++i)
    EXPECT_FALSE(p.sim.keyEvents[i].down) << "only the dispatch's key-ups, not " << i;
  // The runtime keeps a handler's error from the event loop: call the Key Pad's own
  // double-tap handler as the loop does, and the sender under it.
  EXPECT_NO_THROW(FrmkeyPad().Events("lblPad").DblClick(0));
  EXPECT_NO_THROW(ResendLastKey());
  EXPECT_TRUE(p.sim.sequences.empty());
  // The same double tap does reach that handler: with a key sent before, it sends it again.
  padState.lastKeyText = "a";
  DoubleTapOnTheKeyPad(p);
  ASSERT_EQ(p.sim.sequences.size(), 1u);
  EXPECT_EQ(p.sim.sequences[0].keys, platform::ParseKeys("{a}"));
}

TEST(WaitSeconds, PumpsAtLeastOnceAndSleepsInsteadOfSpinning) {
  for (float seconds : {0.0f, -1.0f}) {
    SimProgram p;
    bool ran = false;
    // Due at the current instant, this runs only if the wait pumps events, even when there is no
    // time to wait.
    p.sim.At(p.Now(), [&] { ran = true; });
    const double start = p.Now();
    WaitSeconds(seconds);
    EXPECT_TRUE(ran) << seconds;
    EXPECT_EQ(p.Now(), start);
  }
  SimProgram p;
  const double start = p.Now();
  // Three seconds hold twelve ticks of 250 ms. The bound allows two waits a tick and two to spare,
  // 26 in all, which a polling loop would far exceed.
  const int waits = p.sim.waits;
  WaitSeconds(3);
  EXPECT_NEAR(p.Now() - start, 3, kTolerance);
  // The strip's 250 ms timer wakes it; nothing else does.
  EXPECT_LE(p.sim.waits - waits, 2 * 12 + 2);
}

TEST(WaitSeconds, ACrossMidnightWaitLastsItsTime) {
  SimOptions options;
  // Starts at 86399.9 s of the day, so the 0.3 s wait ends 0.2 s into the next one. Elapsed time
  // taken by plain subtraction of the time of day would turn negative at midnight.
  options.configure = [](platform::sim::SimBackend& s) { s.timeOfDayAtStart = 24 * 3600.0 - 0.1; };
  SimProgram p(options);
  const double start = p.Now();
  WaitSeconds(0.3f);
  EXPECT_NEAR(p.Now() - start, 0.3, kTolerance);
}

}  // namespace
}  // namespace tastra::testing
