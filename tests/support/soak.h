// A random walk over the real program on the headless backend: touches, holds, double taps,
// bursts quicker than the key sender's wait, moves, idle time, the strip's buttons, the close
// boxes and restarts, with the program's invariants checked after every step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tastra::testing {

struct SoakOptions {
  const char* appName = "tastra3";
  long steps = 5000;
  std::uint64_t seed = 1;
  long traceStep = -1;  // prints the input of this step as it arrives
};

struct SoakReport {
  long steps = 0;
  long touches = 0;
  long holds = 0;
  long doubleTaps = 0;
  long bursts = 0;
  long moves = 0;
  long idles = 0;
  long clicks = 0;
  long closes = 0;
  long restarts = 0;
  long keyEvents = 0;
  int maxDepth = 0;
  double virtualSeconds = 0;
  // The first broken invariants, each with the step and the action that led to it.
  std::vector<std::string> failures;
  std::string Summary() const;
};

SoakReport RunSoak(const SoakOptions& options);

// TASTRA_SOAK_STEPS and TASTRA_SOAK_SEED override the defaults (the long run sets them);
// TASTRA_SOAK_TRACE=step prints that step's input.
SoakOptions SoakOptionsFromEnvironment(const char* appName, long defaultSteps);

// Runs the soak of one deliverable inside a test and fails it on every broken invariant.
void ExpectSoakKeepsEveryInvariant(const char* appName, long defaultSteps);

}  // namespace tastra::testing
