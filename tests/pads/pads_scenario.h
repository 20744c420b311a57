// Helpers for whole-program scenarios on the pads: clicks on the strip's buttons, touches
// on the Key Pad's control strip, and what the headless backend shows of a window.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/pad_forms.h"
#include "core/pad_state.h"
#include "pads/keypad/FrmkeyPad.h"
#include "pads/frmSymPad/frmSymPad.h"
#include "pads/frmTastra/frmTastra.h"
#include "backends/sim/sim_backend.h"
#include "runtime/winapi.h"
#include "tests/support/sim_fixture.h"

namespace tastra::testing {

inline SimOptions WithSettings(std::string settings, const char* app = "tastra3") {
  SimOptions o;
  o.appName = app;
  o.settings = std::move(settings);
  return o;
}
inline SimOptions WithBackend(std::function<void(platform::sim::SimBackend&)> configure) {
  SimOptions o;
  o.configure = std::move(configure);
  return o;
}
inline SimOptions Build(const char* app, bool start = true) {
  SimOptions o;
  o.appName = app;
  o.start = start;
  return o;
}

// What a field holds at a moment, also inside a wait that a handler is running.
inline void Sample(SimProgram& p, double at, const std::int16_t& field, int& into) {
  p.sim.At(at, [&field, &into] { into = field; });
}

// The strip's buttons and the Key Pad's control strip.
constexpr int kExit = numberstrip::Exit, kMin = numberstrip::Min, kSym = numberstrip::Sym;
constexpr int kMi = keypad::Mi, kGh = keypad::Gh, kUp = keypad::AlphaUp;
constexpr int kDown = keypad::AlphaDown;

// A real click on "Exit", "Min" or "Sym", run to its end.
inline void ClickStrip(SimProgram& p, int button) {
  const double at = p.Now() + 0.05;
  p.TapControl(cmdEx(frmTastra())(button), at, 0.05);
  p.Run(at + 0.1);
}

// A repeat that would never end makes Run never return: end it late and say so.
inline bool* Watchdog(SimProgram& p, double at) {
  static bool fired;
  fired = false;
  p.sim.At(at, [] {
    fired = padState.keyHeld == -1;
    padState.keyHeld = 0;
  });
  return &fired;
}

// Touches start beyond the double-click time of the touch before, so that each one
// arrives as a press and not as a double click.
constexpr double kApart = 0.6;

// A touch on "Mi", "Gh", "↑" or "↓", run to its end.
inline void TouchControl(SimProgram& p, int key) {
  const double at = p.Now() + kApart;
  p.TapControl(cmdEx(FrmkeyPad())(key), at, 0.05);
  p.Run(at + 0.1);
}

inline void TouchGhostButton(SimProgram& p) {
  const double at = p.Now() + kApart;
  p.TapControl(cmdEx(frmGhostButton())(0), at, 0.05);
  p.Run(at + 0.1);
}

// A command from outside (a second start's --show and the like, the tray, the focus) arriving
// at `at` while the program waits.
inline void SendCommand(SimProgram& p, platform::RemoteCommand command, double at) {
  p.sim.At(at, [&p, command, at] {
    p.sim.Push({platform::EventType::Command, 0, static_cast<int>(command), 0, 0, at});
  });
}

// The same 50 ms from now, then `settle` seconds of the program running.
inline void SendCommandAndRun(SimProgram& p, platform::RemoteCommand command,
                              double settle = 0.5) {
  const double at = p.Now() + 0.05;
  SendCommand(p, command, at);
  p.Run(at + settle);
}

// The live window of a form without loading it (unlike SimProgram::Window).
inline const platform::sim::SimWindow* Live(SimProgram& p, const std::string& form) {
  return p.sim.Find(form);
}

inline bool Shown(SimProgram& p, const std::string& form) {
  const platform::sim::SimWindow* w = Live(p, form);
  return w != nullptr && w->visible;
}

inline bool ClickThrough(SimProgram& p, platform::Form& f) {
  return p.Window(f).flags.clickThrough;
}

// The user drags the Key Pad by its caption bar to there (outer twips, one twip a pixel).
inline void DragKeyPad(SimProgram& p, int left, int top) {
  p.sim.Push({platform::EventType::Moved, FrmkeyPad().Native(), left, top, 0, p.Now()});
  p.Run(p.Now() + 0.1);
}

// The Key Pad's "Gh" key as designed, in its client area.
struct GhKey {
  int left, top, width, height;
};

// Whatever moves or resizes the Key Pad, the ghost button is over its "Gh" key while the pad
// shows it, above the pad, and not shown at all while the pad is folded to its "Mi".
inline void ExpectTheGhostButtonFollowsTheKeyPad(SimProgram& p, const GhKey& gh) {
  const auto expectOverGh = [&](int padLeft, int padTop) {
    ASSERT_TRUE(Shown(p, "frmGhostButton"));
    const platform::sim::SimWindow& ghost = p.Window(frmGhostButton());
    EXPECT_EQ(ghost.outer.left, padLeft + gh.left + 40);
    EXPECT_EQ(ghost.outer.top, padTop + gh.top + 300);
    EXPECT_EQ(ghost.outer.right - ghost.outer.left, gh.width);
    EXPECT_EQ(ghost.outer.bottom - ghost.outer.top, gh.height);
    EXPECT_GT(ghost.raisedSeq, p.Window(FrmkeyPad()).raisedSeq);
    EXPECT_EQ(ghost.alpha, 1);
  };
  ASSERT_TRUE(Shown(p, "FrmkeyPad"));
  {
    SCOPED_TRACE("dragged");
    DragKeyPad(p, 1000, 2000);
    ASSERT_EQ(FrmkeyPad().Left(), 1000);
    expectOverGh(1000, 2000);
  }
  {
    SCOPED_TRACE("folded, then dragged folded");
    TouchControl(p, kMi);
    ASSERT_EQ(padState.keyPadFolded, -1);
    EXPECT_FALSE(Shown(p, "frmGhostButton"));
    DragKeyPad(p, 3000, 4000);
    EXPECT_FALSE(Shown(p, "frmGhostButton"));
  }
  {
    SCOPED_TRACE("unfolded where it was dragged");
    TouchControl(p, kMi);
    ASSERT_EQ(padState.keyPadFolded, 0);
    expectOverGh(3000, 4000);
  }
  // It is the way into ghost mode over "Gh", and ghost mode shows it there.
  TouchGhostButton(p);
  EXPECT_EQ(padState.ghostMode, -1);
  EXPECT_EQ(frmGhostButton().Left(), 3000 + gh.left + 40);
  EXPECT_EQ(frmGhostButton().Top(), 4000 + gh.top + 300);
}

}  // namespace tastra::testing
