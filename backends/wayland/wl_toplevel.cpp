// The foreground window: the activated toplevel of the compositor's toplevel list, whose
// changes are queued as Changed events. Without the list the pads, which never take the
// focus, are never in front: the foreground is then always the application.
#include <algorithm>

#include "backends/wayland/wl_backend.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace platform::wayland {

namespace {

// Toplevels' ids are apart from the forms' own.
constexpr NativeWindow kToplevelIds = NativeWindow{1} << 32;
constexpr NativeWindow kTheApplication = kToplevelIds - 1;

WaylandBackend* Self(void* d) { return static_cast<WaylandBackend*>(d); }

const zwlr_foreign_toplevel_handle_v1_listener kHandleListener = {
    .title = [](void*, zwlr_foreign_toplevel_handle_v1*, const char*) {},
    .app_id = [](void*, zwlr_foreign_toplevel_handle_v1*, const char*) {},
    .output_enter = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    .output_leave = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    .state = [](void* d, zwlr_foreign_toplevel_handle_v1* h,
                wl_array* state) { Self(d)->OnToplevelState(h, state); },
    .done = [](void* d, zwlr_foreign_toplevel_handle_v1* h) { Self(d)->OnToplevelDone(h); },
    .closed = [](void* d, zwlr_foreign_toplevel_handle_v1* h) { Self(d)->OnToplevelClosed(h); },
    .parent = [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
};

const zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {
    .toplevel = [](void* d, zwlr_foreign_toplevel_manager_v1*,
                   zwlr_foreign_toplevel_handle_v1* h) { Self(d)->OnToplevel(h); },
    .finished = [](void* d, zwlr_foreign_toplevel_manager_v1*) { Self(d)->OnToplevelManagerFinished(); },
};

}  // namespace

void WaylandBackend::StartToplevelList() {
  zwlr_foreign_toplevel_manager_v1_add_listener(toplevelManager_, &kManagerListener, this);
}

void WaylandBackend::OnToplevel(zwlr_foreign_toplevel_handle_v1* handle) {
  auto t = std::make_unique<Toplevel>();
  t->handle = handle;
  t->id = kToplevelIds + nextToplevelId_++;
  zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, this);
  toplevels_.push_back(std::move(t));
}

void WaylandBackend::OnToplevelState(zwlr_foreign_toplevel_handle_v1* handle, wl_array* state) {
  for (auto& t : toplevels_) {
    if (t->handle != handle) continue;
    t->pendingActivated = false;
    const auto* s = static_cast<const std::uint32_t*>(state->data);
    for (std::size_t i = 0; i < state->size / sizeof(std::uint32_t); ++i)
      if (s[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) t->pendingActivated = true;
  }
}

void WaylandBackend::OnToplevelDone(zwlr_foreign_toplevel_handle_v1* handle) {
  for (auto& t : toplevels_) {
    if (t->handle != handle || t->activated == t->pendingActivated) continue;
    t->activated = t->pendingActivated;
    NoteChange();
  }
}

void WaylandBackend::OnToplevelClosed(zwlr_foreign_toplevel_handle_v1* handle) {
  std::erase_if(toplevels_, [&](const std::unique_ptr<Toplevel>& t) {
    if (t->handle != handle) return false;
    if (t->activated) NoteChange();
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    return true;
  });
}

void WaylandBackend::OnToplevelManagerFinished() {
  NoteChange();  // the foreground is the application from now on
  zwlr_foreign_toplevel_manager_v1_destroy(toplevelManager_);
  toplevelManager_ = nullptr;
  for (auto& t : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(t->handle);
  toplevels_.clear();
}

NativeWindow WaylandBackend::ForegroundWindow() {
  if (lost_) return 0;
  if (toplevelManager_ == nullptr) return kTheApplication;
  Dispatch(0);  // a change already received makes the last answer stale
  for (const auto& t : toplevels_)
    if (t->activated) return t->id;
  return 0;
}

bool WaylandBackend::SetForeground(NativeWindow w) {
  if (lost_ || w == 0 || Find(w) != nullptr) return false;  // our surfaces take no focus
  for (const auto& t : toplevels_) {
    if (t->id != w) continue;
    zwlr_foreign_toplevel_handle_v1_activate(t->handle, seat_);
    Flush();
    return true;
  }
  return w == kTheApplication;
}

bool WaylandBackend::SetActive(NativeWindow w) {
  // Activation goes with the foreground request.
  return !lost_ && w != 0 && Find(w) == nullptr;
}

}  // namespace platform::wayland
