// Switch scanning: the rows and keys highlighted in turn on the real pads, picks with one
// switch and with two, the latches, the round that goes back to the rows, and the fade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "tests/pads/pads_scenario.h"
#include "tests/touch/touch_scenario.h"
#include "touch/dispatcher.h"

namespace tastra::testing {
namespace {

using platform::CommandButton;

// The captions highlighted now, pad by pad (Key Pad, Symbol Pad, strip), left to right.
std::string Lit() {
  std::vector<std::pair<float, std::string>> lit;
  float base = 0;
  for (platform::Form* f : {&FrmkeyPad(), &frmSymPad(), &frmTastra()}) {
    for (const char* array : {"cmdKey", "cmdEx"})
      f->Buttons(array).ForEach([&](CommandButton& b) {
        if (b.BackColor() == kPressedBackground) lit.emplace_back(base + b.Left(), b.Caption());
      });
    base += 100000;
  }
  std::sort(lit.begin(), lit.end());
  std::string out;
  for (const auto& [x, caption] : lit) out += (out.empty() ? "" : " ") + caption;
  return out;
}

// A switch: a click with the button at a place of the Key Pad or the strip that no key
// needs to be under.
void Switch(SimProgram& p, int button, platform::Form& where, double at) {
  p.sim.PointerDown(at, p.Win(where), 3, 3, button);
  p.sim.PointerUp(at + 0.05, p.Win(where), 3, 3, button);
}

// The key-downs so far by name, modifiers and all.
std::string Typed(SimProgram& p) {
  std::string out;
  for (const auto& e : p.sim.keyEvents)
    if (e.down) out += (out.empty() ? "" : " ") + KeyName(e.key);
  return out;
}

// Switches a step apart, on the strip while it is collapsed, else on the Key Pad.
void Switches(SimProgram& p, const std::string& buttons) {
  for (char c : buttons) {
    const double at = p.Now() + 0.1;
    Switch(p, c == 'R' ? 2 : 1, padState.stripCollapsed != 0 ? frmTastra() : FrmkeyPad(), at);
    p.Run(at + 0.3);
  }
}

constexpr const char* kKeyPadTop = "Tab Q W E R T Y U I O P [ ] Bksp";

TEST(Scanning, TwoSwitchesRightStepsLeftPicksAndARoundWithoutAPickGoesBackToTheRows) {
  SimProgram p(WithSettings("scanmode=2\r\n"));
  // The collapsed strip shows "Min" alone; "Exit" and "Sym" lie out of it but for a sliver.
  EXPECT_EQ(Lit(), "Min");
  p.Run(5.0);
  EXPECT_EQ(Lit(), "Min") << "nothing steps by itself";
  EXPECT_FALSE(frmTastra().Timers("tmrScan").Enabled());
  struct {
    const char* buttons;
    const char* lit;
    const char* typed;
  } steps[] = {
      {"L", "Min", ""},
      {"L", kKeyPadTop, ""},  // "Min" clicked: the Key Pad's rows first, then the strip's
      {"R", "CapsLock A S D F G H J K L ; ' Enter", ""},
      {"RR", "Ctrl Esc Alt   Del Dsktop Explo \\ Home End Prt Sn", ""},
      {"R", "Mi ↑ ↓", ""},  // not "Gh": no switch would reach the pads in ghost mode
      {"R", "` 1 2 3 4 5 6 7 8 9 0 - = / * Del", ""},
      {"R", "Min Exit Sym", ""},
      {"R", kKeyPadTop, ""},
      {"L", "Tab", ""},
      {"RRRRRRRRRRRRR", "Bksp", ""},
      {"R", kKeyPadTop, ""},
      {"LRL", kKeyPadTop, "Q"},
      {"RRLL" "RRLRL", kKeyPadTop, "Q Shift Z"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.buttons);
    Switches(p, s.buttons);
    EXPECT_EQ(Lit(), s.lit);
    EXPECT_EQ(Typed(p), s.typed);
  }
}

// The next switch may come while the key picked is still down (its first 0.2 s): the key goes
// back to the key background like any other.
TEST(Scanning, ASwitchDuringThePickedKeysWaitLeavesOnlyTheHighlightLit) {
  SimProgram p(WithSettings("scanmode=2\r\n"));
  Switches(p, "LL" "RLR");
  ASSERT_EQ(Lit(), "A");
  const double at = p.Now() + 0.1;
  Switch(p, 1, FrmkeyPad(), at);
  Switch(p, 2, FrmkeyPad(), at + 0.1);
  p.Run(at + 0.5);
  EXPECT_EQ(Lit(), "CapsLock A S D F G H J K L ; ' Enter");
  Switches(p, "R");
  EXPECT_EQ(Lit(), "Shift Z X C V B N M , . / Shift");
  EXPECT_EQ(Typed(p), "A");
}

// The ghost button lies over "Gh": a switch there is a switch like any other.
TEST(Scanning, TheGhostButtonIsASwitchToo) {
  SimProgram p(WithSettings("scanmode=2\r\n"));
  Switches(p, "LL");
  const double at = p.Now() + 0.1;
  Switch(p, 1, frmGhostButton(), at);
  Switch(p, 2, frmGhostButton(), at + 0.4);
  p.Run(at + 0.8);
  EXPECT_EQ(padState.ghostMode, 0);
  EXPECT_EQ(Lit(), "Q");
}

// The pads' own rows and the latches as a touch gives them.
struct Walk {
  const char* name;
  const char* settings;
  const char* buttons;  // after "LL", which expands the strip with the companion pad
  Keys keys;
  const char* sequence;  // the key sequence typed, if any
  const char* lit;       // highlighted at the end
};

TEST(Scanning, LatchesAndSpecialKeysActAsWhenTouched) {
  const Walk walks[] = {
      {"Shift latched, then a letter: capital, then Shift up",
       "scanmode=2\r\n",
       "RRLL" "LRL",
       Up(VK_MENU) + Up(VK_CONTROL) + Down(VK_SHIFT) + Press('Q') + kAllFree, nullptr, kKeyPadTop},
      {"Ctrl on the Symbol Pad, then [",
       "scanmode=2\r\nsymmode=True\r\n",
       "RLL" "LRL",
       Up(VK_MENU) + Down(VK_CONTROL) + Up(VK_SHIFT) + kAllFree, "{[}", "Tab [ ] \\ Hom End"},
      {"CapsLock toggles, the latches stay free",
       "scanmode=2\r\n",
       "RLL",
       Press(VK_CAPITAL) + kAllFree, nullptr, kKeyPadTop},
      {"Mi folds the Key Pad: its control buttons, then the strip",
       "scanmode=2\r\n",
       "RRRRLL" "R",
       kAllFree, nullptr, "` 1 2 3 4 5 6 7 8 9 0 - = / * Del"},
  };
  for (const Walk& w : walks) {
    SCOPED_TRACE(w.name);
    SimProgram p(WithSettings(w.settings));
    Switches(p, "LL");
    const std::size_t from = p.sim.keyEvents.size();
    Switches(p, w.buttons);
    EXPECT_EQ(KeysSince(p.sim, from), w.keys);
    EXPECT_EQ(Lit(), w.lit);
    if (w.sequence != nullptr) {
      ASSERT_EQ(p.sim.sequences.size(), 1u);
      EXPECT_EQ(p.sim.sequences[0].keys, platform::ParseKeys(w.sequence));
    } else {
      EXPECT_TRUE(p.sim.sequences.empty());
    }
  }
}

// One switch: the highlight steps every scantime ms; a pick restarts the time; stepping keeps
// the pads from idling away.
TEST(Scanning, OneSwitchStepsByItself) {
  SimProgram p(WithSettings("scanmode=1\r\nscantime=500\r\nautohidetime=1\r\n"));
  struct {
    double at;
    bool pick;
    const char* lit;
  } steps[] = {
      {0.45, false, "Min"},
      {0.5, true, "Min"},
      {0.7, true, kKeyPadTop},  // "Min" clicked; the time starts again at each pick
      {1.15, false, kKeyPadTop},
      {1.25, false, "CapsLock A S D F G H J K L ; ' Enter"},
      {1.3, true, "CapsLock"},
      {1.85, false, "A"},
      {1.9, true, kKeyPadTop},
      {2.2, true, "Tab"},  // after A's first wait
      {8.75, false, "Bksp"},  // the row's fourteenth key
      {9.25, false, kKeyPadTop},  // a round of the row without a pick
      {9.75, false, "CapsLock A S D F G H J K L ; ' Enter"},
  };
  // Scheduled ahead: a pick that types runs on through the key's first wait, and a switch
  // scheduled after it would come late.
  for (const auto& s : steps)
    if (s.pick) Switch(p, 1, s.at < 0.6 ? frmTastra() : FrmkeyPad(), s.at);
  for (const auto& s : steps) {
    SCOPED_TRACE(s.at);
    p.Run(s.at + (s.pick ? 0.01 : 0));
    EXPECT_EQ(Lit(), s.lit);
  }
  EXPECT_EQ(Typed(p), "A");
  for (const auto& e : p.sim.keyEvents) {
    if (e.key == 'A') {
      EXPECT_NEAR(e.time, 1.9, 1e-3);
    }
  }
  p.Run(12.0);
  EXPECT_EQ(padState.autoFaded, 0);
}

// Idle ghost mode would let the switches' clicks through: the pads fade instead.
TEST(Scanning, ASwitchOnFadedPadsWakesThemAndPicksNothing) {
  SimProgram p(WithSettings("scanmode=2\r\nautohidetime=1\r\nautohidemode=1\r\n"));
  Switches(p, "LL");
  p.Run(p.Now() + 1.5);
  EXPECT_EQ(padState.ghostMode, 0);
  ASSERT_EQ(padState.autoFaded, -1);
  Switches(p, "L");
  EXPECT_EQ(padState.autoFaded, 0);
  EXPECT_EQ(Lit(), kKeyPadTop);
  Switches(p, "L");
  EXPECT_EQ(Lit(), "Tab");
}

// The strip expanded or collapsed from outside a switch (a second start's --show and --hide,
// autoshow, the idle time): the highlight starts again on the pads now shown, where the next
// pick acts, not on a key of the strip as it was.
TEST(Scanning, PadsShownOrHiddenFromOutsideStartTheRowsAgain) {
  SimProgram p(WithSettings("scanmode=2\r\n"));
  ASSERT_EQ(Lit(), "Min");
  const auto command = [&p](platform::RemoteCommand c) { SendCommandAndRun(p, c, 0.3); };
  command(platform::RemoteCommand::Show);
  EXPECT_EQ(Lit(), kKeyPadTop);
  Switches(p, "R");
  EXPECT_EQ(Lit(), "CapsLock A S D F G H J K L ; ' Enter");
  command(platform::RemoteCommand::Hide);
  EXPECT_EQ(Lit(), "Min");
  command(platform::RemoteCommand::Toggle);
  EXPECT_EQ(Lit(), kKeyPadTop);
  Switches(p, "LL");
  EXPECT_EQ(Typed(p), "Tab") << "the pick acts on the row lit";
}

// Ghost mode from the tray menu makes the pads click-through: no switch reaches them, and
// nothing stays lit meanwhile; back from it, the rows start again.
TEST(Scanning, GhostModeFromOutsidePutsOutTheHighlight) {
  for (const char* settings : {"scanmode=2\r\n", "scanmode=1\r\nscantime=5000\r\n"}) {
    SCOPED_TRACE(settings);
    SimProgram p(WithSettings(settings));
    SendCommandAndRun(p, platform::RemoteCommand::Show, 0.3);
    Switches(p, "L");
    ASSERT_EQ(Lit(), "Tab");
    SendCommandAndRun(p, platform::RemoteCommand::Ghost, 0.3);
    ASSERT_EQ(padState.ghostMode, -1);
    EXPECT_EQ(Lit(), "");
    SendCommandAndRun(p, platform::RemoteCommand::Ghost, 0.3);
    ASSERT_EQ(padState.ghostMode, 0);
    EXPECT_EQ(Lit(), kKeyPadTop);
  }
}

}  // namespace
}  // namespace tastra::testing
