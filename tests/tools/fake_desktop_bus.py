#!/usr/bin/env python3
"""The desktop's side of the tray icon and of the focus, for the tests, on the session bus.

A StatusNotifierWatcher that logs each item registered ("item NAME") to $FAKE_DESKTOP_LOG,
and the accessibility bus on the same bus: org.a11y.Bus hands out the session bus's own
address, the registry logs each event asked for ("event NAME"), and two accessible objects,
/text (an editable text) and /button (not editable), announce the focus when told through
test.Desktop.Focus(path, gained) on /control. Writes its pid to $FAKE_DESKTOP_PID_FILE and
"ready" to the log once it owns its names. With --tray-only, the watcher alone, beside a
desktop's real accessibility bus.
"""
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

log = open(os.environ["FAKE_DESKTOP_LOG"], "a", buffering=1)
EDITABLE, ENABLED, FOCUSABLE = 7, 8, 11


class Watcher(dbus.service.Object):
    @dbus.service.method("org.kde.StatusNotifierWatcher", in_signature="s", out_signature="",
                         sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        log.write("item %s\n" % (service if service.startswith(":") or "." in service
                                 else sender))


class A11yBus(dbus.service.Object):
    @dbus.service.method("org.a11y.Bus", in_signature="", out_signature="s")
    def GetAddress(self):
        return os.environ["DBUS_SESSION_BUS_ADDRESS"]


class Registry(dbus.service.Object):
    @dbus.service.method("org.a11y.atspi.Registry", in_signature="sass", out_signature="")
    def RegisterEvent(self, event, properties, app):
        log.write("event %s\n" % event)


class Accessible(dbus.service.Object):
    def __init__(self, bus, path, states):
        super().__init__(bus, path)
        self.states = states

    @dbus.service.method("org.a11y.atspi.Accessible", in_signature="", out_signature="au")
    def GetState(self):
        low = sum(1 << s for s in self.states)
        return [dbus.UInt32(low), dbus.UInt32(0)]

    @dbus.service.signal("org.a11y.atspi.Event.Object", signature="siiva{sv}")
    def StateChanged(self, kind, detail1, detail2, data, properties):
        pass


class Control(dbus.service.Object):
    def __init__(self, bus, objects):
        super().__init__(bus, "/control")
        self.objects = objects

    @dbus.service.method("test.Desktop", in_signature="si", out_signature="")
    def Focus(self, path, gained):
        self.objects[path].StateChanged("focused", gained, 0, dbus.Int32(0, variant_level=1),
                                        dbus.Dictionary({}, signature="sv"))


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
tray_only = "--tray-only" in sys.argv[1:]
names = [dbus.service.BusName(n, bus) for n in
         (("org.kde.StatusNotifierWatcher",) if tray_only else
          ("org.kde.StatusNotifierWatcher", "org.a11y.Bus", "org.a11y.atspi.Registry",
           "test.Desktop"))]
Watcher(bus, "/StatusNotifierWatcher")
if not tray_only:
    A11yBus(bus, "/org/a11y/bus")
    Registry(bus, "/org/a11y/atspi/registry")
    objects = {"/text": Accessible(bus, "/text", [EDITABLE, ENABLED, FOCUSABLE]),
               "/button": Accessible(bus, "/button", [ENABLED, FOCUSABLE])}
    Control(bus, objects)
if "FAKE_DESKTOP_PID_FILE" in os.environ:
    with open(os.environ["FAKE_DESKTOP_PID_FILE"], "w") as f:
        f.write("%d\n" % os.getpid())
log.write("ready\n")
GLib.MainLoop().run()
