#!/usr/bin/env python3
"""A GTK window with a button and an entry, the button focused first, for the tests: Tab, or
a SIGUSR1 where no key can be typed, moves the keyboard focus from one to the other, and the
toolkit tells the accessibility bus (X11) or the compositor's text input (Wayland). Prints
"ready PID" once shown."""
import os
import signal

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

window = Gtk.Window(title="FocusTarget")
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
button = Gtk.Button(label="OK")
entry = Gtk.Entry()
box.pack_start(button, False, False, 0)
box.pack_start(entry, False, False, 0)
window.add(box)
window.connect("destroy", Gtk.main_quit)
window.connect("notify::is-active", lambda w, _: print("active %s" % w.is_active(), flush=True))
window.show_all()
button.grab_focus()


def flip():
    (entry if button.has_focus() else button).grab_focus()
    return GLib.SOURCE_CONTINUE


GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, flip)
print("ready %d" % os.getpid(), flush=True)
Gtk.main()
