/*
 * Holds the one state the runtime shares and drives the program from it: window handles, the scale
 * between twips and pixels, the installed backend and key output, and the message pump.
 * RunMessageLoop alternates DoEvents and WaitForWork until no form is loaded. DoEvents moves the
 * backend's events into the queue, dispatches those its depth allows, then fires due timers and
 * paints dirty forms. Handlers may pump again, so dispatchDepth counts the nesting, and
 * BuryTheDead clears the graveyard only at depth zero. InstallBackend has to run first, since
 * CurrentBackend and CurrentKeys throw without it.
 */
#include "runtime/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include "os/os.h"
#include "runtime/runtime_internal.h"

namespace platform {

namespace internal {

// Built on the first call, so code that runs during static initialisation can use it too.
RuntimeState& State() {
  static RuntimeState state;
  return state;
}

// A null button means the form's own window, which starts with DefFormProc; a button's window
// starts with no procedure. Handles count upwards and are not reused until ShutdownRuntime, so a
// stale one finds no record.
HWND RegisterWindow(Form* form, CommandButton* button, HWND parent) {
  auto& st = State();
  const HWND h = st.nextHwnd++;
  WindowRecord rec;
  rec.form = form;
  rec.button = button;
  rec.parent = parent;
  rec.proc = button == nullptr ? &DefFormProc : nullptr;
  st.windows[h] = std::move(rec);
  return h;
}

void UnregisterWindow(HWND h) { State().windows.erase(h); }

// Null for a handle that is not registered. The record goes with UnregisterWindow, so don't keep
// the pointer across that.
WindowRecord* FindWindow(HWND h) {
  auto& w = State().windows;
  auto it = w.find(h);
  return it == w.end() ? nullptr : &it->second;
}

Form* FormOfNative(NativeWindow w) {
  if (w == 0) return nullptr;
  for (Form* f : AllForms())
    if (f->IsLoaded() && f->Native() == w) return f;
  return nullptr;
}

// An inch has 1440 twips: 96 pixels per inch at scale 1 give 15 twips per pixel, and scale 2 gives
// 7.5, so everything takes twice the pixels. Without a backend, or with a density that is not
// positive, 96 is used.
float TwipsPerPixelX() {
  const double ppi = HasBackend() ? CurrentBackend().PixelsPerInchX() : 96.0;
  return static_cast<float>(1440.0 / ((ppi > 0 ? ppi : 96.0) * State().scale));
}
float TwipsPerPixelY() {
  const double ppi = HasBackend() ? CurrentBackend().PixelsPerInchY() : 96.0;
  return static_cast<float>(1440.0 / ((ppi > 0 ? ppi : 96.0) * State().scale));
}
FontSpec OnScreen(const FontSpec& f) {
  FontSpec scaled = f;
  scaled.scale = static_cast<float>(f.scale * State().scale);
  return scaled;
}
// In the default rounding mode halves go to the even pixel: at 15 twips per pixel, 37.5 twips are
// 2.5 and become 2, while 52.5 are 3.5 and become 4.
int ToPixelsX(float twips) { return static_cast<int>(std::nearbyint(twips / TwipsPerPixelX())); }
int ToPixelsY(float twips) { return static_cast<int>(std::nearbyint(twips / TwipsPerPixelY())); }

void EndTimerLapses() {
  for (Form* f : AllForms())
    for (TimerControl* t : f->ActiveTimers()) t->LetLapse(0);
}

}  // namespace internal

using internal::State;

void QuitNow() {
  // As "Exit" does: the start-up form first, its unload closes the rest.
  auto& st = State();
  if (st.startupForm != nullptr) st.startupForm->Unload();
  // A copy, because Unload events may change the list of forms. Forms that the start-up form
  // already closed pass through Unload without effect.
  std::vector<Form*> all = AllForms();
  for (Form* f : all) f->Unload();
}

void OnWorkAreaChanged(std::function<void()> handler) {
  State().workAreaChanged = std::move(handler);
}

void OnRemoteCommand(std::function<void(RemoteCommand)> handler) {
  State().remoteCommand = std::move(handler);
}

// Returns the state to its starting values without running Unload events. The forms go first,
// while the backend still exists for their windows.
void ShutdownRuntime() {
  for (Form* f : AllForms()) f->Discard();
  auto& st = State();
  st.windows.clear();
  st.foreignHandles.clear();
  st.foreignNatives.clear();
  st.queue.clear();
  st.graveyard.clear();
  st.err.Clear();
  st.instanceChecked = false;
  st.prevInstance = false;
  st.dispatchDepth = 0;
  st.paintDepth = 0;
  st.startupForm = nullptr;
  st.workAreaChanged = nullptr;
  st.remoteCommand = nullptr;
  st.hiddenFromTaskList = false;
  st.scale = 1;
  st.installed.reset();
  st.pointerWatcher = nullptr;
  st.nextHwnd = 0x10000;
  st.nextForeign = 0x40000000;
  // The keys go before the backend: their shiftChanged callback holds a bare pointer to it, and
  // releasing held keys may call it.
  if (st.keys) st.keys->ReleaseAll();
  st.keys.reset();
  st.backend.reset();
}

void InstallBackend(std::unique_ptr<Backend> backend, std::unique_ptr<KeyOutput> keys,
                    const std::string& appName, std::optional<bool> anotherInstance) {
  // First, because it would wipe a backend and keys already stored. Both arguments must be
  // non-null, as the next lines use them.
  ShutdownRuntime();
  backend->quitNow = [] { QuitNow(); };
  keys->shiftChanged = [b = backend.get()] { b->OwnShiftChanged(); };
  State().backend = std::move(backend);
  State().keys = std::move(keys);
  State().appName = appName;
  // A given answer settles App::PrevInstance in advance; without one the backend is asked on the
  // first call.
  if (anotherInstance) {
    State().instanceChecked = true;
    State().prevInstance = *anotherInstance;
  }
}

Backend& CurrentBackend() {
  if (!State().backend) throw std::logic_error("no backend installed");
  return *State().backend;
}
KeyOutput& CurrentKeys() {
  if (!State().keys) throw std::logic_error("no key output installed");
  return *State().keys;
}
bool HasBackend() { return State().backend != nullptr; }
bool TakeDesktopAction(DesktopAction action) {
  return State().keys != nullptr && State().keys->TakeDesktopAction(action);
}
const std::string& AppName() { return State().appName; }

// Answers 0 without a backend, whereas Timer throws.
double Clock() { return HasBackend() ? CurrentBackend().Now() : 0.0; }
float Timer() { return static_cast<float>(CurrentBackend().SecondsSinceMidnight()); }

ErrObject& Err() { return State().err; }

// The error is stored before the throw, so whoever catches it can also read it from Err.
void Raise(int number, const std::string& description) {
  RuntimeError e(number, description, AppName());
  State().err.Set(e);
  throw e;
}

namespace {

// Quit, work area changes and commands are handled before the window lookup, as they concern no
// single form. An event for a window that no loaded form owns any more is dropped.
void Dispatch(const BackendEvent& e) {
  // Whatever comes may give the next tick something to do.
  internal::EndTimerLapses();
  if (e.type == EventType::Quit) {
    QuitNow();
    return;
  }
  if (e.type == EventType::WorkAreaChanged) {
    if (State().workAreaChanged) State().workAreaChanged();
    return;
  }
  if (e.type == EventType::Command) {
    // For this event x carries the command's number, not a position.
    if (State().remoteCommand) State().remoteCommand(static_cast<RemoteCommand>(e.x));
    return;
  }
  Form* f = internal::FormOfNative(e.window);
  if (f == nullptr) return;
  switch (e.type) {
    case EventType::CloseRequest:
      f->Unload();
      break;
    case EventType::Expose:
      f->Invalidate();
      break;
    case EventType::Moved:
      f->MovedByUser(e.x * internal::TwipsPerPixelX(), e.y * internal::TwipsPerPixelY());
      break;
    default:
      f->HandlePointer(e);
      break;
  }
}

void FireDueTimers() {
  std::vector<Form*> all = AllForms();
  for (Form* f : all) {
    for (platform::TimerControl* t : f->ActiveTimers()) {
      if (Clock() < t->Due()) continue;
      // Ticks allowed to lapse are taken off first, which can move Due past the present; the
      // handler runs only if a tick is still due. The clock is read again each time because
      // handlers take time. A timer fires at most once per pass, however late it is.
      f->LapseTimer(*t, Clock(), true);
      if (Clock() >= t->Due()) f->FireTimer(*t);
    }
  }
}

// Before the events that woke the process: the ticks that passed meanwhile, in their order.
void AccountLapsedTicks() {
  std::vector<Form*> all = AllForms();
  for (Form* f : all)
    for (platform::TimerControl* t : f->ActiveTimers()) f->LapseTimer(*t, Clock(), false);
}

void PaintDirty() {
  if (State().paintDepth > 0) return;
  std::vector<Form*> all = AllForms();
  // A hidden form stays dirty and is painted when it is shown: no one sees it before.
  for (Form* f : all)
    if (f->IsLoaded() && f->Dirty() && f->Visible()) f->Paint();
}

double NextDeadline() {
  double next = kNoDeadline;
  for (Form* f : AllForms())
    for (platform::TimerControl* t : f->ActiveTimers()) {
      // A held timer can't tick until its handler returns. Counting its overdue tick would make
      // each wait inside that handler end at once, and the loop would spin.
      if (t->Held()) continue;
      const double due = t->NextRunDue();
      // A negative value means that no timer has been found yet. With ticks due at 12.5 and 12.1
      // the result is 12.1.
      if (next < 0 || due < next) next = due;
    }
  return next;
}

bool AnyLoaded() {
  for (Form* f : AllForms())
    if (f->IsLoaded()) return true;
  return false;
}

void BuryTheDead() {
  // At a greater depth a handler further up the stack may still be using a control of an unloaded
  // form.
  if (State().dispatchDepth == 0) State().graveyard.clear();
}

constexpr std::size_t kNoEvent = static_cast<std::size_t>(-1);

// The position of the next event that a pump at this depth may run, or kNoEvent.
std::size_t NextRunnable(const std::deque<BackendEvent>& queue, int depth) {
  if (queue.empty()) return kNoEvent;
  // Down to the allowed depth the queue runs strictly in order. Deeper, a touch-down waits, and
  // what follows it waits too, apart from releases of other buttons.
  if (depth <= internal::kMaxDispatchDepth) return 0;
  // With a down of button 1, a move, an up of 1 and an up of 2 in the queue, the answer is
  // position 3: only button 2 was pressed before. Events ahead of the first waiting down run as
  // usual.
  bool holding = false;
  int heldButtons = 0;  // pressed by a touch-down that waits
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const BackendEvent& e = queue[i];
    if (e.type == EventType::PointerDown) {
      holding = true;
      heldButtons |= e.button;
    } else if (!holding) {
      return i;
    } else if (e.type == EventType::PointerUp && (e.button & heldButtons) == 0) {
      // The release of a touch already dispatched: without it its repeat would never end.
      return i;
    }
  }
  return kNoEvent;
}

}  // namespace

void DoEvents() {
  if (!HasBackend()) return;
  auto& st = State();
  ++st.dispatchDepth;
  BackendEvent e;
  while (CurrentBackend().PollEvent(e)) st.queue.push_back(e);
  // Has to come before the dispatch, which ends every lapse: ticks that passed during the sleep
  // would otherwise count as ordinary late ones.
  AccountLapsedTicks();
  for (std::size_t i; (i = NextRunnable(st.queue, st.dispatchDepth)) != kNoEvent;) {
    // Copied and removed before it runs, because its handler may pump again and must neither meet
    // the same event nor have the queue change under a reference. For the same reason the position
    // is looked up afresh each round.
    BackendEvent next = st.queue[i];
    st.queue.erase(st.queue.begin() + static_cast<std::ptrdiff_t>(i));
    Dispatch(next);
    if (!HasBackend()) {
      --st.dispatchDepth;
      return;
    }
  }
  // Timers follow the events and painting comes last, so one paint shows what both changed.
  FireDueTimers();
  PaintDirty();
  --st.dispatchDepth;
}

int DispatchDepth() { return State().dispatchDepth; }

bool TouchHeldBack() {
  const auto& st = State();
  // One more than the present depth, since the question is about a pump that the caller would
  // start from here.
  if (st.dispatchDepth + 1 <= internal::kMaxDispatchDepth) return false;
  return std::any_of(st.queue.begin(), st.queue.end(),
                     [](const BackendEvent& e) { return e.type == EventType::PointerDown; });
}

void WaitForWork(double maxSeconds) {
  // Events held back for a shallower pump are no work for the next one.
  if (!HasBackend() || NextRunnable(State().queue, State().dispatchDepth + 1) != kNoEvent) return;
  double timeout = maxSeconds;
  const double deadline = NextDeadline();
  if (deadline >= 0) {
    const double untilTimer = std::max(0.0, deadline - Clock());
    timeout = timeout < 0 ? untilTimer : std::min(timeout, untilTimer);
  }
  CurrentBackend().WaitForEvent(timeout);
}

void RunMessageLoop() {
  while (HasBackend() && AnyLoaded()) {
    DoEvents();
    BuryTheDead();
    // Asked again because DoEvents may have unloaded the last form; the wait below could then last
    // until some event happens to come.
    if (!AnyLoaded()) break;
    WaitForWork(kNoDeadline);
  }
  BuryTheDead();
}

void RunUntil(double time) {
  while (HasBackend() && Clock() < time) {
    DoEvents();
    BuryTheDead();
    const double left = time - Clock();
    if (left <= 0) break;
    WaitForWork(left);
  }
  // A last pump after the time is reached runs what fell due during the final wait. It also means
  // that a time already past still pumps once.
  DoEvents();
  BuryTheDead();
}

namespace App {
std::string Path() { return CurrentBackend().ProgramDirectory(); }
bool PrevInstance() {
  auto& st = State();
  if (!st.instanceChecked) {
    st.instanceChecked = true;
    st.prevInstance = CurrentBackend().AnotherInstanceRunning(st.appName);
  }
  return st.prevInstance;
}
std::string Title() { return State().appName; }
bool ShowTrayIcon() { return CurrentBackend().ShowTrayIcon(State().appName); }
bool WatchTextFocus() { return CurrentBackend().WatchTextFocus(State().appName); }
void HideFromTaskList() {
  State().hiddenFromTaskList = true;
  for (Form* f : AllForms())
    if (f->IsLoaded()) CurrentBackend().HideFromTaskList(f->Native());
}
char PathSeparator() { return os::PathSeparator(); }
}  // namespace App

namespace Screen {
void SetScale(double factor) {
  auto& st = State();
  // Written as a negation so that NaN is turned away along with zero and negative factors.
  if (!(factor > 0) || factor == st.scale) return;
  // The state and the backend take the new factor before any window is remade, because the
  // conversion to pixels reads it.
  st.scale = factor;
  if (HasBackend()) CurrentBackend().programScale = factor;
  for (Form* f : AllForms())
    if (f->IsLoaded()) f->RemakeWindow();
}
double Scale() { return State().scale; }
bool ChooseMonitor(const std::string& nameOrNumber) {
  return CurrentBackend().ChooseMonitor(nameOrNumber);
}
float TwipsPerPixelX() { return internal::TwipsPerPixelX(); }
float TwipsPerPixelY() { return internal::TwipsPerPixelY(); }
// In the program's own twips, so it shrinks as the scale grows: 1920 pixels at 96 per inch are
// 28800 at scale 1 and 14400 at scale 2.
float Width() { return CurrentBackend().ScreenSize().cx * TwipsPerPixelX(); }
float Height() { return CurrentBackend().ScreenSize().cy * TwipsPerPixelY(); }
}  // namespace Screen

void MsgBox(const std::string& text) { CurrentBackend().MessageBox(text, App::Title()); }

namespace {

// 12 ms of a 2.5 kHz tone dying away fast: a tick, not a beep.
std::vector<std::int16_t> ClickSamples(int rate) {
  // Whole samples only: 44100 * 12 / 1000 gives 529.
  std::vector<std::int16_t> out(static_cast<std::size_t>(rate * 12 / 1000));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // The peak of 9000 fits well within 16 bits. After 12 ms the decay has brought it down to
    // about 7, so the sound ends without an audible step.
    out[i] = static_cast<std::int16_t>(9000 * std::exp(-t * 600) * std::sin(2 * std::numbers::pi * 2500 * t));
  }
  return out;
}

}  // namespace

void KeyClick() {
  constexpr int kRate = 44100;
  // Computed on the first click and kept, so later clicks only play it.
  static const std::vector<std::int16_t> click = ClickSamples(kRate);
  if (HasBackend()) CurrentBackend().PlaySamples(click, kRate);
}

void SayToUser(const std::string& line, const std::string& title) { os::SayToUser(line, title); }

void AnswerOnStdout(const std::string& text, const std::string& title) {
  os::AnswerOnStdout(text, title);
}

}  // namespace platform
