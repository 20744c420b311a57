#!/usr/bin/env python3
"""A user's hands on a headless mutter, through its own remote-desktop D-Bus interface, for
the tests. Reads commands on stdin, one a line, and answers each on stdout:
  open                 opens the session (before the portal's dialog is up: a new virtual
                       device pulls the focus to itself)            -> "opened"
  dialog allow|cancel [raise]
                       waits for the portal's "Remote desktop" dialog (AT-SPI) and answers
                       it: the switch and Share, or Escape           -> "dialog done" / "dialog missing"
                       (raise: Alt+Tab first where the dialog has not the focus, as one that
                       a portal started again shows behind the window in front)
  click X Y            a left click at that screen pixel              -> "clicked"
  press X Y / release  the left button held down there, then let go -> "pressed" / "released"
  key KEYSYM           a key press and release                       -> "key done"
  chord MOD KEYSYM     a key with a modifier held (0xffeb 0x20: Super+Space) -> "chord done"
  timed-click X Y      a click held 60 ms -> "clicked MS", MS the press's sending time on
                       the monotonic clock (the benchmark's)
"""
import sys
import time

import dbus
import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

BTN_LEFT = 0x110
XK_space, XK_Escape, XK_Alt_L, XK_s, XK_Shift_L, XK_Tab = 0x20, 0xFF1B, 0xFFE9, 0x73, 0xFFE1, 0xFF09
DIALOG_SECONDS = 60


def answer(text):
    print(text, flush=True)


class Hands:
    def __init__(self):
        self.bus = dbus.SessionBus()
        self.session = None

    def open(self):
        rd = self.bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop")
        path = dbus.Interface(rd, "org.gnome.Mutter.RemoteDesktop").CreateSession()
        obj = self.bus.get_object("org.gnome.Mutter.RemoteDesktop", path)
        self.session = dbus.Interface(obj, "org.gnome.Mutter.RemoteDesktop.Session")
        self.session.Start()
        # mutter drops the first event after Start.
        self.tap(XK_Shift_L)

    def tap(self, keysym):
        self.session.NotifyKeyboardKeysym(dbus.UInt32(keysym), True)
        self.session.NotifyKeyboardKeysym(dbus.UInt32(keysym), False)
        time.sleep(0.05)

    def chord(self, modifier, keysym):
        self.session.NotifyKeyboardKeysym(dbus.UInt32(modifier), True)
        self.tap(keysym)
        self.session.NotifyKeyboardKeysym(dbus.UInt32(modifier), False)
        time.sleep(0.05)

    def press(self, x, y):
        # Relative motion only: first to the top-left corner, then to the point.
        self.session.NotifyPointerMotionRelative(-10000.0, -10000.0)
        time.sleep(0.05)
        self.session.NotifyPointerMotionRelative(float(x), float(y))
        time.sleep(0.05)
        at = time.monotonic() * 1000
        self.session.NotifyPointerButton(BTN_LEFT, True)
        return at

    def release(self):
        self.session.NotifyPointerButton(BTN_LEFT, False)


def find_dialog():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        # An application that ended since the desktop was listed (a portal backend the test
        # killed) raises when asked anything: it holds no dialog.
        try:
            app = desktop.get_child_at_index(i)
            if app is None or "portal" not in (app.get_name() or ""):
                continue
            for j in range(app.get_child_count()):
                win = app.get_child_at_index(j)
                if win is not None and win.get_name() == "Remote desktop":
                    return win
        except GLib.Error:
            continue
    return None


def is_active(window):
    try:
        return window.get_state_set().contains(Atspi.StateType.ACTIVE)
    except Exception:  # the window went while it was asked
        return False


def dialog_gone():
    dialog = find_dialog()
    if dialog is None:
        return True
    try:
        states = dialog.get_state_set()
    except Exception:  # the window went while it was asked
        return True
    return states.contains(Atspi.StateType.DEFUNCT) or not states.contains(Atspi.StateType.SHOWING)


def find_role(node, role, depth=0):
    if node is None or depth > 30:
        return []
    found = [node] if node.get_role() == role else []
    for i in range(node.get_child_count()):
        found += find_role(node.get_child_at_index(i), role, depth + 1)
    return found


def wait_until(seconds, test):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        got = test()
        if got:
            return got
        time.sleep(0.2)
    return None


def retry(send, taken, tries=6):
    for _ in range(tries):
        send()
        if wait_until(4, taken):
            return True
    return False


def share_enabled(dialog):
    for b in find_role(dialog, Atspi.Role.PUSH_BUTTON):
        if "Share" in (b.get_name() or ""):
            return b.get_state_set().contains(Atspi.StateType.SENSITIVE)
    return False


def main():
    hands = Hands()
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        try:
            if words[0] == "open":
                hands.open()
                answer("opened")
            elif words[0] == "dialog":
                dialog = wait_until(DIALOG_SECONDS, find_dialog)
                if dialog is None:
                    answer("dialog missing")
                    continue
                # A key sent before the dialog has the keyboard focus goes elsewhere: wait
                # for it to be active, then send each step again until the dialog took it.
                if words[2:] == ["raise"] and not wait_until(1, lambda: is_active(dialog)):
                    hands.chord(XK_Alt_L, XK_Tab)
                wait_until(10, lambda: is_active(dialog))
                if words[1] == "allow":
                    # The switch has the focus first; Share waits until it is on.
                    if not retry(lambda: hands.tap(XK_space), lambda: share_enabled(dialog)):
                        answer("dialog share stays off")
                        continue
                    ok = retry(lambda: hands.chord(XK_Alt_L, XK_s), dialog_gone)
                else:
                    ok = retry(lambda: hands.tap(XK_Escape), dialog_gone)
                answer("dialog done" if ok else "dialog stays open")
            elif words[0] == "click":
                hands.press(int(words[1]), int(words[2]))
                time.sleep(0.05)
                hands.release()
                answer("clicked")
            elif words[0] == "timed-click":
                at = hands.press(int(words[1]), int(words[2]))
                time.sleep(0.06)
                hands.release()
                answer("clicked %.3f" % at)
            elif words[0] == "press":
                hands.press(int(words[1]), int(words[2]))
                answer("pressed")
            elif words[0] == "release":
                hands.release()
                answer("released")
            elif words[0] == "key":
                hands.tap(int(words[1], 0))
                answer("key done")
            elif words[0] == "chord":
                hands.chord(int(words[1], 0), int(words[2], 0))
                answer("chord done")
        except (dbus.DBusException, GLib.Error) as e:
            answer("error " + str(e).replace("\n", " "))


if __name__ == "__main__":
    main()
