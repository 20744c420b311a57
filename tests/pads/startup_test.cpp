// The program's start-up, placement, shutdown and single instance, through the real
// start-up on the headless backend (one twip per pixel).
#include <gtest/gtest.h>

#include <string>

#include "pads/idle.h"
#include "pads/screen_module.h"
#include "runtime/runtime.h"
#include "tests/pads/pads_scenario.h"

namespace tastra::testing {
namespace {

// Compared as a whole, so a pad window that lacks either of these two flags fails the checks.
constexpr platform::WindowFlags kPadStyle{.noActivate = true, .layered = true};

// The work area is given in pixels and the expected positions in twips. With one twip per pixel
// the two can be read side by side.
struct Placement {
  const char* name;
  platform::PixelRect workArea;
  float stripLeft, stripTop;
  float keyPadLeft, keyPadTop;
  float symPadLeft, symPadTop;
};

// With L 0 and R 28800 the strip's left is (28800 - 10590 - 615) / 2 - 50 = 8747.5, the Key Pad's
// is (28800 - 11640) / 2 - 200 = 8380 and its top is 15600 - 3690 = 11910. The third area does not
// start at 0, so it catches a formula that centres on R alone: the Symbol Pad's left is (20001 +
// 1000 - 3945) / 2 = 8528.
TEST(StartUp, PlacesEveryPadWhereItsFormulaSays) {
  // Strip: (R + L - 10590 - 615) / 2 - 50, top - 300. Key Pad 11640 x 3690 outer, 200 left
  // of centre; Symbol Pad 3945 x 2175 outer, centred; both with their lower edge on the
  // work area's, a panel along the top or not.
  const Placement cases[] = {
      {"work area at the top of the screen",
       {0, 0, 28800, 15600},
       8747.5f,
       -300,
       8380,
       11910,
       12427.5f,
       13425},
      {"taskbar at the top: work area top 600",
       {0, 600, 28800, 15600},
       8747.5f,
       300,
       8380,
       11910,
       12427.5f,
       13425},
      {"work area off the left edge",
       {1000, 0, 20001, 12000},
       4848,
       -300,
       4480.5f,
       8310,
       8528,
       9825},
  };
  for (const Placement& c : cases) {
    SCOPED_TRACE(c.name);
    // The pads are placed during start-up, so the area must be in the backend before the program
    // starts. That is why each case gets a program of its own.
    SimProgram p(WithBackend([&](platform::sim::SimBackend& s) { s.workArea = c.workArea; }));
    EXPECT_EQ(frmTastra().Left(), c.stripLeft);
    EXPECT_EQ(frmTastra().Top(), c.stripTop);
    EXPECT_EQ(FrmkeyPad().Left(), c.keyPadLeft);
    EXPECT_EQ(FrmkeyPad().Top(), c.keyPadTop);
    EXPECT_EQ(frmSymPad().Left(), c.symPadLeft);
    EXPECT_EQ(frmSymPad().Top(), c.symPadTop);
    EXPECT_EQ(padState.workArea.top, c.workArea.top);
    // Over the Key Pad's "Gh" key (2640, 2520) from the start, before any ghost mode.
    EXPECT_EQ(frmGhostButton().Left(), c.keyPadLeft + 2640 + 40);
    // The ghost button sits at the pad's position plus the key's, shifted by 40 and 300. In the
    // first case that is 8380 + 2640 + 40 = 11060 and 11910 + 2520 + 300 = 14730.
    EXPECT_EQ(frmGhostButton().Top(), c.keyPadTop + 2520 + 300);
    EXPECT_EQ(frmGhostButton().Width(), 375);
    EXPECT_EQ(frmGhostButton().Height(), 795);
    // A form can lie on a half twip, as in the third case (4480.5 + 2640 + 40 = 7160.5), so the
    // window's edge is allowed to differ by half a pixel.
    EXPECT_NEAR(p.Window(frmGhostButton()).outer.left, c.keyPadLeft + 2640 + 40, 0.5);
  }
}

TEST(StartUp, EndsWithOnlyTheCollapsedStripVisible) {
  SimProgram p;
  const platform::sim::SimWindow& strip = p.Window(frmTastra());
  EXPECT_TRUE(strip.visible);
  EXPECT_TRUE(strip.topmost);
  EXPECT_TRUE(strip.hiddenFromTaskList);
  EXPECT_EQ(frmTastra().Width(), 455);
  EXPECT_EQ(frmTastra().Height(), 700);
  // Half of the 615 the button has while the strip is expanded.
  EXPECT_EQ(cmdEx(frmTastra())(kMin).Height(), 307.5f);
  EXPECT_EQ(padState.stripCollapsed, -1);
  for (const char* hidden : {"FrmkeyPad", "frmSymPad", "frmGhostButton"}) {
    SCOPED_TRACE(hidden);
    // Hidden is not unloaded: the other pads must already have windows, with their topmost state
    // set, before they are first shown.
    ASSERT_NE(Live(p, hidden), nullptr);
    EXPECT_FALSE(Live(p, hidden)->visible);
    EXPECT_TRUE(Live(p, hidden)->topmost);
  }
  // Layered, non-activating, at normalTrans; the ghost button at 1.
  for (platform::Form* f : {&frmTastra(), &FrmkeyPad(), &frmSymPad()}) {
    SCOPED_TRACE(f->Name());
    EXPECT_EQ(p.Window(*f).flags, kPadStyle);
    EXPECT_EQ(p.Window(*f).alpha, 100);
  }
  EXPECT_EQ(p.Window(frmGhostButton()).flags, kPadStyle);
  EXPECT_EQ(p.Window(frmGhostButton()).alpha, 1);
  EXPECT_EQ(padState.autoHideTime, 5);
  // Compares addresses, so it must be this very button and not one that merely looks the same.
  EXPECT_EQ(padState.highlightedKey.Get(), &cmdKey(frmTastra())(1));
  EXPECT_EQ(padState.targetWindow, platform::GetForegroundWindow());
}

// The strip's keys count from 1, so key i takes tags[i - 1] and the first key starts at 720. Key
// 16 starts at 720 + 615 * 15 = 9945.
TEST(StartUp, BuildsTheStripRowWithItsLegendsAsTags) {
  SimProgram p;
  platform::ControlArray<platform::CommandButton>& keys = cmdKey(frmTastra());
  ASSERT_EQ(keys.Count(), 16);
  const char* tags[] = {"`", "1", "2", "3", "4", "5", "6", "7",
                        "8", "9", "0", "-", "=", "/", "*", "Del"};
  for (int i = 1; i <= 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(keys(i).Tag(), tags[i - 1]);
    EXPECT_EQ(keys(i).Left(), 720 + 615 * (i - 1));
    EXPECT_TRUE(keys(i).Visible());
    // A disabled button lets the pointer through to the label beneath it, so the keys are visible
    // but touches arrive at lblPad.
    EXPECT_FALSE(keys(i).Enabled());
  }
  platform::Label& label = lblPad(frmTastra())(0);
  EXPECT_EQ(label.Left(), 0);
  EXPECT_EQ(label.Top(), 0);
  EXPECT_EQ(label.Width(), 10590);  // the expanded outer width, set before the collapse
  EXPECT_EQ(label.Height(), 960);
}

// Unlike the strip's, these keys count from 0. A caption that is only a space has to survive as
// the tag of the space bar.
TEST(StartUp, KeyPadKeysCarryLowerCasedCaptionsAndDrawOnly) {
  SimProgram p;
  platform::ControlArray<platform::CommandButton>& keys = cmdKey(FrmkeyPad());
  ASSERT_EQ(keys.Count(), 50);
  EXPECT_EQ(keys(keypad::Enter).Tag(), "enter");
  EXPECT_EQ(keys(keypad::PrintScreen).Tag(), "prt sn");
  EXPECT_EQ(keys(keypad::Space).Tag(), " ");
  // The Symbol Pad keeps its designed tags.
  EXPECT_EQ(cmdKey(frmSymPad())(sympad::Shift).Tag(), "+");
  for (int i = 0; i < keys.Count(); ++i) {
    EXPECT_FALSE(keys(i).Enabled());
    EXPECT_EQ(keys(i).BackColor(), padState.keyBgdColor);
  }
}

// When the backend cannot give a work area, the screen size stands in with its origin at 0, 0. The
// Symbol Pad's top shows that placement uses the same fallback.
TEST(StartUp, WorkAreaFallsBackToTheWholeScreen) {
  SimProgram p(WithBackend([](platform::sim::SimBackend& s) {
    s.workAreaFails = true;
    s.screen = {20000, 12000};
  }));
  const WorkArea area = GetWorkArea();
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.right, 20000);
  EXPECT_EQ(area.bottom, 12000);
  EXPECT_EQ(frmSymPad().Top(), 12000 - 2175);
}

TEST(StartUp, WorkAreaPixelsBecomeTwips) {
  SimProgram p(WithBackend([](platform::sim::SimBackend& s) {
    // 1440 twips per inch / 96 pixels per inch = 15, so the top 40 becomes 600, the right edge
    // 1920 becomes 28800 and the strip's top is 600 - 300 = 300.
    s.ppi = 96;  // 15 twips per pixel
    s.workArea = {0, 40, 1920, 1040};
  }));
  const WorkArea area = GetWorkArea();
  EXPECT_EQ(area.top, 600);
  EXPECT_EQ(area.right, 28800);
  EXPECT_EQ(area.bottom, 15600);
  EXPECT_EQ(frmTastra().Top(), 300);
}

// No settings file exists beforehand, so the one written at exit holds nothing but defaults. The
// four key-ups are sent although no press was recorded, and their order is part of what is
// checked.
TEST(Shutdown, WritesTheDefaultsThenReleasesTheModifiers) {
  SimProgram p;
  EXPECT_FALSE(p.SettingsExist());
  ClickStrip(p, kExit);
  EXPECT_EQ(p.ReadSettings(), kDefaultSettingsFile);
  const std::vector<platform::sim::KeyEventRecord>& keys = p.sim.keyEvents;
  ASSERT_EQ(keys.size(), 4u);
  const int order[] = {18, 17, 16, 20};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(keys[i].key, order[i]);
    EXPECT_EQ(keys[i].scan, 1);
    EXPECT_FALSE(keys[i].down);
    EXPECT_EQ(keys[i].tag, 1u);
  }
  for (const char* form : {"frmTastra", "FrmkeyPad", "frmSymPad", "frmGhostButton"})
    EXPECT_EQ(Live(p, form), nullptr) << form;
  // "Exit" hands the foreground back too, after the pads are gone.
  ASSERT_FALSE(p.sim.foregroundRequests.empty());
  EXPECT_EQ(p.sim.foregroundRequests.back().second, p.sim.foreign);
}

// Settings the user wrote must survive the rewrite: the comment line stays first, missing settings
// are added after it, and normaltrans keeps 200 instead of going back to 100.
TEST(Shutdown, TheCloseBoxShutsDownLikeExit) {
  SimProgram p(WithSettings("' mine\r\nnormaltrans=200\r\n"));
  // The close request is an event in the queue, so it takes effect only when the run below reaches
  // it.
  p.sim.Close(p.Now() + 0.1, p.Win(frmTastra()));
  p.Run(p.Now() + 0.5);
  EXPECT_EQ(Live(p, "frmTastra"), nullptr);
  const std::string written = p.ReadSettings();
  // rfind with position 0 can match only at the start, which makes this a starts-with check.
  EXPECT_EQ(written.rfind("' mine\r\n\r\nkeybgdcolor=0\r\n", 0), 0u) << written;
  EXPECT_NE(written.find("\r\nnormaltrans=200\r\n"), std::string::npos);
  EXPECT_EQ(p.sim.keyEvents.size(), 4u);
}

TEST(SecondInstance, TouchesNothingAndEnds) {
  const std::string settings = "normaltrans=200\r\nautohidetime=0\r\n";
  SimOptions options = WithSettings(settings);
  options.configure = [](platform::sim::SimBackend& s) { s.anotherInstance = true; };
  SimProgram p(options);
  for (const char* form : {"frmTastra", "FrmkeyPad", "frmSymPad", "frmGhostButton"})
    EXPECT_EQ(Live(p, form), nullptr) << form;
  platform::RunMessageLoop();  // returns: no window is left
  EXPECT_EQ(p.ReadSettings(), settings);
  EXPECT_TRUE(p.sim.keyEvents.empty());
  EXPECT_TRUE(p.sim.messageBoxes.empty());
  EXPECT_TRUE(p.sim.foregroundRequests.empty());
  // Reading the file would have left 200 here, and applying the defaults would have left 100.
  EXPECT_EQ(padState.normalTrans, 0);  // the settings were never read
  // The first instance's strip is hidden from the task list at start-up; here no window may have
  // got that far.
  for (const auto& [id, w] : p.sim.windows) EXPECT_FALSE(w.hiddenFromTaskList);
}

TEST(Lifecycle, AClosedPadComesBackHiddenAtTheNextTick) {
  SimProgram p;
  ClickStrip(p, kMin);
  ASSERT_TRUE(Shown(p, "FrmkeyPad"));
  ASSERT_TRUE(Shown(p, "frmGhostButton"));
  const double closeAt = 1.01;  // between two ticks
  p.sim.Close(closeAt, p.Win(FrmkeyPad()));
  p.sim.Close(closeAt, p.Win(frmSymPad()));
  p.Run(1.1);
  // Live looks the pad up by name. Going through a control of an unloaded form would load it again
  // and hide that it was gone.
  EXPECT_EQ(Live(p, "FrmkeyPad"), nullptr);
  EXPECT_EQ(Live(p, "frmSymPad"), nullptr);
  EXPECT_EQ(Live(p, "frmGhostButton"), nullptr);  // closed with the Key Pad
  p.Run(1.25);
  for (const char* form : {"FrmkeyPad", "frmSymPad", "frmGhostButton"}) {
    SCOPED_TRACE(form);
    ASSERT_NE(Live(p, form), nullptr);
    EXPECT_FALSE(Live(p, form)->visible);
  }
  // The new window must get its opacity again, since nothing carries over from the closed one.
  EXPECT_EQ(Live(p, "frmSymPad")->alpha, 100);
  EXPECT_EQ(cmdKey(frmSymPad())(sympad::BracketLeft).Caption(), "[");
  // "Min" twice shows the Key Pad and its ghost button again.
  ClickStrip(p, kMin);
  // The strip was still expanded, so the click before this one collapses it and this one expands
  // it.
  ClickStrip(p, kMin);
  EXPECT_TRUE(Shown(p, "FrmkeyPad"));
  EXPECT_TRUE(Shown(p, "frmGhostButton"));
}

TEST(TargetTracking, FollowsTheForegroundUnlessItIsAPad) {
  SimProgram p;
  const platform::HWND atStart = padState.targetWindow;
  const platform::NativeWindow editor = 0x7100;
  // The change is scheduled inside the run, so it has to be noticed while the program is working
  // and not at start-up.
  p.sim.At(0.3, [&] { p.sim.foreground = editor; });
  p.Run(0.5);
  const platform::HWND editorHandle = padState.targetWindow;
  EXPECT_NE(editorHandle, atStart);
  EXPECT_EQ(editorHandle, platform::GetForegroundWindow());
  for (platform::Form* pad : {&frmTastra(), &FrmkeyPad(), &frmSymPad(), &frmGhostButton()}) {
    SCOPED_TRACE(pad->Name());
    const platform::NativeWindow w = p.Win(*pad);
    // The window is captured by value because the action runs later, during the run below.
    p.sim.At(p.Now() + 0.01, [&p, w] { p.sim.foreground = w; });
    p.Run(p.Now() + 0.3);
    EXPECT_EQ(padState.targetWindow, editorHandle);
  }
  p.sim.foreground = editor;
  ClickStrip(p, kMin);
  // The foreground goes back to the window tracked last, not to the one that was in front at
  // start-up.
  EXPECT_EQ(p.sim.foregroundRequests.back().second, editor);
}

}  // namespace
}  // namespace tastra::testing
