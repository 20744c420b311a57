#!/usr/bin/env python3
"""A GTK window with a button and an entry, the button focused first, for the tests: Tab
moves the keyboard focus between them, and the toolkit tells the accessibility bus. Prints
"ready" once shown."""
import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

window = Gtk.Window(title="FocusTarget")
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
button = Gtk.Button(label="OK")
box.pack_start(button, False, False, 0)
box.pack_start(Gtk.Entry(), False, False, 0)
window.add(box)
window.connect("destroy", Gtk.main_quit)
window.show_all()
button.grab_focus()
print("ready", flush=True)
Gtk.main()
