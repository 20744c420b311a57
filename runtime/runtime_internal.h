// The runtime's own tables, shared by its source files only.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "backends/key_output.h"
#include "runtime/forms.h"
#include "runtime/runtime.h"
#include "runtime/winapi.h"

namespace platform::internal {

struct WindowRecord {
  HWND parent = 0;
  LONG_PTR exStyle = 0;
  int alpha = -1;  // the layered level last sent to the backend, -1 none
  bool topmost = false;
  WNDPROC proc = nullptr;
  std::map<std::string, LONG_PTR> props;
  Form* form = nullptr;
  CommandButton* button = nullptr;
};

struct RuntimeState {
  std::unique_ptr<Backend> backend;
  std::unique_ptr<KeyOutput> keys;  // before the backend goes: it may use its connection
  std::string appName;
  std::map<HWND, WindowRecord> windows;
  HWND nextHwnd = 0x10000;
  // Windows of other programs get handles of their own, from a range ours never use.
  std::map<NativeWindow, HWND> foreignHandles;
  std::map<HWND, NativeWindow> foreignNatives;
  HWND nextForeign = 0x40000000;
  std::deque<BackendEvent> queue;
  ErrObject err;
  bool instanceChecked = false;
  bool prevInstance = false;
  int dispatchDepth = 0;
  int paintDepth = 0;
  Form* startupForm = nullptr;
  std::function<void()> workAreaChanged;
  std::function<void(RemoteCommand)> remoteCommand;
  bool hiddenFromTaskList = false;
  double scale = 1;  // Screen::SetScale
  // Whether the program was installed, as its install marker said when first asked.
  std::optional<bool> installed;
  PointerWatcher pointerWatcher;
  // Controls of unloaded forms live on until no handler can still hold them.
  std::vector<std::unique_ptr<Control>> graveyard;
};

RuntimeState& State();

// Each touch-down that arrives inside a wait starts a dispatch nested in that wait, so
// touches quicker than 0.2 s apart would nest without end and at last overflow the stack.
// Past this depth a touch waits in the queue, in order, until the waits inside it end.
constexpr int kMaxDispatchDepth = 32;

// An event handler's runtime error ends that handler, never the event loop.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    Err().Set(e);
  }
}

HWND RegisterWindow(Form* form, CommandButton* button, HWND parent);
void UnregisterWindow(HWND h);
WindowRecord* FindWindow(HWND h);
Form* FormOfNative(NativeWindow w);
// Sends the flags, the topmost state and the opacity the program gave a form's window to its
// native window again, after the native window was made anew.
void PushWindowState(HWND h);
float TwipsPerPixelX();
float TwipsPerPixelY();
int ToPixelsX(float twips);
int ToPixelsY(float twips);
// A control's font as the backend draws it: at the program's scale.
FontSpec OnScreen(const FontSpec& f);
// Every timer's ticks run again from the next one on (see TimerControl::LetLapse).
void EndTimerLapses();

}  // namespace platform::internal
