// Layout switches (setxkbmap, a desktop's layout applet) through XKB's keyboard notices: a
// client that uses XKB gets no core MappingNotify for them, and typing by the old keycodes
// would give the old layout's characters read through the new one.

// clang-format off
#include "backends/x11/x11_backend.h"  // first: it keeps Xlib's Expose from the program's names
#include <X11/XKBlib.h>
// clang-format on

#include <algorithm>
#include <cstring>

namespace platform::x11 {

namespace {

// The per-key parts a core XChangeKeyboardMapping of one key touches.
constexpr unsigned kPerKeyParts = XkbKeySymsMask | XkbKeyActionsMask | XkbKeyBehaviorsMask |
                                  XkbVirtualModMapMask | XkbExplicitComponentsMask |
                                  XkbModifierMapMask;

}  // namespace

int XkbEventBase(Display* dpy) {
  int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(dpy, &opcode, &event, &error, &major, &minor)) return -1;
  // Only what changes the keysym each keycode types; both come only on a real change.
  const unsigned long newKeyboard = XkbNKN_KeycodesMask | XkbNKN_GeometryMask |
                                    XkbNKN_DeviceIDMask;
  const unsigned long map = XkbKeyTypesMask | kPerKeyParts;
  if (!XkbSelectEventDetails(dpy, XkbUseCoreKbd, XkbNewKeyboardNotify, newKeyboard,
                             newKeyboard) ||
      !XkbSelectEventDetails(dpy, XkbUseCoreKbd, XkbMapNotify, map, map))
    return -1;
  // The group and the modifiers the key output types with, kept without asking each time.
  const unsigned long state = XkbGroupStateMask | XkbModifierStateMask;
  if (!XkbSelectEventDetails(dpy, XkbUseCoreKbd, XkbStateNotify, state, state)) return -1;
  return event;
}

// A keycode range [first, first + count) the key output alone remapped.
bool X11Backend::OnlySpares(int first, int count) const {
  if (sender_ == nullptr) return count <= 0;
  return sender_->OwnsKeycodes(first, count);
}

void X11Backend::TranslateXkb(const XEvent& ev) {
  XkbEvent xe;
  std::memset(&xe, 0, sizeof xe);
  std::memcpy(&xe, &ev, sizeof ev);
  if (xe.any.xkb_type == XkbMapNotify) {
    const XkbMapNotifyEvent& m = xe.map;
    // NOTE: each spare keycode we borrow or give back comes back as one of these; the keymap
    // we hold has it already, and reading the whole map again for it would cost a round trip.
    const unsigned changed = static_cast<unsigned>(m.changed);
    const bool ours =
        (changed & ~kPerKeyParts) == 0 &&
        (!(changed & XkbKeySymsMask) || OnlySpares(m.first_key_sym, m.num_key_syms)) &&
        (!(changed & XkbKeyActionsMask) || OnlySpares(m.first_key_act, m.num_key_acts)) &&
        (!(changed & XkbKeyBehaviorsMask) ||
         OnlySpares(m.first_key_behavior, m.num_key_behaviors)) &&
        (!(changed & XkbVirtualModMapMask) || OnlySpares(m.first_vmodmap_key, m.num_vmodmap_keys)) &&
        (!(changed & XkbExplicitComponentsMask) ||
         OnlySpares(m.first_key_explicit, m.num_key_explicit)) &&
        (!(changed & XkbModifierMapMask) || OnlySpares(m.first_modmap_key, m.num_modmap_keys));
    if (!ours) keymapStale_ = true;
  } else if (xe.any.xkb_type == XkbNewKeyboardNotify) {
    keymapStale_ = true;
  } else if (xe.any.xkb_type == XkbStateNotify && sender_ != nullptr) {
    sender_->StateNoticed(xe.state.serial, xe.state.group, xe.state.mods);
  }
}

}  // namespace platform::x11
