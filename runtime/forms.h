// Forms, push buttons, labels, timers and control arrays, all in twips.
// A form is designed by a FormDesign table and loads on first use: every accessor that
// needs the window loads it (running its Load event) before it answers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "runtime/winapi.h"

namespace platform {

constexpr Colour kSystemDefaultColour = -1;

struct ButtonDesign {
  std::string array;
  int index = 0;
  std::string caption;
  std::string tag;
  float left = 0, top = 0, width = 0, height = 0;
  Colour backColor = 0;
  bool enabled = true;
  FontSpec font{};
};

struct LabelDesign {
  std::string array;
  int index = 0;
  std::string caption;
  float left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
  bool border = false;
  bool transparent = true;
  Colour backColor = kSystemDefaultColour;
  Colour foreColor = 0;
  bool centred = false;
  FontSpec font{};
};

struct TimerDesign {
  std::string name;
  int interval = 0;
  bool enabled = true;
};

enum class FrameStyle { FixedToolWindow, None };

struct FormDesign {
  std::string name;
  std::string caption;
  FrameStyle frame = FrameStyle::FixedToolWindow;
  float clientWidth = 0;
  float clientHeight = 0;
  Colour backColor = kSystemDefaultColour;
  std::vector<ButtonDesign> buttons;
  std::vector<LabelDesign> labels;
  std::vector<TimerDesign> timers;
};

// Frame of a fixed tool window, in twips: the client area starts kFrameTwips right and
// kCaptionTwips down from the outer corner; the bottom frame is kFrameTwips too.
constexpr float kFrameTwips = 45;
constexpr float kCaptionTwips = 315;

// The outer size in twips a form of that design is made at, its frame included.
float OuterWidth(const FormDesign& d);
float OuterHeight(const FormDesign& d);

class Form;

class Control {
 public:
  virtual ~Control() = default;
  Control& operator=(const Control&) = delete;
  Form& Parent() const { return *form_; }
  const std::string& ArrayName() const { return array_; }
  int Index() const { return index_; }

  float Left() const { return left_; }
  float Top() const { return top_; }
  float Width() const { return width_; }
  float Height() const { return height_; }
  void SetLeft(float v);
  void SetTop(float v);
  void SetWidth(float v);
  void SetHeight(float v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v);
  const FontSpec& Font() const { return font_; }
  // Inclusive on every edge, sums in single precision.
  bool Contains(float x, float y) const;

 protected:
  // What every design has; the rest is the kind's own.
  template <class Design>
  Control(Form& form, const Design& d)
      : form_(&form), array_(d.array), index_(d.index), left_(d.left), top_(d.top),
        width_(d.width), height_(d.height), caption_(d.caption), font_(d.font) {}
  // A new element of the same array at index, as designed now, hidden.
  Control(const Control& designed, int index);
  Control(const Control&) = default;

  friend class Form;
  Form* form_ = nullptr;
  std::string array_;
  int index_ = 0;
  float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  FontSpec font_{};
  bool dead_ = false;  // its form has unloaded
  void Changed();
};

class CommandButton : public Control {
 public:
  // Registers the button's window with the form's.
  CommandButton(Form& form, const ButtonDesign& d);
  CommandButton(const CommandButton& designed, int index);
  CommandButton(const CommandButton&) = delete;
  const std::string& Tag() const { return tag_; }
  void SetTag(const std::string& v) { tag_ = v; }
  Colour BackColor() const { return backColor_; }
  void SetBackColor(Colour c);
  HWND hWnd() const { return hwnd_; }
  // Draws the button at once.
  void Refresh();
  // Focus inside the form only; the form's window never takes the system focus.
  void SetFocus();
  bool Pressed() const { return pressed_; }
  // A bar along the bottom edge, filled this far from the left (0 none, 1 the whole width),
  // drawn over the button's face; for a time that runs on the button.
  void SetFill(float fraction, Colour c);
  float Fill() const { return fill_; }

 private:
  friend class Form;
  std::string tag_;
  Colour backColor_ = 0;
  float fill_ = 0;
  Colour fillColour_ = 0;
  HWND hwnd_ = 0;
  bool pressed_ = false;
};

class Label : public Control {
 public:
  Label(Form& form, const LabelDesign& d);
  Label(const Label& designed, int index);
  Label(const Label&) = delete;
  bool Border() const { return border_; }
  bool Transparent() const { return transparent_; }
  Colour BackColor() const { return backColor_; }
  Colour ForeColor() const { return foreColor_; }

 private:
  friend class Form;
  bool border_ = false;
  bool transparent_ = true;
  Colour backColor_ = kSystemDefaultColour;
  Colour foreColor_ = 0;
  bool centred_ = false;
};

class TimerControl {
 public:
  // Due one interval from now.
  TimerControl(Form& form, const TimerDesign& d);
  int Interval() const { return interval_; }
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  double Due() const { return due_; }  // the backend clock's time of the next tick
  // Called by a tick handler: the next `ticks` ticks would change nothing beyond what the
  // form's lapse handler accounts for, as long as no event comes. Where the backend reports
  // every change a tick could react to (Backend::ReportsChanges), they pass without waking
  // the process and keep their phase; any event, or the unload of a form, ends the lapse
  // and the following tick runs as usual.
  void LetLapse(int ticks);
  // When the next tick runs that has not been let lapse: the process sleeps until then.
  double NextRunDue() const;
  // Called by a tick handler about to wait in a touch's dispatch: the timer's next tick may
  // run inside that wait, as a touch nests, and no deeper than touches nest.
  void LetNextTickNest();
  // Its handler runs now and holds the next tick back: no wait inside it wakes for that.
  bool Held() const { return running_; }

 private:
  friend class Form;
  Form* form_ = nullptr;
  std::string name_;
  int interval_ = 0;
  bool enabled_ = false;
  double due_ = 0;
  bool running_ = false;
  int lapsing_ = 0;  // how many of the next ticks may still lapse
};

// Raised as runtime errors (see runtime.h) when an element does not exist.
template <class T>
class ControlArray {
 public:
  T& operator()(int index);
  bool Exists(int index) const { return elements_.count(index) != 0; }
  int Count() const { return static_cast<int>(elements_.size()); }
  int LBound() const { return elements_.empty() ? 0 : elements_.begin()->first; }
  int UBound() const { return elements_.empty() ? -1 : elements_.rbegin()->first; }
  // A new element copying the designed one; it starts hidden.
  T& Load(int index);
  template <class F>
  void ForEach(F f) {
    for (auto& [i, e] : elements_) f(*e);
  }

 private:
  friend class Form;
  T& Add(std::unique_ptr<T> element);
  Form* form_ = nullptr;
  std::string name_;
  std::map<int, std::unique_ptr<T>> elements_;
  const T* designed_ = nullptr;  // the element of the lowest designed index
};

struct ArrayEvents {
  std::function<void(int index)> Click;
  std::function<void(int index, int button, int shift, float x, float y)> MouseDown;
  std::function<void(int index, int button, int shift, float x, float y)> MouseMove;
  std::function<void(int index, int button, int shift, float x, float y)> MouseUp;
  std::function<void(int index)> DblClick;
};

// A reference to a button that does not keep its form alive: after the form unloads it
// resolves to nothing instead of to a stale element.
class ButtonRef {
 public:
  ButtonRef() = default;
  explicit ButtonRef(CommandButton& b);
  CommandButton* Get() const;
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const ButtonRef&) const = default;

 private:
  Form* form_ = nullptr;
  std::string array_;
  int index_ = 0;
  std::uint64_t generation_ = 0;
};

class Form {
 public:
  explicit Form(FormDesign design);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& Name() const { return design_.name; }
  const FormDesign& Design() const { return design_; }
  bool IsLoaded() const { return loaded_; }
  std::uint64_t Generation() const { return generation_; }

  // Each of these loads the form first.
  void Load();
  HWND hWnd();
  float Left();
  float Top();
  float Width();
  float Height();
  void SetLeft(float v);
  void SetTop(float v);
  void SetWidth(float v);
  void SetHeight(float v);
  bool Visible();
  void Show();
  void Hide();
  void ZOrder(int position = 0);
  ControlArray<CommandButton>& Buttons(const std::string& array);
  ControlArray<Label>& Labels(const std::string& array);
  TimerControl& Timers(const std::string& name);
  // Draws the whole client area again at the next pump.
  void Invalidate();

  // Runs the Unload event and destroys the window; nothing happens when not loaded.
  void Unload();
  // A press with the left button at the point (client twips), routed as a real one and never
  // a double click, with its release queued to run at the next pump: a quick tap.
  void Tap(float x, float y);
  // The button a press at the point reaches first (a visible, enabled one), or nullptr.
  CommandButton* EnabledButtonAt(float x, float y) { return ButtonAt(x, y); }
  // The label a press at the point reaches when no button takes it, or nullptr.
  Label* LabelUnder(float x, float y) { return LabelAt(x, y); }

  // Events: set once, they survive reloads.
  std::function<void()> OnLoad;
  std::function<void()> OnUnload;
  std::function<void(int button, int shift, float x, float y)> OnMouseMove;
  // The user dragged the window to a new place (not run for the program's own moves).
  std::function<void()> OnMoved;
  ArrayEvents& Events(const std::string& array) { return events_[array]; }
  std::function<void()>& OnTimer(const std::string& name) { return timerEvents_[name]; }
  // Told how many ticks lapsed unseen (see TimerControl::LetLapse), before any later event.
  std::function<void(int ticks)>& OnTimerLapse(const std::string& name) {
    return timerLapseEvents_[name];
  }

  // For the runtime and backends.
  NativeWindow Native() const { return native_; }
  float ClientOffsetX() const;
  float ClientOffsetY() const;
  float ClientWidth() const;
  float ClientHeight() const;
  void Paint();
  void PaintButton(CommandButton& b);
  void FireTimer(TimerControl& t);
  // The ticks due before `now` (or at it, with atDue) that may lapse, lapse.
  void LapseTimer(TimerControl& t, double now, bool atDue);
  // The user dragged the window: the new outer position in twips.
  void MovedByUser(float left, float top);
  void HandlePointer(const BackendEvent& e);
  std::vector<TimerControl*> ActiveTimers();
  bool Dirty() const { return dirty_; }
  // Drops the loaded state without running events (used when the runtime is torn down).
  void Discard();
  // A new native window in the old one's place, for the pixels of a new scale (see
  // Screen::SetScale); the form keeps its handle, its geometry in twips and its visibility.
  void RemakeWindow();

 private:
  friend class Control;
  friend class CommandButton;
  template <class T>
  friend class ControlArray;
  void EnsureLoaded();
  void Create();
  WindowSpec SpecNow() const;
  void Destroy();
  // What both the unload and the teardown forget: the window and who held the pointer.
  void ForgetWindow();
  void PushGeometry();
  void PaintLabels();
  void DrawButton(CommandButton& b);
  CommandButton* ButtonAt(float x, float y);
  Label* LabelAt(float x, float y);
  // Pointer input, one step each (x, y in client twips).
  void PointerPressed(const BackendEvent& e, float x, float y);
  void PointerMoved(const BackendEvent& e, float x, float y);
  void PointerReleased(const BackendEvent& e, float x, float y);
  void PointerCancelled();
  void PressButton(CommandButton& b);
  void ReleaseButton(CommandButton& b, float x, float y);
  void TouchLabel(Label& l, const BackendEvent& e, float x, float y);
  bool IsDoubleClick(const Label& l, const BackendEvent& e) const;
  void FireClick(CommandButton& b);
  void FireDblClick(Label& l);
  // lx, ly relative to the label.
  void FireLabelMouse(Label& l, EventType type, int button, float lx, float ly);
  template <class T, class D>
  void CreateDesigned(std::map<std::string, ControlArray<T>>& arrays, const D& d);

  FormDesign design_;
  bool loaded_ = false;
  bool unloading_ = false;
  std::uint64_t generation_ = 0;
  HWND hwnd_ = 0;
  NativeWindow native_ = 0;
  float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = false;
  bool dirty_ = false;
  std::map<std::string, ControlArray<CommandButton>> buttons_;
  std::map<std::string, ControlArray<Label>> labels_;
  std::map<std::string, TimerControl> timers_;
  std::vector<Control*> zOrder_;  // creation order; later ones lie on top
  std::map<std::string, ArrayEvents> events_;
  std::map<std::string, std::function<void()>> timerEvents_;
  std::map<std::string, std::function<void(int)>> timerLapseEvents_;

  // Pointer state
  Control* capture_ = nullptr;
  bool captureIsForm_ = false;
  CommandButton* pressedButton_ = nullptr;
  CommandButton* focused_ = nullptr;
  double lastDownTime_ = -1e9;
  int lastDownX_ = 0, lastDownY_ = 0;
  Control* lastDownTarget_ = nullptr;
  bool lastWasDblClick_ = false;
};

// Every form that exists, loaded or not, in the order of construction.
std::vector<Form*>& AllForms();

// Sees every pointer event on a loaded form before its controls do, with the point in client
// twips (none for PointerLeave); true keeps it from them. One watcher; nullptr removes it.
using PointerWatcher = std::function<bool(Form& form, const BackendEvent& e, float x, float y)>;
void WatchPointer(PointerWatcher watcher);

}  // namespace platform
