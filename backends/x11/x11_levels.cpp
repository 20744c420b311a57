// The server's XKB keymap as the table of levels the sender chooses keys from, and the state
// it reads them with: the group in use and the modifiers in effect.

// clang-format off
#include "backends/x11/x11_backend.h"  // first: it keeps Xlib's Expose from the program's names
#include <X11/XKBlib.h>
// clang-format on

#include "backends/unix/keysyms.h"

namespace platform::x11 {

namespace {

// What a key does when pressed on its first level: the modifiers a SetMods sets (0 for any
// other action), and whether it changes the modifiers or the group at all.
struct KeyAction {
  unsigned sets = 0;
  bool changesState = false;
};

KeyAction ActionOf(XkbDescPtr xkb, int kc, unsigned modmap) {
  if (!XkbKeyHasActions(xkb, kc)) return {};
  const XkbAction* a = XkbKeyActionEntry(xkb, kc, 0, 0);
  switch (a->type) {
    case XkbSA_SetMods:
      return {(a->mods.flags & XkbSA_UseModMapMods) != 0 ? modmap : a->mods.mask, true};
    case XkbSA_LatchMods:
    case XkbSA_LockMods:
    case XkbSA_SetGroup:
    case XkbSA_LatchGroup:
    case XkbSA_LockGroup:
      return {0, true};
    default:
      return {};
  }
}

}  // namespace

void XTestKeys::ReadKeyLevels() {
  keyLevels_ = {};
  shiftKeycode_ = level3Keycode_ = 0;
  modifierKeys_.reset();
  state_.known = false;  // the group may not be the same on a new layout
  XkbDescPtr xkb = XkbGetMap(
      dpy_, XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask | XkbModifierMapMask,
      XkbUseCoreKbd);
  if (xkb == nullptr) return;
  bool shiftIsShiftL = false;
  for (int kc = xkb->min_key_code; kc <= xkb->max_key_code; ++kc) {
    const int groups = XkbKeyNumGroups(xkb, kc);
    keyLevels_.groups = std::max(keyLevels_.groups, groups);
    for (int g = 0; g < groups; ++g) {
      const XkbKeyTypePtr type = XkbKeyKeyType(xkb, kc, g);
      for (int level = 0; level < XkbKeyGroupWidth(xkb, kc, g); ++level) {
        const KeySym ks = XkbKeySymEntry(xkb, kc, level, g);
        auto add = [&](unsigned mods) {
          keyLevels_.levels.push_back({kc, g, groups, level, static_cast<std::uint32_t>(ks),
                                       unix_shared::KeysymCharacter(static_cast<std::uint32_t>(ks)),
                                       mods, type->mods.mask});
        };
        if (level == 0) add(0);
        for (int i = 0; i < type->map_count; ++i)
          if (type->map[i].active && type->map[i].level == level) add(type->map[i].mods.mask);
      }
    }
    // The keys that hold Shift and AltGr, by what the layout binds to them; a Shift key
    // is known by its action too, whatever its keysym, but Shift_L's comes first.
    const unsigned modmap = xkb->map->modmap != nullptr ? xkb->map->modmap[kc] : 0;
    const KeyAction action = ActionOf(xkb, kc, modmap);
    if (modmap != 0 || action.changesState) modifierKeys_.set(static_cast<std::size_t>(kc));
    const KeySym base = XkbKeyNumGroups(xkb, kc) > 0 ? XkbKeySymEntry(xkb, kc, 0, 0) : NoSymbol;
    const bool shiftL = modmap != 0 && base == XK_Shift_L;
    if ((shiftL && !shiftIsShiftL) ||
        (shiftKeycode_ == 0 && (action.sets & ShiftMask) != 0 && action.sets == modmap)) {
      shiftKeycode_ = static_cast<KeyCode>(kc);
      keyLevels_.shift = modmap;
      shiftIsShiftL = shiftL;
    } else if (modmap != 0 && base == XK_ISO_Level3_Shift && level3Keycode_ == 0) {
      level3Keycode_ = static_cast<KeyCode>(kc);
      keyLevels_.level3 = modmap;
    }
  }
  XkbFreeKeyboard(xkb, 0, True);
}

bool XTestKeys::IsShiftKey(KeyCode kc) const {
  return kc == shiftKeycode_ || KeysymAt(kc) == XK_Shift_L || KeysymAt(kc) == XK_Shift_R;
}

// NOTE: a notice comes only after the server has handled what we sent before it: one
// numbered before our last modifier key does not know of that key yet.
void XTestKeys::StateNoticed(unsigned long serial, int group, unsigned mods) {
  if (state_.known && serial < state_.serial) return;  // older than what we hold
  state_ = {true, serial, group, mods};
}

bool XTestKeys::ReadKeyboardState() {
  XkbStateRec s{};
  if (XkbGetState(dpy_, XkbUseCoreKbd, &s) != Success) return false;
  state_ = {true, LastKnownRequestProcessed(dpy_), s.group, s.mods};
  return true;
}

// The group and the modifiers as the notices keep them; asked for only while a modifier key
// of ours is on its way, so an ordinary key costs no round trip.
unix_shared::TypingState XTestKeys::KeyTypingState() {
  unix_shared::TypingState s;
  const bool current =
      state_.known && state_.serial >= lastModifierSent_ && x_.HaveXkbNotices();
  if (!current && !ReadKeyboardState()) return s;
  s.group = state_.group;
  s.mods = state_.mods;
  // Only what the program holds may go up around a key, never the user's own.
  for (const auto& [kc, down] : injectedDown_)
    if (down && IsShiftKey(kc)) s.liftable |= ShiftMask;
  s.liftable &= s.mods;
  s.shortcut = (s.mods & (ControlMask | Mod1Mask | Mod4Mask)) != 0;
  return s;
}

}  // namespace platform::x11
