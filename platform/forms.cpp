// Forms and their controls: loading from the design, geometry, timers, unloading.
#include "platform/forms.h"

#include <algorithm>

#include "platform/runtime.h"
#include "platform/runtime_internal.h"

namespace platform {

using internal::Guarded;
using internal::State;

// The list is created on the first call, so a form constructed during static initialisation in
// another file still finds it ready. It holds plain pointers: the constructor adds a form and the
// destructor takes it out.
std::vector<Form*>& AllForms() {
  static std::vector<Form*> forms;
  return forms;
}

// ---------------------------------------------------------------- controls

void Control::Changed() {
  // A control outlives its form's unloading in the graveyard with form_ still set, so the dead_
  // test keeps a late property write from repainting a form that has since been loaded again.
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

// All four edges count as inside: with left 100 and width 50, both 100 and 150 hit. Two controls
// that share an edge therefore both contain it, and the z-order walk of the caller decides.
bool Control::Contains(float x, float y) const {
  const float right = left_ + width_;
  const float bottom = top_ + height_;
  return x >= left_ && x <= right && y >= top_ && y <= bottom;
}

void CommandButton::SetBackColor(Colour c) {
  backColor_ = c;
  Changed();
}

// Paints at once through the form, whereas a property change only marks the form dirty for a later
// paint.
void CommandButton::Refresh() {
  if (form_ != nullptr && form_->loaded_ && !dead_) form_->PaintButton(*this);
}

void CommandButton::SetFocus() {
  if (form_ != nullptr && form_->loaded_ && !dead_) form_->focused_ = this;
}

// Restarts the countdown from now, whether or not the timer is enabled. Intervals are milliseconds
// and the clock runs in seconds, so 250 gives a deadline 0.25 s ahead.
void TimerControl::SetInterval(int ms) {
  interval_ = ms;
  if (HasBackend()) due_ = Clock() + interval_ / 1000.0;
}

// Only the step from off to on starts a new countdown; enabling a timer that already runs keeps
// its deadline.
void TimerControl::SetEnabled(bool on) {
  if (on && !enabled_ && HasBackend()) due_ = Clock() + interval_ / 1000.0;
  enabled_ = on;
}

template <class T>
T& ControlArray<T>::operator()(int index) {
  auto it = elements_.find(index);
  if (it == elements_.end()) Raise(kErrControlArrayElement, "Control array element '" + std::to_string(index) + "' doesn't exist");
  return *it->second;
}

// Adds an element at run time as a copy of the array's designed element. It starts hidden and on
// top of the z-order, and the caller must make it visible. An index in use raises 360, an array
// without a designed element raises 340.
template <class T>
T& ControlArray<T>::Load(int index) {
  if (Exists(index)) Raise(360, "Object already loaded");
  if (designed_ == nullptr) Raise(kErrControlArrayElement, "Control array element doesn't exist");
  auto element = std::make_unique<T>();
  // Taken before the pointer moves into the map; the object itself stays where it is on the heap,
  // so the reference and the z-order entry remain good.
  T& ref = *element;
  form_->CopyDesigned(ref, *designed_, index);
  elements_[index] = std::move(element);
  form_->zOrder_.push_back(&ref);
  form_->Invalidate();
  return ref;
}

// The template bodies live in this source file, so other files can link only against the element
// types instantiated here.
template class ControlArray<CommandButton>;
template class ControlArray<Label>;

// Remembers the array name, index and form generation instead of a pointer, so the reference can
// be checked after the form has been unloaded.
ButtonRef::ButtonRef(CommandButton& b)
    : form_(&b.Parent()), array_(b.ArrayName()), index_(b.Index()),
      generation_(b.Parent().Generation()) {}

// The loaded test must come before Buttons(), which would load the form again. The generation test
// rejects a later load: a reference taken in generation 1 stays null after an unload (2) and a
// reload (3), even if the same index exists again.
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

// Create sets loaded_ before OnLoad runs, so a handler that reads the form's properties does not
// start a second load. Without a backend the form stays unloaded, which is why callers of
// EnsureLoaded test loaded_ again. The first form to load while no start-up form is set becomes
// it.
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
float Form::ClientWidth() const {
  const float extra = design_.frame == FrameStyle::FixedToolWindow ? 2 * kFrameTwips : 0;
  return std::max(0.0f, width_ - extra);
}
// A framed window loses the caption at the top and one frame at the bottom, unlike the width,
// which loses a frame on either side. The result stops at zero when the outer height is smaller
// than that.
float Form::ClientHeight() const {
  const float extra = design_.frame == FrameStyle::FixedToolWindow ? kCaptionTwips + kFrameTwips : 0;
  return std::max(0.0f, height_ - extra);
}

// Builds the controls and their handles first and the native window last, from the finished
// geometry. No handler of the form is called here; Load does that afterwards.
void Form::Create() {
  Backend& backend = CurrentBackend();
  const bool framed = design_.frame == FrameStyle::FixedToolWindow;
  // The design gives the client size, while width_ and height_ hold the outer size; adding the
  // frame here makes ClientWidth and ClientHeight return the designed values.
  width_ = design_.clientWidth + (framed ? 2 * kFrameTwips : 0);
  height_ = design_.clientHeight + (framed ? kCaptionTwips + kFrameTwips : 0);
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
  // The form's handle comes first because each button's registration below takes it.
  hwnd_ = internal::RegisterWindow(this, nullptr, 0);

  for (const ButtonDesign& d : design_.buttons) {
    auto& arr = buttons_[d.array];
    arr.form_ = this;
    arr.name_ = d.array;
    auto b = std::make_unique<CommandButton>();
    b->form_ = this;
    b->array_ = d.array;
    b->index_ = d.index;
    b->caption_ = d.caption;
    b->tag_ = d.tag;
    b->left_ = d.left;
    b->top_ = d.top;
    b->width_ = d.width;
    b->height_ = d.height;
    b->backColor_ = d.backColor;
    b->enabled_ = d.enabled;
    b->visible_ = true;
    b->font_ = d.font;
    b->hwnd_ = internal::RegisterWindow(this, b.get(), hwnd_);
    // Later entries lie on top, since hit tests walk this list from its end.
    zOrder_.push_back(b.get());
    // The lowest index becomes the model for ControlArray::Load: buttons designed as 3, 1, 2 end
    // with 1. This must precede the move below, which leaves b empty.
    if (arr.designed_ == nullptr || d.index < arr.designed_->Index()) arr.designed_ = b.get();
    arr.elements_[d.index] = std::move(b);
  }
  for (const LabelDesign& d : design_.labels) {
    auto& arr = labels_[d.array];
    arr.form_ = this;
    arr.name_ = d.array;
    auto l = std::make_unique<Label>();
    l->form_ = this;
    l->array_ = d.array;
    l->index_ = d.index;
    l->caption_ = d.caption;
    l->left_ = d.left;
    l->top_ = d.top;
    l->width_ = d.width;
    l->height_ = d.height;
    l->visible_ = d.visible;
    l->border_ = d.border;
    l->transparent_ = d.transparent;
    l->backColor_ = d.backColor;
    l->foreColor_ = d.foreColor;
    l->centred_ = d.centred;
    l->font_ = d.font;
    zOrder_.push_back(l.get());
    if (arr.designed_ == nullptr || d.index < arr.designed_->Index()) arr.designed_ = l.get();
    arr.elements_[d.index] = std::move(l);
  }
  for (const TimerDesign& d : design_.timers) {
    // Destroy keeps the timer entries, so a reload finds the old ones here and every field has to
    // be set afresh.
    TimerControl& t = timers_[d.name];
    t.form_ = this;
    t.name_ = d.name;
    t.interval_ = d.interval;
    t.enabled_ = d.enabled;
    t.running_ = false;
    t.due_ = Clock() + d.interval / 1000.0;
  }

  WindowSpec spec;
  spec.formName = design_.name;
  spec.appName = AppName();
  spec.caption = design_.caption;
  spec.framed = framed;
  spec.clientOffsetX = internal::ToPixelsX(ClientOffsetX());
  spec.clientOffsetY = internal::ToPixelsY(ClientOffsetY());
  // Position and size are converted separately and then added, so the pixel width depends on
  // width_ alone and does not change as the window moves.
  spec.outer = {internal::ToPixelsX(left_), internal::ToPixelsY(top_),
                internal::ToPixelsX(left_) + internal::ToPixelsX(width_),
                internal::ToPixelsY(top_) + internal::ToPixelsY(height_)};
  spec.clientWidth = internal::ToPixelsX(ClientWidth());
  spec.clientHeight = internal::ToPixelsY(ClientHeight());
  native_ = backend.CreateNativeWindow(spec);
  if (State().hiddenFromTaskList) backend.HideFromTaskList(native_);
  dirty_ = true;
}

// Copies the source's current properties, not its design values, so changes made at run time carry
// over. The copy gets a handle of its own and the same position, hidden until the caller has
// placed it.
void Form::CopyDesigned(CommandButton& to, const CommandButton& from, int index) {
  to.form_ = this;
  to.array_ = from.array_;
  to.index_ = index;
  to.caption_ = from.caption_;
  to.tag_ = from.tag_;
  to.left_ = from.left_;
  to.top_ = from.top_;
  to.width_ = from.width_;
  to.height_ = from.height_;
  to.backColor_ = from.backColor_;
  to.enabled_ = from.enabled_;
  to.font_ = from.font_;
  to.visible_ = false;
  to.hwnd_ = internal::RegisterWindow(this, &to, hwnd_);
}

// The same for labels, which get no window handle.
void Form::CopyDesigned(Label& to, const Label& from, int index) {
  to.form_ = this;
  to.array_ = from.array_;
  to.index_ = index;
  to.caption_ = from.caption_;
  to.left_ = from.left_;
  to.top_ = from.top_;
  to.width_ = from.width_;
  to.height_ = from.height_;
  to.enabled_ = from.enabled_;
  to.border_ = from.border_;
  to.transparent_ = from.transparent_;
  to.backColor_ = from.backColor_;
  to.foreColor_ = from.foreColor_;
  to.centred_ = from.centred_;
  to.font_ = from.font_;
  to.visible_ = false;
}

// Reading any of these properties loads the form if needed, and so can run its OnLoad handler.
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
// Moving needs no repaint; the size setters below also invalidate the form. Without a backend the
// value is only stored, and Create overwrites it on the later load.
void Form::SetLeft(float v) {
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

// Stores the new position without PushGeometry, so the backend is not told to move the window
// again. It does not load the form either.
void Form::MovedByUser(float left, float top) {
  if (!loaded_) return;
  left_ = left;
  top_ = top;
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

void Form::Show() {
  EnsureLoaded();
  // Still unloaded here when there is no backend or when OnLoad unloaded the form again; native_
  // is then no window.
  if (!loaded_) return;
  if (!visible_) {
    visible_ = true;
    CurrentBackend().SetVisible(native_, true);
  }
  Invalidate();
}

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
  // Other positions load the form but move nothing.
  if (loaded_ && position == 0) CurrentBackend().Raise(native_);
}

// An unknown name yields an empty array rather than an error; the error comes when an element is
// asked for. Timers below raises at once instead.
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

// Runs the farewell handlers while the controls still exist, then destroys. The unloading_ flag
// makes an Unload called from one of those handlers return at once.
void Form::Unload() {
  if (!loaded_ || unloading_) return;
  unloading_ = true;
  // A touch still down on this window can no longer be released on it: it ends here, or
  // whatever its handler started (a repeating key) would never stop.
  if (auto* l = dynamic_cast<Label*>(capture_)) {
    capture_ = nullptr;
    auto& handler = events_[l->ArrayName()].MouseUp;
    if (handler) {
      auto h = handler;
      const int index = l->Index();
      // The release reports button 1 at the label's top-left corner, as there is no real position
      // to give.
      Guarded([&] { h(index, 1, 0, 0, 0); });
    }
  }
  if (OnUnload) Guarded(OnUnload);
  // Tested again because a handler may have left the form unloaded. WM_DESTROY is sent while the
  // handle is still registered, as Destroy removes it.
  if (loaded_) {
    Guarded([&] { SendMessageA(hwnd_, WM_DESTROY, 0, 0); });
    Destroy();
  }
  unloading_ = false;
}

// Controls move to the graveyard instead of being freed, because a handler further up the call
// stack may still hold one. The moves leave null pointers in the arrays, so each handle is
// unregistered first and the maps are cleared afterwards.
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
  // Timers are only switched off, not erased: the unload may come from a tick, and FireTimer still
  // uses its timer afterwards.
  for (auto& [name, t] : timers_) t.enabled_ = false;
  zOrder_.clear();
  internal::UnregisterWindow(hwnd_);
  hwnd_ = 0;
  native_ = 0;
  visible_ = false;
  loaded_ = false;
  dirty_ = false;
  // Create and Destroy both count up, so code that saved the number notices an unload even when no
  // reload follows.
  ++generation_;
  capture_ = nullptr;
  pressedButton_ = nullptr;
  focused_ = nullptr;
  lastDownTarget_ = nullptr;
  if (st.startupForm == this) st.startupForm = nullptr;
}

// Forgets everything without handlers, backend calls or the graveyard. Controls and timers are
// freed on the spot, so no reference to them may be used afterwards.
void Form::Discard() {
  buttons_.clear();
  labels_.clear();
  timers_.clear();
  zOrder_.clear();
  hwnd_ = 0;
  native_ = 0;
  visible_ = false;
  loaded_ = false;
  loading_ = false;
  unloading_ = false;
  dirty_ = false;
  ++generation_;
  capture_ = nullptr;
  pressedButton_ = nullptr;
  focused_ = nullptr;
  lastDownTarget_ = nullptr;
  lastDownTime_ = -1e9;
}

// An interval of zero or less never fires, even when enabled. The pointers lead into timers_,
// whose entries survive an unload but not Discard.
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
  // Set before the handler runs, so the next tick counts from the start of this one and an
  // interval set by the handler takes precedence.
  t.due_ = Clock() + t.interval_ / 1000.0;
  const std::uint64_t gen = generation_;
  auto it = timerEvents_.find(t.name_);
  if (it != timerEvents_.end() && it->second) Guarded(it->second);
  if (gen == generation_ || timers_.count(t.name_)) t.running_ = false;
}

}  // namespace platform
