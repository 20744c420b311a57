// The compositor's own word on where text goes: an input method of the seat is activated when
// a text field of any client that speaks text-input takes the focus, and deactivated when it
// goes. Only one input method per seat: where another holds the place (a user's own input
// method), the accessibility bus tells instead.
#include "backends/wayland/wl_backend.h"
#include "input-method-unstable-v2-client-protocol.h"

namespace platform::wayland {

namespace {

WaylandBackend* Of(void* data) { return static_cast<WaylandBackend*>(data); }

void OnActivate(void* data, zwp_input_method_v2*) { Of(data)->OnInputMethodActive(true); }
void OnDeactivate(void* data, zwp_input_method_v2*) { Of(data)->OnInputMethodActive(false); }
void OnSurrounding(void*, zwp_input_method_v2*, const char*, std::uint32_t, std::uint32_t) {}
void OnCause(void*, zwp_input_method_v2*, std::uint32_t) {}
void OnContentType(void*, zwp_input_method_v2*, std::uint32_t, std::uint32_t) {}
void OnDone(void* data, zwp_input_method_v2*) { Of(data)->OnInputMethodDone(); }
void OnUnavailable(void* data, zwp_input_method_v2*) { Of(data)->OnInputMethodUnavailable(); }

const zwp_input_method_v2_listener kListener = {OnActivate,    OnDeactivate, OnSurrounding,
                                                OnCause,       OnContentType, OnDone,
                                                OnUnavailable};

}  // namespace

bool WaylandBackend::WatchTextFocus(const std::string& appName) {
  if (inputMethod_ != nullptr) return true;
  if (seat_ != nullptr && imManager_ == nullptr)
    imManager_ = static_cast<zwp_input_method_manager_v2*>(
        BindGlobal(&zwp_input_method_manager_v2_interface, 1));
  if (imManager_ == nullptr) return UnixBackend::WatchTextFocus(appName);
  inputMethod_ = zwp_input_method_manager_v2_get_input_method(imManager_, seat_);
  zwp_input_method_v2_add_listener(inputMethod_, &kListener, this);
  Flush();
  return true;
}

void WaylandBackend::OnInputMethodDone() {
  if (imPending_ == imActive_) return;
  imActive_ = imPending_;
  queue_.push_back(BackendEvent{EventType::Command, 0,
                                static_cast<int>(imActive_ ? RemoteCommand::TextFocused
                                                           : RemoteCommand::TextLeft),
                                0, 0, Now()});
}

void WaylandBackend::OnInputMethodUnavailable() {
  StopInputMethod();
  UnixBackend::WatchTextFocus(appName_);
}

void WaylandBackend::StopInputMethod() {
  if (inputMethod_ != nullptr) zwp_input_method_v2_destroy(inputMethod_);
  inputMethod_ = nullptr;
  if (imManager_ != nullptr) zwp_input_method_manager_v2_destroy(imManager_);
  imManager_ = nullptr;
  imPending_ = imActive_ = false;
}

}  // namespace platform::wayland
