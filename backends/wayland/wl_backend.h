// The Wayland backend, for compositors with the layer shell: each form is a layer surface on
// the overlay layer drawn into shared-memory buffers by us. Its keys go through the virtual
// keyboard where the compositor has one, else through a sender of another kind.
//
// [x] windows: layer surfaces anchored top-left at their margins, frame and caption drawn by
//     us, caption drag, close box, alpha in the pixels, click-through (empty input region),
//     never focused, no buffer while hidden
// [x] drawing: FreeType text, fills, frames, clip, at the output's scale
// [x] events: pointer and touch, close, signals and a lost connection as Quit
// [x] keys: what a key output may share of the connection (WaylandShare, wl_connect.h): the
//     seat and the globals, which VirtualKeyboardKeys (wl_keyboard.h) and the portal's keymap
//     use; the key output's own Shift as the key state
// [x] desktop: work area and screen from probe surfaces, foreground from the toplevel list
// [x] program: single instance (a lock in the runtime directory), commands from a second
//     start (a socket beside it), message box
// Missing:
// [ ] the keyboard's state: Wayland shows it to no client, so a Shift held on the keyboard is
//     not seen, only the key output's own keys
// [ ] compositors without the layer shell (GNOME): the program runs under XWayland instead
// [ ] keys without zwp_virtual_keyboard_manager_v1 (KDE): another key output (the portal's)
// [ ] the foreground window without zwlr_foreign_toplevel_manager_v1: the application is
//     always taken as in front
// [ ] the output's pixels per inch: always 96; the desktop's double-click time and distance
#pragma once

#include <poll.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "backends/unix/frame.h"
#include "backends/unix/notices.h"
#include "backends/unix/pending_shows.h"
#include "backends/unix/unix_backend.h"
#include "backends/wayland/wl_connect.h"
#include "backends/wayland/wl_text.h"

struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;
struct wp_viewporter;
struct wp_viewport;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct zwp_input_method_manager_v2;
struct zwp_input_method_v2;

namespace platform::wayland {

class WaylandBackend;
class TextRenderer;

struct ShmBuffer {
  WaylandBackend* owner = nullptr;
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  std::size_t bytes = 0;
  int width = 0, height = 0;
  bool busy = false;  // the compositor holds it
};

// One form: its picture is kept at the buffer scale, opaque; the alpha goes on when a
// buffer is filled.
struct WlWin {
  NativeWindow id = 0;
  WaylandBackend* owner = nullptr;
  WindowSpec spec;
  PixelRect outer;
  int clientWidth = 0, clientHeight = 0;
  Image image;
  std::uint8_t alpha = 255;
  bool clickThrough = false;
  bool visible = false;  // wanted on the screen
  // While shown: the surface and its role.
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  wp_viewport* viewport = nullptr;
  wp_fractional_scale_v1* fractional = nullptr;
  double preferredScale = 0;  // from the fractional scale object; 0: none said
  bool configured = false;
  bool painted = false;        // the runtime has drawn the client area: worth showing
  bool dirty = false;          // the picture may have changed since the last commit
  bool commitPending = false;  // size, margin or input region set since the last commit
  std::vector<std::unique_ptr<ShmBuffer>> buffers;
  const ShmBuffer* shown = nullptr;  // the buffer last committed, as the compositor shows it
  unix_shared::FrameGesture gesture;  // the pointer's, in surface coordinates for a drag
  // Where the compositor has the surface for the positions it reports (on KWin): the last
  // move it has taken in, while later ones are on their way.
  int appliedLeft = 0, appliedTop = 0;
  int movesInFlight = 0;
};

// A move of a surface on its way to the compositor, until its sync comes back.
struct MoveInFlight {
  WaylandBackend* owner = nullptr;
  NativeWindow window = 0;
  int left = 0, top = 0;
  wl_callback* callback = nullptr;
};

struct Output {
  wl_output* output = nullptr;
  std::uint32_t name = 0;
  std::string outputName;  // wl_output.name, as HDMI-A-1
  int scale = 1;
  int modeWidth = 0, modeHeight = 0;
};

struct Toplevel {
  zwlr_foreign_toplevel_handle_v1* handle = nullptr;
  NativeWindow id = 0;
  bool activated = false, pendingActivated = false;
};

// A surface that is never given a buffer: the compositor tells it the area it would get.
struct Probe {
  WaylandBackend* owner = nullptr;
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  int zone = 0;  // 0 keeps clear of the panels, -1 covers them
  int width = 0, height = 0;
  bool configured = false;
  bool announce = false;  // made again: its first size is news
};

class WaylandBackend : public unix_shared::UnixBackend, public WaylandShare {
 public:
  WaylandBackend(wl_display* display, std::string appName);
  ~WaylandBackend() override;
  // Empty when the compositor offers what the windows need; otherwise what it lacks.
  std::string Missing() const;

  // What a key output may share (wl_connect.h).
  wl_display* Display() override { return display_; }
  wl_seat* Seat() override { return seat_; }
  bool SeatHasKeyboard() const override { return seatKeyboard_; }
  void* BindGlobal(const wl_interface* iface, std::uint32_t version) override;
  bool Alive() const override { return !lost_; }
  void Flush() override;

  // wl_input_method.cpp: the compositor's input method where it offers one (activated for a
  // text that takes the focus), else the accessibility bus.
  bool WatchTextFocus(const std::string& appName) override;
  void OnInputMethodActive(bool active) { imPending_ = active; }
  void OnInputMethodDone();
  void OnInputMethodUnavailable();

  NativeWindow CreateNativeWindow(const WindowSpec& spec) override;
  void DestroyNativeWindow(NativeWindow w) override;
  void SetGeometry(NativeWindow w, const PixelRect& outer, int clientWidth,
                   int clientHeight) override;
  void SetVisible(NativeWindow w, bool visible) override;
  void Raise(NativeWindow w) override;
  void SetTopmost(NativeWindow w) override;
  void SetOpacity(NativeWindow w, std::uint8_t alpha) override;
  void SetWindowFlags(NativeWindow w, const WindowFlags& flags) override;
  void HideFromTaskList(NativeWindow w) override;

  void BeginPaint(NativeWindow w) override;
  void FillRect(const PixelRect& r, Colour c) override;
  void FrameRect(const PixelRect& r, Colour c) override;
  void SetClip(const PixelRect* r) override;
  void DrawText(int x, int y, const std::string& utf8, Colour c, const FontSpec& f) override;
  PixelSize TextExtent(const std::string& utf8, const FontSpec& f) override;
  void EndPaint() override;

  void WaitForEvent(double timeoutSeconds) override;
  bool PollEvent(BackendEvent& out) override;
  bool ReportsChanges() override { return !lost_; }

  // Wayland shows no client the keyboard: the key output's own keys are all there is.
  KeyState QueryKeyState(Key) override { return {}; }
  void OwnShiftChanged() override { NoteChange(); }

  NativeWindow ForegroundWindow() override;
  bool SetForeground(NativeWindow w) override;
  bool SetActive(NativeWindow w) override;

  bool WorkArea(PixelRect& out) override;
  bool ChooseMonitor(const std::string& nameOrNumber) override;
  PixelSize ScreenSize() override;
  double PixelsPerInchX() override;
  double PixelsPerInchY() override;

  bool AnotherInstanceRunning(const std::string& appName) override;
  void MessageBox(const std::string& text, const std::string& title) override;
  int ExitStatus() override { return lost_ ? 1 : 0; }

  // Listener entry points (C callbacks forward here).
  void OnGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                std::uint32_t version);
  void OnGlobalRemove(std::uint32_t name);
  void OnSeatCapabilities(std::uint32_t caps);
  void OnConfigure(WlWin& w, std::uint32_t serial, std::uint32_t width, std::uint32_t height);
  void OnClosed(WlWin& w);
  void OnBufferRelease(ShmBuffer& b) { b.busy = false; }
  void OnFirstFrame();
  void OnPointerEnter(wl_surface* s, double x, double y);
  void OnPointerLeave(wl_surface* s);
  void OnPointerMotion(double x, double y);
  void OnPointerButton(std::uint32_t button, bool press);
  void OnTouchDown(wl_surface* s, std::int32_t id, double x, double y);
  void OnTouchUp(std::int32_t id);
  void OnTouchMotion(std::int32_t id, double x, double y);
  void OnTouchCancel();
  void StartToplevelList();
  void OnToplevel(zwlr_foreign_toplevel_handle_v1* handle);
  void OnToplevelState(zwlr_foreign_toplevel_handle_v1* handle, wl_array* state);
  void OnToplevelDone(zwlr_foreign_toplevel_handle_v1* handle);
  void OnToplevelClosed(zwlr_foreign_toplevel_handle_v1* handle);
  void OnToplevelManagerFinished();
  void Rescale(WlWin& w);
  void OnOutputScale(wl_output* o, int scale);
  void OnOutputMode(wl_output* o, int width, int height);
  void OnOutputName(wl_output* o, const char* name);
  void OnProbeClosed(Probe& p);
  void OnProbeConfigure(Probe& p, std::uint32_t serial, std::uint32_t width,
                        std::uint32_t height);

 private:
  // wl_backend.cpp
  // Reads and dispatches, waiting up to timeoutSeconds (kNoDeadline: for ever); false when the
  // connection is gone.
  bool Dispatch(double timeoutSeconds);
  void NoticeLoss();
  void NoteChange();  // queues a Changed event
  void StartProbes();
  void MakeProbe(Probe& p, int zone);
  void DestroyProbe(Probe& p);
  const Output* MainOutput() const;
  const Output* ChosenOutput() const;
  void FollowMainOutput();
  // wl_window.cpp
  WlWin* Find(NativeWindow w);
  WlWin* FindSurface(wl_surface* s);
  void Map(WlWin& w);
  void Unmap(WlWin& w);
  void ApplyPending();
  void Present(WlWin& w);
  ShmBuffer* FreeBuffer(WlWin& w, int width, int height);
  void SetInputRegion(WlWin& w);
  double ScaleOf(const WlWin& w) const;
  void PaintFrame(WlWin& w);
  // wl_input.cpp
  void Push(EventType type, const WlWin& w, int x = 0, int y = 0, int button = 1);
  void Press(WlWin& w, int x, int y, int button);
  void Release(WlWin& w, int x, int y, int button);
  void Motion(WlWin& w, int x, int y, int buttons);
  void Carry(WlWin& w, const unix_shared::FrameAction& a);
  void MoveSurface(WlWin& w);
  void OnMoveTaken(MoveInFlight* move);
  void NotePointerOnScreen();
  // The anchor a drag is reckoned by: the surface position, or on KWin the screen's.
  int AnchorX(const WlWin& w, int x) const;
  int AnchorY(const WlWin& w, int y) const;

  wl_display* display_;
  std::string appName_;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  std::uint32_t compositorVersion_ = 0;
  wl_shm* shm_ = nullptr;
  wl_seat* seat_ = nullptr;
  bool seatKeyboard_ = false;
  void StopInputMethod();
  zwp_input_method_manager_v2* imManager_ = nullptr;
  zwp_input_method_v2* inputMethod_ = nullptr;
  bool imPending_ = false;  // activate and deactivate hold until done
  bool imActive_ = false;
  struct Global {
    std::uint32_t name;
    std::string interface;
    std::uint32_t version;
  };
  std::vector<Global> globals_;  // every one announced, for BindGlobal
  wl_pointer* pointer_ = nullptr;
  wl_touch* touch_ = nullptr;
  zwlr_layer_shell_v1* layerShell_ = nullptr;
  zwlr_foreign_toplevel_manager_v1* toplevelManager_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  wp_fractional_scale_manager_v1* fractionalManager_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
  bool lost_ = false;
  bool lossNoticed_ = false;

  std::map<NativeWindow, std::unique_ptr<WlWin>> windows_;
  NativeWindow nextId_ = 1;
  std::deque<BackendEvent> queue_;
  unix_shared::PendingShows pending_;

  // Painting
  WlWin* painting_ = nullptr;
  PixelRect clip_{};  // in the picture's pixels, within the client area
  bool clipEmpty_ = false;
  std::unique_ptr<TextRenderer> text_;

  // Pointer
  // NOTE: KWin gives a layer surface the pointer's positions relative to where the surface is
  // now, sway relative to where it was when the button went down; a drag is reckoned on the
  // screen on KWin. Known by its plasma shell global.
  bool positionsFollowMoves_ = false;
  std::vector<std::unique_ptr<MoveInFlight>> movesInFlight_;
  // The first buffer's frame callback, until the compositor has shown it.
  wl_callback* firstFrame_ = nullptr;
  NativeWindow firstFrameWindow_ = 0;
  bool firstFrameDone_ = false;
  WlWin* pointerWin_ = nullptr;
  double pointerX_ = 0, pointerY_ = 0;  // surface coordinates
  int pointerScreenX_ = 0, pointerScreenY_ = 0;  // where positionsFollowMoves_
  struct Finger {
    NativeWindow window;
    int x, y;  // surface coordinates
    bool inClient;
  };
  std::map<std::int32_t, Finger> fingers_;

  // Foreground
  std::vector<std::unique_ptr<Toplevel>> toplevels_;
  NativeWindow nextToplevelId_ = 0;

  // Desktop
  Probe workProbe_, screenProbe_;
  std::string monitor_;  // the output the pads go to while it is there; empty: the first
  wl_output* mainOutput_ = nullptr;  // the one the probes and pads are on

  // Program
  int instanceFd_ = -1;
  // wl_instance.cpp: the socket a second start tells this copy through, and its peers
  void ListenForCommands(const std::string& appName);
  void StopCommands();
  int AddCommandFds(pollfd* fds) const;  // how many it put there, at most kCommandFds
  void ServeCommands();
  // A peer that connects and sends nothing holds a place until it goes; past this many the
  // oldest is let go.
  static constexpr std::size_t kMostCommandPeers = 4;
  static constexpr int kCommandFds = 1 + kMostCommandPeers;
  int commandFd_ = -1;
  std::string commandPath_;
  std::vector<int> commandPeers_;
  NativeWindow modalBox_ = 0;
};

}  // namespace platform::wayland
