/*
 * Runs a small form through the runtime on a simulated backend with a virtual clock, and checks
 * form loading, pointer routing, timers, key sending, painting and the window table. The fixture
 * installs a new backend for each of its tests and keeps a plain pointer to it. Through that
 * pointer a test queues events with their times or changes the simulated desktop; RunUntil or
 * DoEvents then delivers what is due, and handlers record what reached them. Handlers are set
 * before the events are played, and a window must be loaded before events can be addressed to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/forms.h"
#include "runtime/runtime.h"
#include "backends/sim/sim_backend.h"
#include "backends/sim/sim_keys.h"
#include "runtime/winapi.h"

using platform::KeyStroke;
using platform::sim::SimBackend;

namespace {

platform::FormDesign TestDesign() {
  platform::FormDesign d;
  d.name = "frmTest";
  d.caption = "Test";
  d.clientWidth = 1000;
  d.clientHeight = 500;
  // The key array starts at index 1 and its key is disabled, while the OK button is enabled. The
  // pointer tests depend on that difference.
  d.buttons = {
      {"cmdKey", 1, "A", "a", 100, 100, 200, 200, 0, false, {}},
      {"cmdOk", 0, "OK", "", 600, 100, 200, 200, 0, true, {}},
  };
  // Spans the full width but only the upper 400 of 500, which leaves a strip of bare form at the
  // bottom for pointer tests.
  d.labels = {{"lblPad", 0, "", 0, 0, 1000, 400, true, false, true, -1, 0, false, {}}};
  // The interval is in milliseconds, so on the virtual clock the ticks fall at 0.25, 0.5, 0.75 and
  // so on.
  d.timers = {{"Timer1", 250, true}};
  return d;
}

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto b = std::make_unique<SimBackend>();
    // Taken before the backend is moved into the runtime. The test does not own it, so the pointer
    // must not be used after ShutdownRuntime.
    sim = b.get();
    sim->ppi = 1440;  // one twip per pixel
    sim->screen = {28800, 16200};
    // Starts away from 0, 0, so a form placed at the work area's corner can be told from one
    // placed at the screen's.
    sim->workArea = {300, 600, 28800, 15600};
    platform::InstallBackend(std::move(b), std::make_unique<platform::sim::SimKeys>(*sim), "tastra3");
    form = std::make_unique<platform::Form>(TestDesign());
  }
  // Events are addressed to a native window, so the form is loaded first to have one.
  platform::NativeWindow Loaded() {
    form->Load();
    return form->Native();
  }
  void TearDown() override {
    // The form goes first, because its window belongs to the backend that ShutdownRuntime takes
    // down.
    form.reset();
    platform::ShutdownRuntime();
  }
  SimBackend* sim = nullptr;
  std::unique_ptr<platform::Form> form;
};

TEST_F(RuntimeTest, FormLoadsOnFirstUseAndReloadsWithItsDesign) {
  int loads = 0, unloads = 0;
  form->OnLoad = [&] { ++loads; };
  form->OnUnload = [&] { ++unloads; };
  EXPECT_FALSE(form->IsLoaded());
  // Asking for the handle is enough to load the form.
  const platform::HWND h = form->hWnd();
  EXPECT_NE(h, 0u);
  EXPECT_EQ(loads, 1);
  // Unplaced forms open at the work area's top-left corner, outer size includes the frame.
  EXPECT_FLOAT_EQ(form->Left(), 300);
  EXPECT_FLOAT_EQ(form->Top(), 600);
  // The frame adds 90 to the client width of 1000 and 360 to the client height of 500.
  EXPECT_FLOAT_EQ(form->Width(), 1090);
  EXPECT_FLOAT_EQ(form->Height(), 860);
  form->Buttons("cmdKey")(1).SetCaption("changed");
  form->Unload();
  EXPECT_EQ(unloads, 1);
  EXPECT_FALSE(form->IsLoaded());
  EXPECT_FALSE(platform::IsWindow(h));
  // Reading a control of the unloaded form loads it again from the design. The changed caption is
  // lost and OnLoad runs a second time.
  EXPECT_EQ(form->Buttons("cmdKey")(1).Caption(), "A");
  EXPECT_EQ(loads, 2);
}

// A new element takes caption, tag, size and enabled state from the designed one but stays
// invisible until shown. It has a window of its own under the same form. An index outside the
// array, or one already loaded, throws.
TEST_F(RuntimeTest, LoadedArrayElementsCopyTheDesignedOneAndStartHidden) {
  auto& keys = form->Buttons("cmdKey");
  EXPECT_EQ(keys.LBound(), 1);
  EXPECT_THROW(keys(0), platform::RuntimeError);
  auto& k2 = keys.Load(2);
  EXPECT_EQ(k2.Caption(), "A");
  EXPECT_EQ(k2.Tag(), "a");
  EXPECT_FLOAT_EQ(k2.Width(), 200);
  EXPECT_FALSE(k2.Visible());
  EXPECT_FALSE(k2.Enabled());
  EXPECT_NE(k2.hWnd(), keys(1).hWnd());
  EXPECT_EQ(platform::GetParent(k2.hWnd()), form->hWnd());
  EXPECT_EQ(keys.Count(), 2);
  EXPECT_THROW(keys.Load(2), platform::RuntimeError);
}

TEST_F(RuntimeTest, PointerGoesToEnabledButtonElseLabelBeneathElseForm) {
  std::vector<std::string> log;
  form->Events("cmdOk").Click = [&](int i) { log.push_back("click " + std::to_string(i)); };
  form->Events("lblPad").MouseDown = [&](int, int, int, float x, float y) {
    log.push_back("down " + std::to_string(int(x)) + "," + std::to_string(int(y)));
  };
  form->Events("lblPad").MouseUp = [&](int, int, int, float, float) { log.push_back("up"); };
  form->OnMouseMove = [&](int, int, float, float y) { log.push_back("form " + std::to_string(int(y))); };
  const auto w = Loaded();
  // 700, 200 lies inside the OK button (600..800, 100..300). 150, 150 lies inside the disabled key
  // (100..300), and y 450 is below the label's lower edge at 400.
  sim->PointerDown(1, w, 700, 200);  // enabled button
  sim->PointerUp(1.1, w, 700, 200);
  sim->PointerDown(2, w, 150, 150);  // disabled key: the label beneath
  sim->PointerUp(2.1, w, 150, 150);
  sim->PointerMove(3, w, 10, 450);  // below the label
  platform::RunUntil(4);
  EXPECT_EQ(log, (std::vector<std::string>{"click 0", "down 150,150", "up", "form 450"}));
}

// The pointer taken away mid-touch: the touch ends at once, without the click a release on the
// button would make; with nothing pressed it is nothing.
TEST_F(RuntimeTest, APointerTakenAwayEndsTheTouchWithoutAClick) {
  std::vector<std::string> log;
  form->Events("cmdOk").Click = [&](int) { log.push_back("click"); };
  form->Events("lblPad").MouseDown = [&](int, int, int, float, float) { log.push_back("down"); };
  form->Events("lblPad").MouseUp = [&](int, int, int, float, float) { log.push_back("up"); };
  const auto w = Loaded();
  platform::CommandButton& ok = form->Buttons("cmdOk")(0);
  // Both start with the opposite of the expected value, so a sample that never ran would fail the
  // test.
  bool pressedWhileHeld = false, pressedAfter = true;
  sim->PointerTakenAway(0.5, w);  // nothing held
  sim->PointerDown(1, w, 700, 200);
  // Pressed is sampled between the events, as after the run the held state would be gone.
  sim->At(1.05, [&] { pressedWhileHeld = ok.Pressed(); });
  sim->PointerTakenAway(1.1, w);
  sim->At(1.15, [&] { pressedAfter = ok.Pressed(); });
  sim->PointerDown(2, w, 150, 150);
  sim->PointerTakenAway(2.1, w);
  platform::RunUntil(3);
  // The label still gets its MouseUp, so a handler waiting for the release can end. Only the
  // button's click is dropped.
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up"}));
  EXPECT_TRUE(pressedWhileHeld);
  EXPECT_FALSE(pressedAfter);
}

TEST_F(RuntimeTest, SecondQuickPressIsADoubleClickAndTheThirdAPress) {
  std::vector<std::string> log;
  form->Events("lblPad").MouseDown = [&](int, int, int, float, float) { log.push_back("down"); };
  form->Events("lblPad").DblClick = [&](int) { log.push_back("dbl"); };
  const auto w = Loaded();
  struct Press {
    double t;
    int x;
  };
  // The press at 1.5 comes 0.2 s and 2 px after the one at 1.3 and would pair with it, had that
  // one not already completed a double click. The press at 3.0 is 1.5 s later and starts afresh.
  for (Press p : {Press{1.0, 50}, Press{1.3, 52}, Press{1.5, 50}, Press{3.0, 50}, Press{3.2, 60}}) {
    sim->PointerDown(p.t, w, p.x, 50);
    sim->PointerUp(p.t + 0.05, w, p.x, 50);
  }
  platform::RunUntil(5);
  // 1.3 is within 0.5 s and 4 px; 1.5 follows a double click; 3.2 is 10 px away.
  EXPECT_EQ(log, (std::vector<std::string>{"down", "dbl", "down", "down", "down"}));
}

TEST_F(RuntimeTest, HandlersRunNestedInsideAWaitThatPumps) {
  bool held = false;
  double released = -1;
  form->Events("lblPad").MouseDown = [&](int, int, int, float, float) {
    held = true;
    // The release can arrive only through the DoEvents in this loop, which runs MouseUp nested
    // inside this handler.
    while (held) {
      platform::DoEvents();
      // Checked again because DoEvents may just have cleared it. Waiting regardless would let the
      // clock run on past the release at 1.5.
      if (held) platform::WaitForWork(0.05);
    }
    released = platform::Clock();
  };
  form->Events("lblPad").MouseUp = [&](int, int, int, float, float) { held = false; };
  sim->PointerDown(1, Loaded(), 10, 10);
  sim->PointerUp(1.5, form->Native(), 10, 10);
  platform::RunUntil(2);
  EXPECT_DOUBLE_EQ(released, 1.5);
}

TEST_F(RuntimeTest, TimersTickOnTheVirtualClockAndWaitsNeverSpin) {
  std::vector<double> ticks;
  form->OnTimer("Timer1") = [&] { ticks.push_back(platform::Clock()); };
  form->Load();
  platform::RunUntil(1.0);
  // Ticks at 0.25, 0.5, 0.75 and 1.0: one due exactly at the end of the run still counts.
  ASSERT_EQ(ticks.size(), 4u);
  for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], 0.25 * (i + 1), 1e-6);
  form->Timers("Timer1").SetEnabled(false);
  const int before = sim->waits;
  platform::RunUntil(100.0);  // nothing scheduled: the clock jumps
  // About 99 virtual seconds pass in a handful of waits, because with the timer off there is
  // nothing to wake for.
  EXPECT_LT(sim->waits - before, 5);
  EXPECT_GE(platform::Clock(), 100.0);
}

// A tick that waits, pumping events as the key sender does, holds its timer's next ticks
// until it ends, unless it lets them nest: then they run inside the wait, no deeper than
// touches nest.
TEST_F(RuntimeTest, ATickThatWaitsHoldsTheNextOnesUnlessItLetsThemNest) {
  bool nest = false;
  int running = 0, deepest = 0;
  // Each tick waits a full second on a timer of 0.25 s, so the next tick always falls due before
  // this one has ended.
  form->OnTimer("Timer1") = [&] {
    deepest = std::max(deepest, ++running);
    // Far past the bound the test ends the nesting itself, not the stack.
    if (running > 40) {
      --running;
      return;
    }
    // Called anew by each tick, so a nested tick can in turn let the next one nest.
    if (nest) form->Timers("Timer1").LetNextTickNest();
    const double end = platform::Clock() + 1.0;
    while (platform::Clock() < end) {
      platform::DoEvents();
      platform::WaitForWork(end - platform::Clock());
    }
    --running;
  };
  form->Load();
  platform::RunUntil(5.0);
  EXPECT_EQ(deepest, 1);
  EXPECT_LT(sim->waits, 20) << "a tick held back is nothing to wake for";
  nest = true;
  platform::RunUntil(15.0);
  // The depth grows by one about every 0.25 s, so 32 levels are reached after some 8 of the 10
  // seconds. The guard above lies at 40, so the limit seen here is the runtime's own.
  EXPECT_EQ(deepest, 32);
}

// What a wait hands to poll(): "no deadline" is its own value, never a number of seconds
// that happens to convert to one; a deadline beyond what an int holds waits the longest.
TEST(WaitMilliseconds, NoDeadlineIsItsOwnValueAndFarDeadlinesSaturate) {
  const double inf = std::numeric_limits<double>::infinity();
  // Fractions round up, so a wait does not end before its deadline: 1.0005 s is 1000.5 ms and
  // gives 1001, and 0.0001 s gives 1, not 0. Negative numbers and NaN give -1, which poll takes as
  // waiting without a limit, while infinity gives the longest finite wait.
  const struct {
    double seconds;
    int ms;
  } cases[] = {
      {platform::kNoDeadline, -1}, {-0.5, -1}, {std::nan(""), -1},
      {0, 0}, {0.0001, 1}, {0.25, 250}, {1.0005, 1001},
      {2147483.647, 2147483647}, {1e8, INT_MAX}, {1e300, INT_MAX}, {inf, INT_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::WaitMilliseconds(c.seconds), c.ms) << c.seconds;
}

TEST_F(RuntimeTest, LapsedTicksKeepTheirPhaseAndAreCountedBeforeTheEventThatEndsThem) {
  struct Case {
    bool reportsChanges;
    std::vector<double> ticks;
    std::vector<std::pair<double, int>> lapses;  // when, how many
  };
  // Thirteen ticks of 0.25 s end at 3.25, the last one before the run stops at 3.3.
  std::vector<double> everyTick;
  for (int i = 1; i <= 13; ++i) everyTick.push_back(0.25 * i);
  const Case cases[] = {
      // 0.5 .. 1.0 pass unseen until the change at 1.1; 1.25 runs on the old phase.
      {true, {0.25, 1.25, 3.25}, {{1.1, 3}, {3.25, 7}}},
      // A backend that cannot tell of changes keeps every tick.
      {false, everyTick, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reportsChanges);
    // Each case needs a new clock, backend and form. The framework's own TearDown then clears up
    // after the last case.
    TearDown();
    SetUp();
    sim->reportsChanges = c.reportsChanges;
    std::vector<double> ticks;
    std::vector<std::pair<double, int>> lapses;
    form->OnTimer("Timer1") = [&] {
      ticks.push_back(platform::Clock());
      // Each tick allows up to seven following ticks to pass unrun. After the one at 1.25 these
      // are 1.5 to 3.0, so the next to run is 3.25 and it is preceded by a lapse of 7.
      form->Timers("Timer1").LetLapse(7);
    };
    // Reports how many ticks were skipped, so a handler that counts ticks can catch up before it
    // goes on.
    form->OnTimerLapse("Timer1") = [&](int n) { lapses.emplace_back(platform::Clock(), n); };
    form->Load();
    sim->SetForegroundAt(1.1, 0x7100);
    const int before = sim->waits;
    platform::RunUntil(3.3);
    ASSERT_EQ(ticks.size(), c.ticks.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9);
    ASSERT_EQ(lapses.size(), c.lapses.size());
    for (std::size_t i = 0; i < lapses.size(); ++i) {
      EXPECT_NEAR(lapses[i].first, c.lapses[i].first, 1e-9);
      EXPECT_EQ(lapses[i].second, c.lapses[i].second);
    }
    if (c.reportsChanges) {
      EXPECT_LE(sim->waits - before, 5);
    }
  }
}

// Names match in any case and come back in upper case, with short forms such as bksp mapped to one
// name. Braces make a special character literal, a number after a space repeats the key, and a
// modifier before parentheses applies to each key inside. The two-byte UTF-8 sequence counts as
// one character.
TEST_F(RuntimeTest, KeySequencesParseNamesCharactersAndModifiers) {
  using K = KeyStroke::Kind;
  struct Case {
    const char* text;
    std::vector<KeyStroke> keys;
  };
  const std::vector<Case> cases = {
      {"{Home}", {{K::Named, "HOME", 0}}},
      {"{esc}", {{K::Named, "ESC", 0}}},
      {"{bksp}", {{K::Named, "BACKSPACE", 0}}},
      {"{Del}", {{K::Named, "DELETE", 0}}},
      {"{enter}", {{K::Named, "ENTER", 0}}},
      {"{tab}", {{K::Named, "TAB", 0}}},
      {"{End}", {{K::Named, "END", 0}}},
      {"{-}", {{K::Character, "-", 0}}},
      {"{ }", {{K::Character, " ", 0}}},
      {"{+}", {{K::Character, "+", 0}}},
      {"{^}", {{K::Character, "^", 0}}},
      {"{%}", {{K::Character, "%", 0}}},
      {"{{}", {{K::Character, "{", 0}}},
      {"{}}", {{K::Character, "}", 0}}},
      {"{\xC3\xA9}", {{K::Character, "\xC3\xA9", 0}}},
      {"a", {{K::Character, "a", 0}}},
      {"~", {{K::Named, "ENTER", 0}}},
      {"+a", {{K::Character, "a", KeyStroke::kShift}}},
      {"^(ab)", {{K::Character, "a", KeyStroke::kCtrl}, {K::Character, "b", KeyStroke::kCtrl}}},
      {"{x 3}", {{K::Character, "x", 0}, {K::Character, "x", 0}, {K::Character, "x", 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ParseKeys(c.text), c.keys) << c.text;
  // Empty or unknown names, unbalanced braces or parentheses and a modifier with nothing after it
  // are refused.
  for (const char* bad : {"{}", "{Bogus}", "{PrintScreen}", "{Home", "}", "(a", "a)", "+"}) {
    EXPECT_THROW(platform::ParseKeys(bad), platform::RuntimeError) << bad;
  }
  platform::SendKeys("{Home}");
  ASSERT_EQ(sim->sequences.size(), 1u);
  EXPECT_THROW(platform::SendKeys("{Nope}"), platform::RuntimeError);
  EXPECT_EQ(platform::Err().Number, platform::kErrInvalidProcedureCall);
  EXPECT_EQ(platform::Err().Source, "tastra3");
  // The failed call sent nothing: the one sequence is still that of {Home}.
  EXPECT_EQ(sim->sequences.size(), 1u);
}

// A window procedure is a plain function pointer and cannot capture anything, so the counter and
// the procedure it replaces are kept in globals. It passes on every message, or the form would
// lose its standard handling.
platform::LRESULT CountingProc(platform::HWND h, platform::UINT msg, platform::WPARAM w,
                               platform::LPARAM l);
platform::WNDPROC previousProc = nullptr;
int drawItems = 0;
platform::LRESULT CountingProc(platform::HWND h, platform::UINT msg, platform::WPARAM w,
                               platform::LPARAM l) {
  if (msg == platform::WM_DRAWITEM) ++drawItems;
  return platform::CallWindowProcA(previousProc, h, msg, w, l);
}

TEST_F(RuntimeTest, KeyStateJoinsTheKeyboardWithTheSendersOwnKeys) {
  using platform::GetAsyncKeyState;
  using platform::keybd_event;
  // Without this the backend would not queue the Changed event polled for below.
  sim->reportsChanges = true;
  // Our own Shift: seen down, its press once, and the window backend told of it.
  keybd_event(platform::VK_SHIFT, 0, 0, 0);
  platform::BackendEvent e;
  ASSERT_TRUE(sim->PollEvent(e));
  EXPECT_EQ(e.type, platform::EventType::Changed);
  // The high bit says the key is down and the low bit that it was pressed since the last call.
  // Reading clears the low bit, so the next call gives 0x8000. The mask drops the sign extension
  // of the 16-bit result.
  EXPECT_EQ(GetAsyncKeyState(platform::VK_SHIFT) & 0xFFFF, 0x8001);
  EXPECT_EQ(GetAsyncKeyState(platform::VK_SHIFT) & 0xFFFF, 0x8000);
  keybd_event(platform::VK_SHIFT, 0, platform::KEYEVENTF_KEYUP, 0);
  EXPECT_EQ(GetAsyncKeyState(platform::VK_SHIFT), 0);
  // Another key of ours is down while held.
  keybd_event('A', 0, 0, 0);
  EXPECT_NE(GetAsyncKeyState('A') & 0x8000, 0);
  // The user's Shift, which the sender never touched.
  sim->SetPhysicalShift(1.0, true);
  platform::RunUntil(1.5);
  // The low bit is set again because the user's press is a new one, though the sender's Shift went
  // up earlier.
  EXPECT_EQ(GetAsyncKeyState(platform::VK_SHIFT) & 0xFFFF, 0x8001);
  // Letting go of everything lifts what the sender holds, and only that.
  platform::CurrentKeys().ReleaseAll();
  EXPECT_TRUE(sim->InjectedDown().empty());
  EXPECT_EQ(GetAsyncKeyState('A'), 0);
  EXPECT_NE(GetAsyncKeyState(platform::VK_SHIFT) & 0x8000, 0);
}

TEST_F(RuntimeTest, PaintingSendsDrawItemThroughTheReplacedProcedure) {
  const platform::HWND h = form->hWnd();
  drawItems = 0;
  // Replaced while the form is still hidden, so its first painting already goes through the
  // counting procedure.
  previousProc = reinterpret_cast<platform::WNDPROC>(platform::SetWindowLongA(
      h, platform::GWL_WNDPROC, reinterpret_cast<platform::LONG_PTR>(&CountingProc)));
  EXPECT_EQ(previousProc, &platform::DefFormProc);
  form->Show();
  platform::DoEvents();
  EXPECT_EQ(drawItems, 2);  // both buttons, the standard drawing still done by the old one
  const auto& win = sim->windows.at(form->Native());
  int legends = 0;
  for (const auto& t : win.texts) legends += (t.text == "A" || t.text == "OK");
  EXPECT_EQ(legends, 2);
  form->Buttons("cmdKey")(1).Refresh();
  // Refresh draws this one button at once, with no DoEvents in between, and leaves the other
  // alone.
  EXPECT_EQ(drawItems, 3);
}

TEST_F(RuntimeTest, AHiddenFormIsPaintedWhenShownWithWhatChangedMeanwhile) {
  const platform::NativeWindow w = Loaded();
  platform::DoEvents();
  form->Buttons("cmdKey")(1).SetCaption("B");
  form->Buttons("cmdKey")(1).Refresh();
  platform::DoEvents();
  // Neither loading nor an explicit Refresh paints a form that is not shown.
  EXPECT_EQ(sim->windows.at(w).paints, 0);
  form->Show();
  platform::DoEvents();
  const auto& win = sim->windows.at(w);
  EXPECT_GE(win.paints, 1);
  int shownB = 0, staleA = 0;
  for (const auto& t : win.texts) {
    shownB += t.text == "B";
    staleA += t.text == "A";
  }
  EXPECT_EQ(shownB, 1);
  // The old caption must not be drawn at all, not even beneath the new one.
  EXPECT_EQ(staleA, 0);
  // Hidden again, a change waits for the next show.
  form->Hide();
  form->Buttons("cmdKey")(1).SetCaption("C");
  platform::DoEvents();
  // Copied before the second show because win refers to the live record and its count goes on
  // rising.
  const int paints = win.paints;
  form->Show();
  platform::DoEvents();
  EXPECT_GT(win.paints, paints);
  int shownC = 0;
  for (const auto& t : win.texts) shownC += t.text == "C";
  EXPECT_EQ(shownC, 1);
}

TEST_F(RuntimeTest, WindowPropertiesAndStylesLiveOnTheWindowTable) {
  const platform::HWND k = form->Buttons("cmdKey")(1).hWnd();
  // An absent property reads as 0, so 0 cannot be told from a property that was never set.
  EXPECT_EQ(platform::GetPropA(k, "VorlColor"), 0);
  EXPECT_TRUE(platform::SetPropA(k, "VorlColor", 255));
  EXPECT_EQ(platform::GetPropA(k, "VorlColor"), 255);
  EXPECT_EQ(platform::RemovePropA(k, "VorlColor"), 255);
  EXPECT_EQ(platform::GetPropA(k, "VorlColor"), 0);
  const platform::HWND h = form->hWnd();
  // Fails until the window has the layered style, so the style has to be set before the opacity.
  EXPECT_FALSE(platform::SetLayeredWindowAttributes(h, 0, 100, platform::LWA_ALPHA));
  platform::SetWindowLongA(h, platform::GWL_EXSTYLE, platform::WS_EX_LAYERED | platform::WS_EX_NOACTIVATE);
  // With LWA_ALPHA alone only the opacity of 100 counts and the colour argument is ignored.
  EXPECT_TRUE(platform::SetLayeredWindowAttributes(h, 0xFF0000, 100, platform::LWA_ALPHA));
  const auto& win = sim->windows.at(form->Native());
  EXPECT_EQ(win.alpha, 100);
  EXPECT_EQ(win.flags, (platform::WindowFlags{.noActivate = true, .layered = true}));
}

// A window of another program gets a handle that stays the same between calls, so one remembered
// earlier can still be brought to the front. The program's own windows are reported under their
// form's handle.
TEST_F(RuntimeTest, ForeignWindowsKeepOneHandle) {
  const platform::HWND target = platform::GetForegroundWindow();
  EXPECT_NE(target, 0u);
  EXPECT_NE(target, form->hWnd());
  sim->foreground = form->Native();
  EXPECT_EQ(platform::GetForegroundWindow(), form->hWnd());
  EXPECT_TRUE(platform::SetForegroundWindow(target));
  EXPECT_EQ(sim->foreground, sim->foreign);
  EXPECT_EQ(platform::GetForegroundWindow(), target);
}

// Both forms are loaded when the quit event arrives at 1, and the one created and loaded first
// must also be unloaded first.
TEST_F(RuntimeTest, QuitUnloadsTheStartupFormFirst) {
  std::vector<std::string> log;
  platform::Form other(TestDesign());
  form->OnUnload = [&] { log.push_back("first"); };
  other.OnUnload = [&] { log.push_back("other"); };
  form->Load();
  other.Load();
  sim->Quit(1);
  platform::RunUntil(2);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "other"}));
  EXPECT_FALSE(other.IsLoaded());
}

}  // namespace
