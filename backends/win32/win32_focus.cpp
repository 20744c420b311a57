// Where the keyboard focus is, from the system's focus events: the object that takes it says
// through its accessibility whether it is a text that can be edited.
#include "backends/win32/win32_backend.h"

#include <oleacc.h>

namespace platform::win32 {

namespace {

Win32Backend* watcher = nullptr;

// An editable text: a text role that is not read-only. A window that cannot say counts as
// none, and an Edit control is a text whatever its accessibility says.
bool EditableText(HWND h, LONG object, LONG child) {
  IAccessible* acc = nullptr;
  VARIANT self;
  ::VariantInit(&self);
  bool text = false;
  if (SUCCEEDED(::AccessibleObjectFromEvent(h, object, child, &acc, &self)) && acc != nullptr) {
    VARIANT role, state;
    ::VariantInit(&role);
    ::VariantInit(&state);
    if (SUCCEEDED(acc->get_accRole(self, &role)) && role.vt == VT_I4 &&
        role.lVal == ROLE_SYSTEM_TEXT) {
      text = !(SUCCEEDED(acc->get_accState(self, &state)) && state.vt == VT_I4 &&
               (state.lVal & STATE_SYSTEM_READONLY) != 0);
    }
    ::VariantClear(&role);
    ::VariantClear(&state);
    acc->Release();
  }
  ::VariantClear(&self);
  if (text || object != OBJID_CLIENT) return text;
  wchar_t cls[32] = {};
  ::GetClassNameW(h, cls, 32);
  return ::lstrcmpiW(cls, L"Edit") == 0 && (::GetWindowLongW(h, GWL_STYLE) & ES_READONLY) == 0;
}

void CALLBACK OnFocus(HWINEVENTHOOK, DWORD, HWND h, LONG object, LONG child, DWORD, DWORD) {
  if (watcher == nullptr || h == nullptr) return;
  watcher->QueueCommand(EditableText(h, object, child) ? RemoteCommand::TextFocused
                                                       : RemoteCommand::TextLeft);
}

}  // namespace

bool Win32Backend::WatchTextFocus(const std::string&) {
  if (focusHook_ != nullptr) return true;
  // The objects of other programs are asked across processes, through COM.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  comStarted_ = SUCCEEDED(com);
  // Out of context: the events come through this thread's messages, our own pads' skipped.
  focusHook_ = ::SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, &OnFocus, 0, 0,
                                 WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  if (focusHook_ == nullptr) return false;
  watcher = this;
  return true;
}

void Win32Backend::StopWatchingFocus() {
  if (focusHook_ != nullptr) ::UnhookWinEvent(focusHook_);
  focusHook_ = nullptr;
  watcher = nullptr;
  if (comStarted_) ::CoUninitialize();
  comStarted_ = false;
}

}  // namespace platform::win32
