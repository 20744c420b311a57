// One running copy per deliverable and display: the owner of a selection named after both.
// A second start tells the owner what it was started for in a client message.
#include <cctype>

#include "backends/x11/x11_backend.h"
#include "backends/x11/x11_connect.h"

namespace platform::x11 {

namespace {

constexpr char kCommandAtom[] = "_TASTRA_COMMAND";

std::string SelectionName(const std::string& appName, int screen) {
  std::string name = "_TASTRA_";
  for (char c : appName) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name + "_S" + std::to_string(screen);
}

}  // namespace

bool X11Backend::AnotherInstanceRunning(const std::string& appName) {
  if (lost_) return false;
  const Atom selection = XInternAtom(dpy_, SelectionName(appName, screen_).c_str(), False);
  if (instanceOwner_ == 0) {
    instanceOwner_ =
        XCreateWindow(dpy_, root_, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    commandAtom_ = XInternAtom(dpy_, kCommandAtom, False);
  }
  // The server grab makes asking and claiming one step for two copies started together.
  XGrabServer(dpy_);
  const Window owner = XGetSelectionOwner(dpy_, selection);
  if (owner != None && owner != instanceOwner_) {
    XUngrabServer(dpy_);
    XFlush(dpy_);
    return true;
  }
  XSetSelectionOwner(dpy_, selection, instanceOwner_, CurrentTime);
  XUngrabServer(dpy_);
  XSync(dpy_, False);
  return XGetSelectionOwner(dpy_, selection) != instanceOwner_;
}

bool X11Backend::TranslateCommand(const XEvent& ev) {
  if (ev.type != ClientMessage || instanceOwner_ == 0 || ev.xclient.window != instanceOwner_)
    return false;
  const long command = ev.xclient.data.l[0];
  if (ev.xclient.message_type == commandAtom_ && ev.xclient.format == 32 &&
      IsRemoteCommand(command))
    queue_.push_back(BackendEvent{EventType::Command, 0, static_cast<int>(command), 0, 0, Now()});
  return true;
}

// NOTE: a client message sent with an empty event mask goes to the client that made the
// window (XSendEvent), so only the copy that owns the selection hears it.
bool TellRunningCopy(const std::string& appName, RemoteCommand command) {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return false;
  InstallQuietErrorHandler();
  const Atom selection =
      XInternAtom(dpy, SelectionName(appName, DefaultScreen(dpy)).c_str(), False);
  const Window owner = XGetSelectionOwner(dpy, selection);
  bool told = false;
  if (owner != None) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = owner;
    ev.xclient.message_type = XInternAtom(dpy, kCommandAtom, False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(command);
    ErrorGuard guard(dpy);
    // The owner may have ended since it was asked: its window is gone, the send fails.
    told = XSendEvent(dpy, owner, False, NoEventMask, &ev) != 0 && !guard.Failed();
  }
  XCloseDisplay(dpy);
  return told;
}

}  // namespace platform::x11
