#!/usr/bin/env python3
"""The session bus services a desktop offers for the Key Pad's "Dsktop" and "Explo", for the
tests: a file manager (org.freedesktop.FileManager1) and KWin's show-desktop mode.
  fake_desktop.py LOG files|kwin [SHOWING]
Logs each call to LOG, one line each: "ShowFolders URI..." or "showDesktop true|false";
KWin's showingDesktop starts as SHOWING (0 or 1). Prints "ready" once it owns its name.
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

log = open(sys.argv[1], "a", buffering=1)


class FileManager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.FileManager1", in_signature="ass", out_signature="")
    def ShowFolders(self, uris, startup_id):
        log.write("ShowFolders " + " ".join(uris) + "\n")


class KWin(dbus.service.Object):
    def __init__(self, bus, showing):
        super().__init__(bus, "/KWin")
        self.showing = showing

    @dbus.service.method("org.kde.KWin", in_signature="b", out_signature="")
    def showDesktop(self, show):
        self.showing = bool(show)
        log.write("showDesktop " + ("true" if show else "false") + "\n")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface != "org.kde.KWin" or name != "showingDesktop":
            raise dbus.exceptions.DBusException("no such property",
                                                name="org.freedesktop.DBus.Error.UnknownProperty")
        return dbus.Boolean(self.showing)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    if sys.argv[2] == "files":
        keep = (dbus.service.BusName("org.freedesktop.FileManager1", bus),
                FileManager(bus, "/org/freedesktop/FileManager1"))
    else:
        keep = (dbus.service.BusName("org.kde.KWin", bus),
                KWin(bus, len(sys.argv) > 3 and sys.argv[3] == "1"))
    print("ready", flush=True)
    GLib.MainLoop().run()
    return keep


if __name__ == "__main__":
    main()
