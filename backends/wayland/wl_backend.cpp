// The Wayland backend's connection, globals, event wait, clocks and desktop facts.
#include "backends/wayland/wl_backend.h"

#include <fontconfig/fontconfig.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "fractional-scale-v1-client-protocol.h"
#include "backends/unix/key_fonts.h"
#include "backends/unix/process.h"
#include "backends/unix/side_channels.h"
#include "backends/unix/signals.h"
#include "backends/wayland/wl_connect.h"
#include "viewporter-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace platform::wayland {

// Two things end in an empty result with the reason in whyNot: no connection, or a compositor that
// lacks what the windows need. On success whyNot is left empty, and both members of the result
// point at one object: the first owns it, so the second is good only while the first lives.
WaylandWindows TryCreateWaylandBackend(const std::string& appName, std::string* whyNot) {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    *whyNot = std::string("cannot connect to the Wayland display \"") + (name ? name : "") + "\"";
    return {};
  }
  // From here the backend owns the display. When Missing() reports something, leaving the function
  // destroys the backend, and its destructor disconnects.
  auto backend = std::make_unique<WaylandBackend>(display, appName);
  *whyNot = backend->Missing();
  if (!whyNot->empty()) return {};
  // The plain pointer is taken before the move below, which leaves backend null.
  WaylandShare* share = backend.get();
  return {std::move(backend), share};
}

namespace {

template <typename T>
T* Bind(wl_registry* r, std::uint32_t name, const wl_interface* iface, std::uint32_t offered,
        std::uint32_t wanted) {
  // Asking for a higher version than the compositor announced is a protocol error, so the lower
  // one is bound: offered 6 and wanted 4 gives 4, offered 2 and wanted 4 gives 2.
  return static_cast<T*>(wl_registry_bind(r, name, iface, std::min(offered, wanted)));
}

const wl_registry_listener kRegistryListener = {
    [](void* self, wl_registry* r, std::uint32_t name, const char* iface, std::uint32_t v) {
      static_cast<WaylandBackend*>(self)->OnGlobal(r, name, iface, v);
    },
    [](void* self, wl_registry*, std::uint32_t name) {
      static_cast<WaylandBackend*>(self)->OnGlobalRemove(name);
    }};

// Events of no interest still need a handler, here an empty one: libwayland aborts the program
// when an event arrives for a null listener entry.
const wl_seat_listener kSeatListener = {
    [](void* self, wl_seat*, std::uint32_t caps) {
      static_cast<WaylandBackend*>(self)->OnSeatCapabilities(caps);
    },
    [](void*, wl_seat*, const char*) {}};

const wl_output_listener kOutputListener = {
    [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
       const char*, const char*, std::int32_t) {},
    [](void* self, wl_output* o, std::uint32_t flags, std::int32_t w, std::int32_t h,
       std::int32_t) {
      // An output may describe several modes, and just the current one tells its size.
      if (flags & WL_OUTPUT_MODE_CURRENT) static_cast<WaylandBackend*>(self)->OnOutputMode(o, w, h);
    },
    [](void*, wl_output*) {},
    [](void* self, wl_output* o, std::int32_t scale) {
      static_cast<WaylandBackend*>(self)->OnOutputScale(o, scale);
    },
    [](void* self, wl_output* o, const char* name) {
      static_cast<WaylandBackend*>(self)->OnOutputName(o, name);
    },
    [](void*, wl_output*, const char*) {}};

// The listener's data is the Probe itself, not the backend, so a probe must keep its address while
// its layer surface exists. The two in use are members of the backend.
const zwlr_layer_surface_v1_listener kProbeListener = {
    [](void* probe, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t w,
       std::uint32_t h) {
      auto* p = static_cast<Probe*>(probe);
      p->owner->OnProbeConfigure(*p, serial, w, h);
    },
    [](void* probe, zwlr_layer_surface_v1*) {
      auto* p = static_cast<Probe*>(probe);
      p->owner->OnProbeClosed(*p);
    }};

}  // namespace

// Both round trips must come before Missing() is asked, as OnGlobal fills in the globals while
// they are dispatched. When something is missing the constructor stops early with no text renderer
// and no probes, and the destructor copes with that half-made state.
WaylandBackend::WaylandBackend(wl_display* display, std::string appName)
    : display_(display), appName_(std::move(appName)) {
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  wl_display_roundtrip(display_);  // the globals
  // The binds were sent while the first round trip was dispatched, so what the new objects report
  // arrives with a second one.
  wl_display_roundtrip(display_);  // the outputs' and the seat's first events
  if (!Missing().empty()) return;
  unix_shared::UseKeyFontConfig();
  unix_shared::InstallSignalPipe();
  text_ = std::make_unique<TextRenderer>();
  StartProbes();
}

// What stands on the connection goes before the connection: windows, probes and toplevel handles
// first, then a last round trip, then the callbacks and globals, and the display at the very end.
// Protocol objects are freed on a lost connection too, but nothing is waited for there.
WaylandBackend::~WaylandBackend() {
  StopInputMethod();
  for (auto& [id, w] : windows_) Unmap(*w);
  windows_.clear();
  DestroyProbe(workProbe_);
  DestroyProbe(screenProbe_);
  for (auto& t : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(t->handle);
  toplevels_.clear();
  if (toplevelManager_ != nullptr && !lost_) zwlr_foreign_toplevel_manager_v1_stop(toplevelManager_);
  if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
  if (touch_ != nullptr) wl_touch_destroy(touch_);
  if (text_ != nullptr) {  // made once fontconfig was set up
    // The renderer is let go before fontconfig is shut down beneath it.
    text_.reset();
    FcFini();  // fontconfig's configuration, which nothing else holds
  }
  StopCommands();  // before the lock goes: a new holder makes its own socket
  if (instanceFd_ >= 0) close(instanceFd_);
  if (!lost_) wl_display_roundtrip(display_);  // the releases reach the compositor
  // These callbacks outlive the round trip above, because it still dispatches events and may
  // deliver their answers.
  for (auto& m : movesInFlight_) wl_callback_destroy(m->callback);
  if (firstFrame_ != nullptr) wl_callback_destroy(firstFrame_);
  movesInFlight_.clear();
  // Its "finished" answers the stop; a compositor gone sends none.
  if (toplevelManager_ != nullptr) zwlr_foreign_toplevel_manager_v1_destroy(toplevelManager_);
  for (auto& o : outputs_) wl_output_destroy(o->output);
  // The globals have different opaque types, so they pass through void* to be freed in one loop as
  // plain proxies. Those that were never bound are null and are skipped.
  for (void* global : {static_cast<void*>(compositor_), static_cast<void*>(shm_),
                       static_cast<void*>(seat_), static_cast<void*>(layerShell_),
                       static_cast<void*>(viewporter_),
                       static_cast<void*>(fractionalManager_), static_cast<void*>(registry_)})
    if (global != nullptr) wl_proxy_destroy(static_cast<wl_proxy*>(global));
  wl_display_disconnect(display_);
}

// Builds one comma-separated list, so a compositor without a seat and a layer shell gives "this
// compositor offers no wl_seat, zwlr_layer_shell_v1". An empty string means that the backend can
// run.
std::string WaylandBackend::Missing() const {
  std::string missing;
  auto need = [&](bool have, const char* what) {
    if (!have) missing += std::string(missing.empty() ? "" : ", ") + what;
  };
  need(compositor_ != nullptr, "wl_compositor");
  need(shm_ != nullptr, "wl_shm");
  need(seat_ != nullptr, "wl_seat");
  need(layerShell_ != nullptr, "zwlr_layer_shell_v1");
  // Passes when there is no compositor global at all, so that its absence is not listed twice.
  need(compositor_ == nullptr || compositorVersion_ >= 3, "wl_compositor version 3");
  return missing.empty() ? "" : "this compositor offers no " + missing;
}

// Runs for the globals there at the start and again for one that appears later, such as a monitor
// plugged in. The versions passed to Bind are the highest this code asks for, not what it
// requires.
void WaylandBackend::OnGlobal(wl_registry* r, std::uint32_t name, const char* iface,
                              std::uint32_t v) {
  const std::string i = iface;
  // Recorded before any test of the interface, so that BindGlobal also finds the globals this
  // function does not bind.
  globals_.push_back({name, i, v});
  if (i == wl_compositor_interface.name) {
    compositor_ = Bind<wl_compositor>(r, name, &wl_compositor_interface, v, 4);
    compositorVersion_ = std::min<std::uint32_t>(v, 4);
  } else if (i == wl_shm_interface.name) {
    shm_ = Bind<wl_shm>(r, name, &wl_shm_interface, v, 1);
  } else if (i == wl_seat_interface.name && seat_ == nullptr) {
    seat_ = Bind<wl_seat>(r, name, &wl_seat_interface, v, 5);
    wl_seat_add_listener(seat_, &kSeatListener, this);
  } else if (i == wl_output_interface.name) {
    auto o = std::make_unique<Output>();
    // This is the registry's number, by which OnGlobalRemove finds the output again. The readable
    // name comes later, through OnOutputName.
    o->name = name;
    // Version 4 names the output (monitor=).
    o->output = Bind<wl_output>(r, name, &wl_output_interface, v, 4);
    wl_output_add_listener(o->output, &kOutputListener, this);
    outputs_.push_back(std::move(o));
    FollowMainOutput();
  } else if (i == zwlr_layer_shell_v1_interface.name) {
    layerShell_ = Bind<zwlr_layer_shell_v1>(r, name, &zwlr_layer_shell_v1_interface, v, 4);
  } else if (i == zwlr_foreign_toplevel_manager_v1_interface.name) {
    toplevelManager_ = Bind<zwlr_foreign_toplevel_manager_v1>(
        r, name, &zwlr_foreign_toplevel_manager_v1_interface, v, 3);
    StartToplevelList();
  } else if (i == wp_viewporter_interface.name) {
    viewporter_ = Bind<wp_viewporter>(r, name, &wp_viewporter_interface, v, 1);
  } else if (i == "org_kde_plasma_shell") {
    // The global's presence is all that is used; it is not bound.
    positionsFollowMoves_ = true;
  } else if (i == wp_fractional_scale_manager_v1_interface.name) {
    fractionalManager_ = Bind<wp_fractional_scale_manager_v1>(
        r, name, &wp_fractional_scale_manager_v1_interface, v, 1);
  }
}

// Takes the first announced global of that interface, at the lower of the two versions, or gives
// null when there is none. The new proxy is not kept here, so releasing it falls to the caller.
void* WaylandBackend::BindGlobal(const wl_interface* iface, std::uint32_t version) {
  for (const Global& g : globals_)
    if (g.interface == iface->name)
      return wl_registry_bind(registry_, g.name, iface, std::min(g.version, version));
  return nullptr;
}

void WaylandBackend::OnGlobalRemove(std::uint32_t name) {
  std::erase_if(globals_, [&](const Global& g) { return g.name == name; });
  // Only an output goes away in a running session; the pads stay on the first one left.
  std::erase_if(outputs_, [&](const std::unique_ptr<Output>& o) {
    if (o->name != name) return false;
    wl_output_destroy(o->output);
    return true;
  });
  // Comes after the erasure, so that the choice is made among the outputs that are left.
  FollowMainOutput();
}

// An output is announced before its name is known, so a monitor chosen by name can first be
// matched here, and the pads may then move to it.
void WaylandBackend::OnOutputName(wl_output* o, const char* name) {
  for (auto& out : outputs_)
    if (out->output == o) out->outputName = name != nullptr ? name : "";
  FollowMainOutput();
}

// The choice is kept even when nothing matches and false is returned: the pads go to that output
// once it appears, and to the first one until then. An empty choice means the first output and
// succeeds.
bool WaylandBackend::ChooseMonitor(const std::string& nameOrNumber) {
  monitor_ = nameOrNumber;
  FollowMainOutput();
  return monitor_.empty() || ChosenOutput() != nullptr;
}

// Numbers count from 1 in the order of outputs_, so "2" is outputs_[1]. The number is a place in
// the list, not an identity: when an earlier output goes away, the later ones move up.
const Output* WaylandBackend::ChosenOutput() const {
  if (monitor_.empty()) return nullptr;
  for (std::size_t i = 0; i < outputs_.size(); ++i)
    if (outputs_[i]->outputName == monitor_ || std::to_string(i + 1) == monitor_)
      return outputs_[i].get();
  return nullptr;
}

// The output the pads go to changed (the chosen one came or went): the work area is asked
// there again, and each pad shown is made again on it at its place.
void WaylandBackend::FollowMainOutput() {
  const Output* main = MainOutput();
  wl_output* now = main != nullptr ? main->output : nullptr;
  if (now == mainOutput_) return;
  // At the start no output has been followed and the work probe has no size, so the output is just
  // recorded. StartProbes then makes the probes on it.
  const bool first = mainOutput_ == nullptr && !workProbe_.configured;
  mainOutput_ = now;
  if (first || layerShell_ == nullptr || compositor_ == nullptr) return;
  // The handlers for a closed surface are used here to make a surface again, since they already do
  // that on the current main output. mainOutput_ is set before them.
  if (workProbe_.layer != nullptr) OnProbeClosed(workProbe_);
  if (screenProbe_.layer != nullptr) OnProbeClosed(screenProbe_);
  for (auto& [id, w] : windows_)
    if (w->surface != nullptr) OnClosed(*w);
}

void WaylandBackend::OnOutputScale(wl_output* o, int scale) {
  for (auto& out : outputs_) {
    if (out->output != o || out->scale == scale) continue;
    // Kept at 1 or more, as ScreenSize divides by it.
    out->scale = std::max(1, scale);
    if (out.get() == MainOutput())
      for (auto& [id, w] : windows_) Rescale(*w);
  }
}

void WaylandBackend::OnOutputMode(wl_output* o, int width, int height) {
  for (auto& out : outputs_) {
    if (out->output != o) continue;
    // The mode is in the output's own pixels; ScreenSize turns it into surface units by the scale.
    out->modeWidth = width;
    out->modeHeight = height;
  }
}

const Output* WaylandBackend::MainOutput() const {
  if (const Output* chosen = ChosenOutput()) return chosen;
  // NOTE: Wayland names no primary output; the first one the compositor announced holds the
  // pads, as the first monitor does on X11 without a primary.
  return outputs_.empty() ? nullptr : outputs_.front().get();
}

// Two surfaces that never get a buffer, anchored to all four edges: the compositor gives
// the one that keeps clear of panels the work area, the one that may cover them the output.
void WaylandBackend::StartProbes() {
  MakeProbe(workProbe_, 0);
  MakeProbe(screenProbe_, -1);
  // A compositor may need more than one round trip to answer. After four, or on a failed
  // connection, start-up goes on without the sizes, and WorkArea and ScreenSize use their
  // fallbacks.
  for (int i = 0; i < 4 && !(workProbe_.configured && screenProbe_.configured); ++i)
    if (wl_display_roundtrip(display_) < 0) break;
}

// Everything is set before the one commit at the end, which carries no buffer: in the layer shell
// that first commit asks the compositor for a configure with the size. With no output known, null
// leaves the choice to the compositor.
void WaylandBackend::MakeProbe(Probe& p, int zone) {
  const Output* out = MainOutput();
  p.owner = this;
  p.zone = zone;
  p.surface = wl_compositor_create_surface(compositor_);
  p.layer = zwlr_layer_shell_v1_get_layer_surface(layerShell_, p.surface,
                                                  out ? out->output : nullptr,
                                                  ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND,
                                                  (appName_ + "-probe").c_str());
  zwlr_layer_surface_v1_add_listener(p.layer, &kProbeListener, &p);
  // No size is set, so it stays 0 by 0, which the protocol allows only with opposite edges
  // anchored and which means the full extent between them.
  zwlr_layer_surface_v1_set_anchor(
      p.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                   ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_exclusive_zone(p.layer, zone);
  // An empty input region lets clicks pass through. The surface takes a copy of it, so the region
  // can be destroyed at once.
  wl_region* none = wl_compositor_create_region(compositor_);
  wl_surface_set_input_region(p.surface, none);
  wl_region_destroy(none);
  wl_surface_commit(p.surface);
}

// Its output went away: a new probe on the output the pads now go to.
void WaylandBackend::OnProbeClosed(Probe& p) {
  // Saved first, because DestroyProbe resets the whole struct. For the same reason announce is set
  // last.
  const int zone = p.zone;
  DestroyProbe(p);
  MakeProbe(p, zone);
  p.announce = true;
}

void WaylandBackend::OnProbeConfigure(Probe& p, std::uint32_t serial, std::uint32_t width,
                                      std::uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(p.layer, serial);
  // The first size at the start is not news, but a later difference is: 1080 high becoming 1040
  // when a panel appears queues a notice, the same size again does not. A probe made again
  // announces its first size even if it equals the old one.
  const bool changed = p.announce || (p.configured && (p.width != static_cast<int>(width) ||
                                                      p.height != static_cast<int>(height)));
  p.announce = false;
  p.width = static_cast<int>(width);
  p.height = static_cast<int>(height);
  p.configured = true;
  if (changed) unix_shared::QueueNotice(queue_, EventType::WorkAreaChanged, Now());
}

void WaylandBackend::NoteChange() { unix_shared::QueueNotice(queue_, EventType::Changed, Now()); }

// The layer surface is destroyed before the surface whose role it is. The reset to null makes a
// second call, or one on a probe never made, do nothing.
void WaylandBackend::DestroyProbe(Probe& p) {
  if (p.layer != nullptr) zwlr_layer_surface_v1_destroy(p.layer);
  if (p.surface != nullptr) wl_surface_destroy(p.surface);
  p = Probe{};
}

// One turn of libwayland's read protocol: empty the queue, announce the read, flush, poll, then
// read or cancel, then run the listeners. Events for the runtime arrive in queue_ as a side
// effect; the result says only whether the connection still stands.
bool WaylandBackend::Dispatch(double timeoutSeconds) {
  if (lost_) return false;
  const std::size_t queued = queue_.size();
  // prepare_read refuses while events already read wait to be dispatched, so they are dispatched
  // until it agrees. After that the read must be completed or cancelled.
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) {
      lost_ = true;
      return false;
    }
  }
  // Slot 0 is the display and slot 1 the signal pipe; the command sockets follow from slot 2, and
  // the side channels come after those. The array has room for the most of each.
  pollfd fds[2 + kCommandFds + unix_shared::kMostSideChannels] = {{wl_display_get_fd(display_), POLLIN, 0},
                                 {unix_shared::SignalFd(), POLLIN, 0}};
  // EAGAIN means that the socket is full and requests are still waiting, so poll also wakes when
  // it can be written to.
  if (wl_display_flush(display_) < 0 && errno == EAGAIN) fds[0].events |= POLLOUT;
  // What the dispatch before the read queued is for the caller now.
  if (queue_.size() != queued) timeoutSeconds = 0;
  int timeoutMs = WaitMilliseconds(timeoutSeconds);
  // poll passes over a negative descriptor: a signal pipe that could not be made.
  const int commands = AddCommandFds(fds + 2);
  // The timeout is passed by address, so the side channels can change how long the poll waits.
  const int sides = unix_shared::AddSideChannelFds(fds + 2 + commands, &timeoutMs);
  const int n = unix_shared::PollFor(fds, static_cast<nfds_t>(2 + commands + sides), timeoutSeconds, timeoutMs);
  unix_shared::ServeSideChannels(queue_, Now());
  for (int i = 2; i < 2 + commands; ++i)
    if (fds[i].revents != 0) {
      // One call serves the command sockets together, so the first one found ready is enough.
      ServeCommands();
      break;
    }
  // An error or hang-up counts as readable too: the read then fails and marks the connection lost.
  if (n > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
    if (wl_display_read_events(display_) < 0) {
      lost_ = true;
      return false;
    }
  } else {
    // Gives back the read announced above when the display had nothing, as after a timeout or a
    // wake by another descriptor.
    wl_display_cancel_read(display_);
  }
  // Reading only puts events in libwayland's queue; the listeners run here.
  if (wl_display_dispatch_pending(display_) < 0) {
    lost_ = true;
    return false;
  }
  return true;
}

void WaylandBackend::Flush() {
  // With EAGAIN the requests stay buffered for a later flush. Any other failure means the
  // connection is gone.
  if (!lost_ && wl_display_flush(display_) < 0 && errno != EAGAIN) lost_ = true;
}

// Tells of the loss and queues Quit once, however often it is called afterwards.
void WaylandBackend::NoticeLoss() {
  if (!lost_ || lossNoticed_) return;
  lossNoticed_ = true;
  unix_shared::SayDisplayGone(appName_, "Wayland connection", heldKeys ? heldKeys() : "");
  queue_.push_back(BackendEvent{EventType::Quit, 0, 0, 0, 1, Now()});
}

void WaylandBackend::WaitForEvent(double timeoutSeconds) {
  ApplyPending();
  // Applying the pending shows comes first, and an event already queued ends the call without
  // waiting.
  if (!queue_.empty()) return;
  if (lost_) {
    NoticeLoss();
    return;
  }
  Dispatch(timeoutSeconds);
}

bool WaylandBackend::PollEvent(BackendEvent& out) {
  ApplyPending();
  if (queue_.empty()) {
    // Signals are looked at only when the queue is empty, so events already waiting are handed out
    // before the Quit.
    if (unix_shared::TakeSignal()) queue_.push_back(BackendEvent{EventType::Quit, 0, 0, 0, 1, Now()});
    Dispatch(0);
    // Covers a connection lost in the Dispatch just above, so its Quit can be returned by this
    // same call.
    NoticeLoss();
  }
  if (queue_.empty()) return false;
  out = queue_.front();
  queue_.pop_front();
  return true;
}

// The pads' coordinates are those of the layer surfaces' margins: with no exclusive zone of
// their own they are laid out in the area the panels leave, so its top-left corner is 0, 0.
bool WaylandBackend::WorkArea(PixelRect& out) {
  if (lost_) return false;
  Dispatch(0);  // a new configure says the panels changed
  if (workProbe_.configured && workProbe_.width > 0 && workProbe_.height > 0) {
    out = {0, 0, workProbe_.width, workProbe_.height};
    return true;
  }
  // Without a size from the work probe the whole screen is given, panels included.
  const PixelSize s = ScreenSize();
  out = {0, 0, s.cx, s.cy};
  return true;
}

// Tries the screen probe, then the main output's mode divided by its scale, then a fixed size. A
// mode of 3840 by 2160 at scale 2 gives 1920 by 1080.
PixelSize WaylandBackend::ScreenSize() {
  if (screenProbe_.configured && screenProbe_.width > 0 && screenProbe_.height > 0)
    return {screenProbe_.width, screenProbe_.height};
  if (const Output* o = MainOutput(); o != nullptr && o->modeWidth > 0)
    return {o->modeWidth / o->scale, o->modeHeight / o->scale};
  return {1024, 768};
}

// Surface coordinates are the program's pixels at every scale; the buffers carry the scale.
double WaylandBackend::PixelsPerInchX() { return 96; }
double WaylandBackend::PixelsPerInchY() { return 96; }

}  // namespace platform::wayland
