/*
 * Simulates a desktop in memory, so that a program runs without a display. Scripted calls put
 * actions in scheduled_; RunDue runs those whose time has come, and they change state or queue
 * events in pending_, which PollEvent hands out oldest first. WaitForEvent is what advances
 * nowMicros_, so a script makes progress only while the program keeps waiting and polling. Drawing
 * goes to the window named by the last BeginPaint until EndPaint, and calls naming an unknown
 * window leave no drawing behind.
 */
#include "backends/sim/sim_backend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "backends/utf8.h"

namespace platform::sim {

namespace {

// Bounds the texts kept for a window whose fills never cover them; past it, DrawText drops the
// oldest.
constexpr std::size_t kMaxTextsPerWindow = 4096;

// Rounds instead of truncating, so a decimal time held slightly low in binary does not land a
// microsecond early.
std::int64_t ToMicros(double seconds) { return static_cast<std::int64_t>(std::llround(seconds * 1e6)); }

// Right and bottom edges are outside: a rectangle from 0 to 100 holds x = 99 but not x = 100.
bool Inside(const PixelRect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

// The whole suite runs once more with every change reported, so that the ticks it sleeps
// through are seen to change nothing.
SimBackend::SimBackend() : reportsChanges(std::getenv("TASTRA_SIM_REPORTS_CHANGES") != nullptr) {}

// ---------------------------------------------------------------- scripting

void SimBackend::At(double time, std::function<void()> action) {
  // order_ breaks ties, so actions set for the same microsecond run in the order they were
  // scripted.
  scheduled_.push_back({ToMicros(time), order_++, std::move(action)});
}

void SimBackend::PointerDown(double time, NativeWindow w, int x, int y, int button) {
  // Now() is read when the action runs, not here. An action scripted for 1.0 when the clock
  // already stands at 2.0 is stamped 2.0.
  At(time, [this, w, x, y, button] { Push({EventType::PointerDown, w, x, y, button, Now()}); });
}
void SimBackend::PointerUp(double time, NativeWindow w, int x, int y, int button) {
  At(time, [this, w, x, y, button] { Push({EventType::PointerUp, w, x, y, button, Now()}); });
}
void SimBackend::PointerMove(double time, NativeWindow w, int x, int y) {
  At(time, [this, w, x, y] { Push({EventType::PointerMove, w, x, y, 0, Now()}); });
}
void SimBackend::PointerLeave(double time, NativeWindow w) {
  At(time, [this, w] { Push({EventType::PointerLeave, w, 0, 0, 0, Now()}); });
}
void SimBackend::PointerTakenAway(double time, NativeWindow w) {
  At(time, [this, w] { Push({EventType::PointerCancel, w, 0, 0, 1, Now()}); });
}
void SimBackend::Close(double time, NativeWindow w) {
  At(time, [this, w] { Push({EventType::CloseRequest, w, 0, 0, 0, Now()}); });
}
void SimBackend::Quit(double time) {
  At(time, [this] { Push({EventType::Quit, 0, 0, 0, 0, Now()}); });
}
void SimBackend::SetPhysicalShift(double time, bool down) {
  At(time, [this, down] {
    physicalShift_ = down;
    // Stays set after the release, so a press and release between two calls of QueryKeyState is
    // still reported once.
    if (down) shiftPressedSinceQuery_ = true;
    NoteChange();
  });
}
void SimBackend::SetForegroundAt(double time, NativeWindow w) {
  At(time, [this, w] {
    // Set directly and not through SetForeground, which would also log it in foregroundRequests.
    foreground = w;
    NoteChange();
  });
}
void SimBackend::SetWorkAreaAt(double time, PixelRect area, PixelSize screenSize) {
  At(time, [this, area, screenSize] {
    workArea = area;
    screen = screenSize;
    Push({EventType::WorkAreaChanged, 0, 0, 0, 0, Now()});
  });
}
void SimBackend::SetMonitorsAt(double time,
                               std::vector<std::pair<std::string, PixelRect>> now) {
  At(time, [this, now] {
    monitors = now;
    Push({EventType::WorkAreaChanged, 0, 0, 0, 0, Now()});
  });
}
void SimBackend::NoteChange() {
  if (reportsChanges) Push({EventType::Changed, 0, 0, 0, 0, Now()});
}
void SimBackend::Push(const BackendEvent& e) { pending_.push_back(e); }

void SimBackend::RunDue() {
  for (;;) {
    // The minimum is looked up afresh each turn, because the action just run may have scheduled
    // another that is already due.
    auto due = std::min_element(scheduled_.begin(), scheduled_.end(),
                                [](const Scheduled& a, const Scheduled& b) {
                                  return a.micros != b.micros ? a.micros < b.micros
                                                              : a.order < b.order;
                                });
    if (due == scheduled_.end() || due->micros > nowMicros_) return;
    // Taken out and erased before it is called: an action may call At, which can reallocate
    // scheduled_ and leave due dangling.
    auto action = std::move(due->action);
    scheduled_.erase(due);
    action();
  }
}

const SimWindow* SimBackend::Find(const std::string& formName) const {
  // Destroyed windows stay in the map and are skipped. The map is sorted by id and new ids rise,
  // so of several live windows with this form name the newest wins; null means none.
  const SimWindow* found = nullptr;
  for (auto& [id, w] : windows)
    if (w.alive && w.spec.formName == formName) found = &w;
  return found;
}

std::vector<int> SimBackend::InjectedDown() const {
  std::vector<int> out;
  for (auto& [vk, down] : injectedDown_)
    if (down) out.push_back(vk);
  return out;
}

// ---------------------------------------------------------------- windows

NativeWindow SimBackend::CreateNativeWindow(const WindowSpec& spec) {
  // Ids are not reused after a destroy, so an old handle cannot come to mean a newer window.
  const NativeWindow id = nextWindow_++;
  SimWindow w;
  w.spec = spec;
  w.outer = spec.outer;
  w.clientWidth = spec.clientWidth;
  w.clientHeight = spec.clientHeight;
  windows[id] = std::move(w);
  return id;
}

void SimBackend::DestroyNativeWindow(NativeWindow w) {
  auto it = windows.find(w);
  if (it == windows.end()) return;
  // The entry is kept, so its texts, fills and counts can still be read after the window is gone.
  it->second.alive = false;
  it->second.visible = false;
  if (foreground == w) foreground = foreign;
}

void SimBackend::SetGeometry(NativeWindow w, const PixelRect& outer, int cw, int ch) {
  auto it = windows.find(w);
  if (it == windows.end()) return;
  it->second.outer = outer;
  it->second.clientWidth = cw;
  it->second.clientHeight = ch;
}

void SimBackend::SetVisible(NativeWindow w, bool visible) {
  auto it = windows.find(w);
  if (it != windows.end()) it->second.visible = visible;
}

void SimBackend::Raise(NativeWindow w) {
  auto it = windows.find(w);
  // Incremented first, so even the first raise gives 1 and ranks above windows never raised, which
  // hold 0.
  if (it != windows.end()) it->second.raisedSeq = ++raiseSeq_;
}

void SimBackend::SetTopmost(NativeWindow w) {
  auto it = windows.find(w);
  if (it != windows.end()) it->second.topmost = true;
}

void SimBackend::SetOpacity(NativeWindow w, std::uint8_t alpha) {
  auto it = windows.find(w);
  if (it == windows.end()) return;
  it->second.alpha = alpha;
  // Tells an opacity explicitly set to 255 from the default 255.
  it->second.layeredAlphaSet = true;
  ++it->second.opacityChanges;
}

void SimBackend::SetWindowFlags(NativeWindow w, const WindowFlags& flags) {
  auto it = windows.find(w);
  if (it != windows.end()) it->second.flags = flags;
}

void SimBackend::HideFromTaskList(NativeWindow w) {
  auto it = windows.find(w);
  if (it != windows.end()) it->second.hiddenFromTaskList = true;
}

// ---------------------------------------------------------------- drawing

void SimBackend::BeginPaint(NativeWindow w) {
  painting_ = w;
  auto it = windows.find(w);
  if (it != windows.end()) ++it->second.paints;
}

void SimBackend::FillRect(const PixelRect& r, Colour c) {
  auto it = windows.find(painting_);
  if (it == windows.end()) return;
  auto& texts = it->second.texts;
  texts.erase(std::remove_if(texts.begin(), texts.end(),
                             [&](const TextRecord& t) { return Inside(r, t.x, t.y); }),
              texts.end());
  auto& fills = it->second.fills;
  // Only fills lying wholly inside the new one go. A partly covered fill stays, and the higher seq
  // shows which lies on top.
  fills.erase(std::remove_if(fills.begin(), fills.end(),
                             [&](const FillRecord& f) {
                               return f.rect.left >= r.left && f.rect.top >= r.top &&
                                      f.rect.right <= r.right && f.rect.bottom <= r.bottom;
                             }),
              fills.end());
  fills.push_back({r, c, ++drawSeq_});
}

void SimBackend::FrameRect(const PixelRect&, Colour) {}

// Clipping is ignored, so DrawText also records texts that a clip would have hidden.
void SimBackend::SetClip(const PixelRect*) {}

void SimBackend::DrawText(int x, int y, const std::string& utf8, Colour c, const FontSpec& f) {
  auto it = windows.find(painting_);
  if (it == windows.end()) return;
  auto& texts = it->second.texts;
  if (texts.size() >= kMaxTextsPerWindow) texts.erase(texts.begin());
  texts.push_back({x, y, utf8, c, f, ++drawSeq_});
}

PixelSize SimBackend::TextExtent(const std::string& utf8, const FontSpec& f) {
  // A fixed-width font of 7 by 13 pixels at 8.25 points, the size also assumed when sizePt is not
  // positive. At 16.5 points and f.scale 1, a count of 3 measures 42 by 26.
  const double scale = (f.sizePt > 0 ? f.sizePt / 8.25 : 1.0) * f.scale;
  return {static_cast<int>(std::lround(7 * static_cast<double>(utf8::Count(utf8)) * scale)),
          static_cast<int>(std::lround(13 * scale))};
}

void SimBackend::EndPaint() { painting_ = 0; }

// ---------------------------------------------------------------- events and clocks

void SimBackend::WaitForEvent(double timeoutSeconds) {
  ++waits;
  // Overdue actions come first; if they leave an event pending, the wait ends without moving the
  // clock.
  RunDue();
  if (!pending_.empty()) return;
  // -1 stands for nothing scheduled. It cannot clash with a real time, since what RunDue leaves
  // lies after nowMicros_, which is never negative.
  std::int64_t next = -1;
  for (const Scheduled& s : scheduled_)
    if (next < 0 || s.micros < next) next = s.micros;
  std::int64_t target;
  if (timeoutSeconds < 0) {
    // A negative timeout means no deadline: jump straight to the next action, or by idleStep if
    // there is none.
    target = next >= 0 ? next : nowMicros_ + ToMicros(idleStep);
  } else {
    // Always move on, by at least a microsecond, so that no wait can spin.
    // A deadline past what the clock counts is as good as none; the cast would be undefined.
    const double micros = std::min(std::ceil(timeoutSeconds * 1e6 - 1e-3), 1e15);
    // Rounding up keeps the wait from ending before its deadline, and the 1e-3 taken off first
    // stops floating-point noise from adding a microsecond. A timeout of 1.5 microseconds gives 2,
    // and zero gives 1.
    const std::int64_t step = std::max<std::int64_t>(static_cast<std::int64_t>(micros), 1);
    target = nowMicros_ + step;
    // An earlier action cuts the wait short: at 1.0 with a timeout of 0.5 and an action at 1.2,
    // the clock stops at 1.2.
    if (next >= 0 && next < target) target = next;
  }
  nowMicros_ = std::max(nowMicros_, target);
  RunDue();
}

bool SimBackend::PollEvent(BackendEvent& out) {
  // Lets input scripted for the present moment arrive without a wait in between.
  RunDue();
  if (pending_.empty()) return false;
  out = pending_.front();
  pending_.erase(pending_.begin());
  return true;
}

double SimBackend::Now() { return static_cast<double>(nowMicros_) / 1e6; }

bool SimBackend::ReportsChanges() { return reportsChanges; }

double SimBackend::SecondsSinceMidnight() {
  // Wraps at midnight: a start at 86399 reads 1 after two seconds.
  return std::fmod(timeOfDayAtStart + Now(), 86400.0);
}

// ---------------------------------------------------------------- keyboard and focus

// The physical keyboard: only its Shift is ever pressed (SetPhysicalShift).
KeyState SimBackend::QueryKeyState(Key k) {
  if (k != Key::Shift) return {};
  // Copied before the latch is cleared, so each press is reported to one query only.
  const KeyState state{physicalShift_, shiftPressedSinceQuery_};
  shiftPressedSinceQuery_ = false;
  return state;
}

void SimBackend::OwnShiftChanged() { NoteChange(); }

NativeWindow SimBackend::ForegroundWindow() { return foreground; }

bool SimBackend::SetForeground(NativeWindow w) {
  foregroundRequests.emplace_back(Now(), w);
  foreground = w;
  NoteChange();
  return true;
}

bool SimBackend::SetActive(NativeWindow w) { return w != 0; }

// ---------------------------------------------------------------- desktop and program

bool SimBackend::WorkArea(PixelRect& out) {
  // On failure out is left untouched.
  if (workAreaFails) return false;
  const PixelRect* chosen = ChosenMonitor();
  out = chosen != nullptr ? *chosen : workArea;
  return true;
}

const PixelRect* SimBackend::ChosenMonitor() const {
  // Matches by name or by number counted from 1, so "2" picks monitors[1]. Looked up on every
  // call, so a chosen monitor that is taken away gives way to workArea and counts again once it is
  // back.
  for (std::size_t i = 0; i < monitors.size(); ++i)
    if (!chosenMonitor_.empty() &&
        (monitors[i].first == chosenMonitor_ || std::to_string(i + 1) == chosenMonitor_))
      return &monitors[i].second;
  return nullptr;
}

bool SimBackend::ChooseMonitor(const std::string& nameOrNumber) {
  // Kept even when nothing matches and false is returned, so the choice takes effect if such a
  // monitor appears later.
  chosenMonitor_ = nameOrNumber;
  return nameOrNumber.empty() || ChosenMonitor() != nullptr;
}

PixelSize SimBackend::ScreenSize() { return screen; }
double SimBackend::PixelsPerInchX() { return ppi; }
double SimBackend::PixelsPerInchY() { return ppi; }
double SimBackend::DoubleClickSeconds() { return doubleClickSeconds; }
int SimBackend::DoubleClickDistance() { return doubleClickDistance; }
bool SimBackend::AnotherInstanceRunning(const std::string&) { return anotherInstance; }
std::string SimBackend::ProgramDirectory() { return programDirectory; }
bool SimBackend::ProgramDirectoryWritable() { return programDirectoryWritable; }

void SimBackend::MessageBox(const std::string& text, const std::string& title) {
  messageBoxes.push_back({Now(), text, title});
}

void SimBackend::PlaySamples(const std::vector<std::int16_t>& samples, int) {
  if (!samples.empty()) sounds.push_back(Now());
}

}  // namespace platform::sim
