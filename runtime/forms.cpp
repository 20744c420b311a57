// Forms and their controls: loading from the design, geometry, timers, unloading.
#include "runtime/forms.h"

#include <algorithm>
#include <cmath>

#include "runtime/runtime.h"
#include "runtime/runtime_internal.h"

namespace platform {

using internal::Guarded;
using internal::State;

// A static inside the function exists from the first call on, so forms that are global objects can
// register themselves whatever order they are constructed in.
std::vector<Form*>& AllForms() {
  static std::vector<Form*> forms;
  return forms;
}

// ---------------------------------------------------------------- controls

void Control::Changed() {
  // Setters store their value in any case; a repaint is asked for only while the control is part
  // of a loaded form. A control that Form::Destroy has put aside is dead and leaves the form
  // alone, even if that has been loaded again.
  if (form_ != nullptr && form_->loaded_ && !dead_) form_->Invalidate();
}
void Control::SetLeft(float v) {
  left_ = v;
  Changed();
}
void Control::SetTop(float v) {
  top_ = v;
  Changed();
}
void Control::SetWidth(float v) {
  width_ = v;
  Changed();
}
void Control::SetHeight(float v) {
  height_ = v;
  Changed();
}
void Control::SetVisible(bool v) {
  visible_ = v;
  Changed();
}
void Control::SetEnabled(bool v) {
  enabled_ = v;
  Changed();
}
void Control::SetCaption(const std::string& v) {
  caption_ = v;
  Changed();
}

// All four edges count as inside, so a point on an edge shared by two controls is in both.
bool Control::Contains(float x, float y) const {
  const float right = left_ + width_;
  const float bottom = top_ + height_;
  return x >= left_ && x <= right && y >= top_ && y <= bottom;
}

// An element added at run time takes its properties from the designed one but starts hidden until
// the program shows it.
Control::Control(const Control& designed, int index) : Control(designed) {
  index_ = index;
  visible_ = false;
  dead_ = false;
}

// Registers with the form's handle as parent, so Form::Create must have registered the form before
// it makes any button.
CommandButton::CommandButton(Form& form, const ButtonDesign& d)
    : Control(form, d), tag_(d.tag), backColor_(d.backColor) {
  enabled_ = d.enabled;
  hwnd_ = internal::RegisterWindow(&form, this, form.hwnd_);
}

// The copy needs a handle of its own: Form::Destroy unregisters one for each button.
CommandButton::CommandButton(const CommandButton& designed, int index)
    : Control(designed, index), tag_(designed.tag_), backColor_(designed.backColor_) {
  hwnd_ = internal::RegisterWindow(form_, this, form_->hwnd_);
}

// Unlike a button, a label gets no window handle, so there is nothing to unregister when it goes.
Label::Label(Form& form, const LabelDesign& d)
    : Control(form, d), border_(d.border), transparent_(d.transparent), backColor_(d.backColor),
      foreColor_(d.foreColor), centred_(d.centred) {
  visible_ = d.visible;
}

Label::Label(const Label& designed, int index)
    : Control(designed, index), border_(designed.border_), transparent_(designed.transparent_),
      backColor_(designed.backColor_), foreColor_(designed.foreColor_),
      centred_(designed.centred_) {}

// The first tick is due a full interval after loading: with 250 ms, 0.25 s from now on the clock.
TimerControl::TimerControl(Form& form, const TimerDesign& d)
    : form_(&form), name_(d.name), interval_(d.interval), enabled_(d.enabled),
      due_(Clock() + d.interval / 1000.0) {}

void CommandButton::SetBackColor(Colour c) {
  backColor_ = c;
  Changed();
}

// Unchanged values return early because Refresh paints at once, where the other setters just mark
// the form as dirty.
void CommandButton::SetFill(float fraction, Colour c) {
  if (fraction == fill_ && c == fillColour_) return;
  fill_ = fraction;
  fillColour_ = c;
  Refresh();
}

void CommandButton::Refresh() {
  if (form_ != nullptr && form_->loaded_ && !dead_) form_->PaintButton(*this);
}

void CommandButton::SetFocus() {
  if (form_ != nullptr && form_->loaded_ && !dead_) form_->focused_ = this;
}

// Starts the wait afresh, even if the interval is the same as before. Ticks still allowed to lapse
// were counted in the old interval and are dropped.
void TimerControl::SetInterval(int ms) {
  interval_ = ms;
  lapsing_ = 0;
  if (HasBackend()) due_ = Clock() + interval_ / 1000.0;
}

void TimerControl::SetEnabled(bool on) {
  // Must look at the old state before it is overwritten: enabling a timer that is already on keeps
  // its due time, and only a change from off to on starts a new wait.
  if (on && !enabled_ && HasBackend()) due_ = Clock() + interval_ / 1000.0;
  enabled_ = on;
  lapsing_ = 0;
}

// Lets that many coming ticks pass without running the tick handler; LapseTimer counts them off.
// With a backend that does not report changes the count stays 0 and every tick runs. A negative
// count is taken as 0.
void TimerControl::LetLapse(int ticks) {
  lapsing_ = HasBackend() && CurrentBackend().ReportsChanges() ? std::max(0, ticks) : 0;
}

// Due at 10.0 with an interval of 500 ms and 3 ticks to lapse, the handler next runs at 11.5.
double TimerControl::NextRunDue() const { return due_ + lapsing_ * (interval_ / 1000.0); }

// Clears the flag that makes FireTimer turn away a tick while the handler is still at work. The
// depth limit keeps such nesting from going on without end.
void TimerControl::LetNextTickNest() {
  if (DispatchDepth() < internal::kMaxDispatchDepth) running_ = false;
}

// Uses find rather than the map's own operator[], which would insert an empty pointer for an
// unknown index.
template <class T>
T& ControlArray<T>::operator()(int index) {
  auto it = elements_.find(index);
  if (it == elements_.end()) Raise(kErrControlArrayElement, "Control array element '" + std::to_string(index) + "' doesn't exist");
  return *it->second;
}

// Copies the designed element under a new index. An array that was not in the design has none to
// copy and raises an error.
template <class T>
T& ControlArray<T>::Load(int index) {
  if (Exists(index)) Raise(360, "Object already loaded");
  if (designed_ == nullptr) Raise(kErrControlArrayElement, "Control array element doesn't exist");
  T& element = Add(std::make_unique<T>(*designed_, index));
  form_->Invalidate();
  return element;
}

// The index must be free: replacing an element would destroy it while zOrder_ still points to it.
// The reference is taken before the pointer is moved into the map and stays good, as the element
// itself does not move.
template <class T>
T& ControlArray<T>::Add(std::unique_ptr<T> element) {
  T& ref = *element;
  elements_[ref.Index()] = std::move(element);
  form_->zOrder_.push_back(&ref);
  return ref;
}

// The template bodies are in a source file, so each element type used elsewhere has to be
// instantiated here.
template class ControlArray<CommandButton>;
template class ControlArray<Label>;

// Remembers where to find the button instead of its address, together with the form's generation,
// which changes at each load and unload.
ButtonRef::ButtonRef(CommandButton& b)
    : form_(&b.Parent()), array_(b.ArrayName()), index_(b.Index()),
      generation_(b.Parent().Generation()) {}

// IsLoaded is asked first because Buttons would load the form. A reference taken at generation 1
// gives null after an unload (2) and also after the next load (3), even if a button with the same
// array and index exists again. The form itself must outlive the reference.
CommandButton* ButtonRef::Get() const {
  if (form_ == nullptr || !form_->IsLoaded() || form_->Generation() != generation_) return nullptr;
  auto& arr = form_->Buttons(array_);
  return arr.Exists(index_) ? &arr(index_) : nullptr;
}

// ---------------------------------------------------------------- forms

Form::Form(FormDesign design) : design_(std::move(design)) { AllForms().push_back(this); }

Form::~Form() {
  auto& all = AllForms();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void Form::EnsureLoaded() {
  if (!loaded_) Load();
}

// Does nothing without a backend, which is why callers test loaded_ again after EnsureLoaded.
// Create sets loaded_ before OnLoad runs, so a handler that uses the form's own properties does
// not load it a second time.
void Form::Load() {
  if (loaded_ || !HasBackend()) return;
  Create();
  if (State().startupForm == nullptr) State().startupForm = this;
  if (OnLoad) Guarded(OnLoad);
}

float Form::ClientOffsetX() const {
  return design_.frame == FrameStyle::FixedToolWindow ? kFrameTwips : 0;
}
float Form::ClientOffsetY() const {
  return design_.frame == FrameStyle::FixedToolWindow ? kCaptionTwips : 0;
}
// width_ and height_ are outer sizes. A framed form loses a frame on both sides here, and the
// caption and the bottom frame in the height. A form set smaller than its frame has a client size
// of 0, not a negative one.
float Form::ClientWidth() const {
  const float extra = design_.frame == FrameStyle::FixedToolWindow ? 2 * kFrameTwips : 0;
  return std::max(0.0f, width_ - extra);
}
float Form::ClientHeight() const {
  const float extra = design_.frame == FrameStyle::FixedToolWindow ? kCaptionTwips + kFrameTwips : 0;
  return std::max(0.0f, height_ - extra);
}

// The reverse of Form::ClientWidth: the design gives the client area, the form keeps its outer
// size.
float OuterWidth(const FormDesign& d) {
  return d.clientWidth + (d.frame == FrameStyle::FixedToolWindow ? 2 * kFrameTwips : 0);
}
float OuterHeight(const FormDesign& d) {
  return d.clientHeight + (d.frame == FrameStyle::FixedToolWindow ? kCaptionTwips + kFrameTwips : 0);
}

void Form::Create() {
  Backend& backend = CurrentBackend();
  width_ = OuterWidth(design_);
  height_ = OuterHeight(design_);
  // Where new windows open by default: the work area's top-left corner.
  PixelRect wa;
  if (backend.WorkArea(wa)) {
    left_ = wa.left * internal::TwipsPerPixelX();
    top_ = wa.top * internal::TwipsPerPixelY();
  } else {
    left_ = top_ = 0;
  }
  visible_ = false;
  loaded_ = true;
  ++generation_;
  // Has to come before the buttons, which register with this handle as their parent.
  hwnd_ = internal::RegisterWindow(this, nullptr, 0);

  for (const ButtonDesign& d : design_.buttons) CreateDesigned(buttons_, d);
  for (const LabelDesign& d : design_.labels) CreateDesigned(labels_, d);
  // The same timer objects as at the last load: a tick still running holds one.
  for (const TimerDesign& d : design_.timers) timers_.insert_or_assign(d.name, TimerControl(*this, d));

  // Made last, because SpecNow reads the position and size set above.
  native_ = backend.CreateNativeWindow(SpecNow());
  if (State().hiddenFromTaskList) backend.HideFromTaskList(native_);
  dirty_ = true;
}

WindowSpec Form::SpecNow() const {
  WindowSpec spec;
  spec.formName = design_.name;
  spec.appName = AppName();
  spec.caption = design_.caption;
  spec.framed = design_.frame == FrameStyle::FixedToolWindow;
  spec.clientOffsetX = internal::ToPixelsX(ClientOffsetX());
  spec.clientOffsetY = internal::ToPixelsY(ClientOffsetY());
  // The size is converted on its own and added to the corner, so the width in pixels does not vary
  // with the form's position. PushGeometry does the same.
  spec.outer = {internal::ToPixelsX(left_), internal::ToPixelsY(top_),
                internal::ToPixelsX(left_) + internal::ToPixelsX(width_),
                internal::ToPixelsY(top_) + internal::ToPixelsY(height_)};
  spec.clientWidth = internal::ToPixelsX(ClientWidth());
  spec.clientHeight = internal::ToPixelsY(ClientHeight());
  return spec;
}

// Replaces only the backend's window. The handle, the controls and the generation stay, so a
// ButtonRef remains valid across it.
void Form::RemakeWindow() {
  if (!loaded_ || !HasBackend()) return;
  // A touch on the old window gets its release there, which is gone: it ends here.
  if (capture_ != nullptr) PointerCancelled();
  Backend& backend = CurrentBackend();
  backend.DestroyNativeWindow(native_);
  native_ = backend.CreateNativeWindow(SpecNow());
  if (State().hiddenFromTaskList) backend.HideFromTaskList(native_);
  // What the program set on the old window: a remake while it runs keeps it on top, at its
  // opacity and out of the focus.
  internal::PushWindowState(hwnd_);
  // Shown after its state has been restored, so it does not appear first without it.
  if (visible_) backend.SetVisible(native_, true);
  Invalidate();
}

template <class T, class D>
void Form::CreateDesigned(std::map<std::string, ControlArray<T>>& arrays, const D& d) {
  auto& arr = arrays[d.array];
  arr.form_ = this;
  arr.name_ = d.array;
  T& element = arr.Add(std::make_unique<T>(*this, d));
  // The element with the lowest index becomes the pattern for ControlArray::Load, whatever order
  // the design lists them in: with 2, 0, 1 it is 0.
  if (arr.designed_ == nullptr || d.index < arr.designed_->Index()) arr.designed_ = &element;
}

// Reading a property loads the form if need be, and so may run OnLoad; the getters below do the
// same.
HWND Form::hWnd() {
  EnsureLoaded();
  return hwnd_;
}
float Form::Left() {
  EnsureLoaded();
  return left_;
}
float Form::Top() {
  EnsureLoaded();
  return top_;
}
float Form::Width() {
  EnsureLoaded();
  return width_;
}
float Form::Height() {
  EnsureLoaded();
  return height_;
}
void Form::SetLeft(float v) {
  // Loading must come before the assignment, since Create sets position and size from the work
  // area and the design and would overwrite the new value.
  EnsureLoaded();
  left_ = v;
  PushGeometry();
}
void Form::SetTop(float v) {
  EnsureLoaded();
  top_ = v;
  PushGeometry();
}
void Form::SetWidth(float v) {
  EnsureLoaded();
  width_ = v;
  PushGeometry();
  Invalidate();
}
void Form::SetHeight(float v) {
  EnsureLoaded();
  height_ = v;
  PushGeometry();
  Invalidate();
}

// The window is already at the new place, so the position is recorded but not pushed back to the
// backend. A report of the position already known does not run the handler.
void Form::MovedByUser(float left, float top) {
  if (!loaded_) return;
  if (left == left_ && top == top_) return;
  left_ = left;
  top_ = top;
  if (OnMoved) {
    // Runs a copy, so the handler may assign OnMoved while it is running.
    auto h = OnMoved;
    Guarded(h);
  }
}

void Form::PushGeometry() {
  if (!loaded_ || !HasBackend()) return;
  const int x = internal::ToPixelsX(left_);
  const int y = internal::ToPixelsY(top_);
  PixelRect outer{x, y, x + internal::ToPixelsX(width_), y + internal::ToPixelsY(height_)};
  CurrentBackend().SetGeometry(native_, outer, internal::ToPixelsX(ClientWidth()),
                               internal::ToPixelsY(ClientHeight()));
}

bool Form::Visible() {
  EnsureLoaded();
  return visible_;
}

// Asks for a repaint even if the form was already visible.
void Form::Show() {
  EnsureLoaded();
  if (!loaded_) return;
  if (!visible_) {
    visible_ = true;
    CurrentBackend().SetVisible(native_, true);
  }
  Invalidate();
}

// A hidden form stays loaded with its controls and timers. Hiding one that is not loaded loads it
// first.
void Form::Hide() {
  EnsureLoaded();
  if (!loaded_) return;
  if (visible_) {
    visible_ = false;
    CurrentBackend().SetVisible(native_, false);
  }
}

void Form::ZOrder(int position) {
  EnsureLoaded();
  if (loaded_ && position == 0) CurrentBackend().Raise(native_);
}

// An unknown name yields a new, empty array instead of an error; using or loading an element of it
// then raises one. Timers, in contrast, raises at once.
ControlArray<CommandButton>& Form::Buttons(const std::string& array) {
  EnsureLoaded();
  auto& arr = buttons_[array];
  arr.form_ = this;
  arr.name_ = array;
  return arr;
}

ControlArray<Label>& Form::Labels(const std::string& array) {
  EnsureLoaded();
  auto& arr = labels_[array];
  arr.form_ = this;
  arr.name_ = array;
  return arr;
}

TimerControl& Form::Timers(const std::string& name) {
  EnsureLoaded();
  auto it = timers_.find(name);
  if (it == timers_.end()) Raise(kErrControlArrayElement, "Timer '" + name + "' doesn't exist");
  return it->second;
}

void Form::Invalidate() {
  if (loaded_) dirty_ = true;
}

// The order matters: the touch ends and OnUnload runs while the controls still exist, WM_DESTROY
// is sent while the handle is still registered, and Destroy comes last. The flag unloading_ makes
// a call to Unload from one of these handlers return at once.
void Form::Unload() {
  if (!loaded_ || unloading_) return;
  unloading_ = true;
  internal::EndTimerLapses();  // a tick may have to load it again
  // A touch still down on this window can no longer be released on it: it ends here, or
  // whatever its handler started (a repeating key) would never stop.
  if (auto* l = dynamic_cast<Label*>(capture_)) {
    // Cleared before the event, so that the handler finds the touch already over.
    capture_ = nullptr;
    FireLabelMouse(*l, EventType::PointerUp, 1, 0, 0);
  }
  if (OnUnload) Guarded(OnUnload);
  // Tested again because the handlers above can run any code, and the form may no longer be
  // loaded.
  if (loaded_) {
    Guarded([&] { SendMessageA(hwnd_, WM_DESTROY, 0, 0); });
    Destroy();
  }
  unloading_ = false;
}

void Form::Destroy() {
  auto& st = State();
  if (HasBackend() && native_ != 0) {
    CurrentBackend().SetVisible(native_, false);
    CurrentBackend().DestroyNativeWindow(native_);
  }
  for (auto& [name, arr] : buttons_) {
    for (auto& [i, b] : arr.elements_) {
      internal::UnregisterWindow(b->hwnd_);
      b->dead_ = true;
      // Moved aside rather than freed: a handler that unloads the form may have been started by
      // one of these controls and still hold a pointer to it.
      st.graveyard.push_back(std::move(b));
    }
  }
  for (auto& [name, arr] : labels_) {
    for (auto& [i, l] : arr.elements_) {
      l->dead_ = true;
      st.graveyard.push_back(std::move(l));
    }
  }
  buttons_.clear();
  labels_.clear();
  // Timers stay in the map, merely switched off, because FireTimer still refers to one whose
  // handler unloaded the form.
  for (auto& [name, t] : timers_) t.enabled_ = false;
  zOrder_.clear();
  // Needs the handle that ForgetWindow sets to 0.
  internal::UnregisterWindow(hwnd_);
  ForgetWindow();
  if (st.startupForm == this) st.startupForm = nullptr;
}

void Form::ForgetWindow() {
  hwnd_ = 0;
  native_ = 0;
  visible_ = false;
  loaded_ = false;
  dirty_ = false;
  // Makes every ButtonRef taken while the form was loaded return null.
  ++generation_;
  capture_ = nullptr;
  pressedButton_ = nullptr;
  focused_ = nullptr;
  lastDownTarget_ = nullptr;
}

// Drops the form's state without events or calls to the backend. Controls and timers are freed at
// once instead of going to the graveyard, so nothing may still hold a pointer to one.
void Form::Discard() {
  buttons_.clear();
  labels_.clear();
  timers_.clear();
  zOrder_.clear();
  ForgetWindow();
  unloading_ = false;
  lastDownTime_ = -1e9;
}

// The pointers lead into the map, whose entries keep their address until Discard clears it. An
// interval of 0 stops a timer even when it is enabled.
std::vector<TimerControl*> Form::ActiveTimers() {
  std::vector<TimerControl*> out;
  if (!loaded_) return out;
  for (auto& [name, t] : timers_)
    if (t.enabled_ && t.interval_ > 0) out.push_back(&t);
  return out;
}

void Form::FireTimer(TimerControl& t) {
  if (t.running_) return;  // a tick never runs inside itself
  t.running_ = true;
  t.lapsing_ = 0;
  // Set before the handler runs, so the next tick counts from the start of this one and a
  // SetInterval or SetEnabled inside the handler has the last word.
  t.due_ = Clock() + t.interval_ / 1000.0;
  const std::uint64_t gen = generation_;
  auto it = timerEvents_.find(t.name_);
  if (it != timerEvents_.end() && it->second) Guarded(it->second);
  if (gen == generation_ || timers_.count(t.name_)) t.running_ = false;
}

// Counts off ticks that were allowed to lapse and reports them together in one call. The interval
// must be above 0, as it is for the timers ActiveTimers returns. atDue decides whether a tick due
// exactly now counts as passed.
void Form::LapseTimer(TimerControl& t, double now, bool atDue) {
  int lapsed = 0;
  const double period = t.interval_ / 1000.0;
  // Stepped from the due time, not from now: the ticks that follow keep their phase. After
  // a long sleep most of the way is one jump; the last steps decide the boundary exactly.
  const double behind = (now - t.due_) / period;
  // With a period of 1 s, due at 10, now 30.5 and 100 ticks to lapse, behind is 20.5 and the jump
  // is 16, which moves the due time to 26. The loop takes 5 more steps to 31, so 21 ticks are
  // reported and 79 remain.
  if (behind > 8) {
    const int jump = static_cast<int>(std::min<double>(t.lapsing_, std::floor(behind) - 4));
    t.due_ += jump * period;
    t.lapsing_ -= jump;
    lapsed = jump;
  }
  while (t.lapsing_ > 0 && (t.due_ < now || (atDue && t.due_ <= now))) {
    t.due_ += period;
    --t.lapsing_;
    ++lapsed;
  }
  if (lapsed == 0) return;
  auto it = timerLapseEvents_.find(t.name_);
  if (it != timerLapseEvents_.end() && it->second) Guarded([&] { it->second(lapsed); });
}
}  // namespace platform
