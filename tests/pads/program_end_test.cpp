// How the whole program ends, run as the executables run it: its exit status, what it says on
// stderr, and the modifiers it lets go of whatever ends it.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "runtime/winapi.h"
#include "pads/pads.h"
#include "tests/pads/pads_scenario.h"

namespace tastra::testing {
namespace {

using platform::VK_CAPITAL;
using platform::VK_CONTROL;
using platform::VK_MENU;
using platform::VK_SHIFT;

SimOptions NotStarted() {
  SimOptions o;
  o.start = false;
  return o;
}

// The key-ups injected from the given time on, in order.
std::vector<int> KeyUpsSince(const SimProgram& p, double from) {
  std::vector<int> ups;
  for (const auto& e : p.sim.keyEvents)
    if (e.time >= from && !e.down) ups.push_back(e.key);
  return ups;
}

TEST(ProgramEnd, ASecondCopySaysSoInOneLineAndEndsWithStatus0) {
  SimOptions o = NotStarted();
  o.settings = "normaltrans=200\r\n";
  o.configure = [](platform::sim::SimBackend& s) { s.anotherInstance = true; };
  SimProgram p(o);
  ::testing::internal::CaptureStderr();
  const int status = RunProgram();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tastra3: already running; this copy ends\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(p.ReadSettings(), "normaltrans=200\r\n");
  EXPECT_TRUE(p.sim.keyEvents.empty());
}

TEST(ProgramEnd, ALostDisplayRunsTheShutdownAndEndsWithStatus1) {
  SimProgram p(NotStarted());
  p.sim.At(2, [&p] {
    p.sim.exitStatus = 1;
    p.sim.Push({platform::EventType::Quit, 0, 0, 0, 1, p.sim.Now()});
  });
  ::testing::internal::CaptureStderr();
  const int status = RunProgram();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(p.ReadSettings(), kDefaultSettingsFile);
  EXPECT_EQ(KeyUpsSince(p, 2), (std::vector<int>{VK_MENU, VK_CONTROL, VK_SHIFT, VK_CAPITAL}));
}

// Whatever a handler throws ends the program with one line and every modifier let go.
TEST(ProgramEnd, AnythingThrownEndsWithOneLineAndTheModifiersReleased) {
  struct Case {
    const char* name;
    void (*raise)();
    std::string said;
  };
  const Case cases[] = {
      {"a runtime error", [] { throw std::runtime_error("boom"); },
       "tastra3: ending after an error: boom\n"},
      {"out of memory", [] { throw std::bad_alloc(); },
       "tastra3: ending after an error: " + std::string(std::bad_alloc().what()) + "\n"},
      {"not an exception", [] { throw 7; },
       "tastra3: ending after an error: an unknown exception\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimProgram p(NotStarted());
    // Shift and Ctrl are down when the fault comes.
    p.sim.At(1, [] {
      platform::keybd_event(VK_SHIFT, 1, 0, 1);
      platform::keybd_event(VK_CONTROL, 1, 0, 1);
    });
    p.sim.At(2, c.raise);
    ::testing::internal::CaptureStderr();
    const int status = RunProgram();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(KeyUpsSince(p, 2), (std::vector<int>{VK_MENU, VK_CONTROL, VK_SHIFT, VK_CAPITAL}));
    EXPECT_TRUE(p.sim.InjectedDown().empty());
    EXPECT_FALSE(p.SettingsExist());
  }
}

}  // namespace
}  // namespace tastra::testing
