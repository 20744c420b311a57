#!/usr/bin/env python3
"""A desktop portal with remote control of the keyboard, for the tests, on the session bus.

Logs every call to $FAKE_PORTAL_LOG, one line each:
  CreateSession / SelectDevices types=1 [persist_mode=2] [restore_token=T] / Start /
  key CODE STATE / keysym SYM STATE / Close
and answers as the environment says:
  FAKE_PORTAL_VERSION      the interface's version (1 on the GNOME here, 2 offers tokens)
  FAKE_PORTAL_TYPES        AvailableDeviceTypes (7)
  FAKE_PORTAL_START        Start's response code (0 granted, 1 cancelled, 2 other), or
                           "error" for a D-Bus error instead of an answer
  FAKE_PORTAL_CREATE       "error": CreateSession fails with a D-Bus error; a number: its
                           response code; with "-once", the first CreateSession alone
  FAKE_PORTAL_START_DELAY  seconds before Start's answer (the user at the dialog)
  FAKE_PORTAL_KEY_DELAY    seconds before the reply to each key call
  FAKE_PORTAL_TOKEN        the restore token Start hands out (version 2)
  FAKE_PORTAL_PID_FILE     where it writes its process id (when the bus starts it)
  FAKE_PORTAL_LOSE         "closed:N": after N keys the session is closed with its Closed
                           signal; "forget:N": forgotten without a word, so the next key fails
"""
import os
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
RD = "org.freedesktop.portal.RemoteDesktop"

log = open(os.environ["FAKE_PORTAL_LOG"], "a", buffering=1)
version = int(os.environ.get("FAKE_PORTAL_VERSION", "1"))


def sender_part(sender):
    return sender[1:].replace(".", "_")


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, code, results):
        pass


class Session(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.started = False

    @dbus.service.signal("org.freedesktop.portal.Session", signature="a{sv}")
    def Closed(self, details):
        pass

    @dbus.service.method("org.freedesktop.portal.Session", in_signature="", out_signature="")
    def Close(self):
        log.write("Close\n")
        self.started = False
        self.remove_from_connection()


class NotAllowed(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.portal.Error.NotAllowed"


class Failed(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.portal.Error.Failed"


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.sessions = {}
        self.keys = 0
        self.created = False
        how, _, count = os.environ.get("FAKE_PORTAL_LOSE", "").partition(":")
        self.lose = (how, int(count)) if count else None

    def answer(self, sender, token, code, results, delay=0.0):
        req = Request(self.bus, "%s/request/%s/%s" % (PATH, sender_part(sender), token))

        def send():
            req.Response(dbus.UInt32(code), dbus.Dictionary(results, signature="sv"))
            req.remove_from_connection()
            return False

        # After the method's own reply, as the real portal does.
        GLib.timeout_add(int(delay * 1000), send)
        return dbus.ObjectPath(req.__dbus_object_path__)

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss",
                         out_signature="v")
    def Get(self, interface, prop):
        if prop == "AvailableDeviceTypes":
            return dbus.UInt32(int(os.environ.get("FAKE_PORTAL_TYPES", "7")))
        if prop == "version":
            return dbus.UInt32(version)
        raise dbus.DBusException("no such property", name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.method(RD, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender):
        log.write("CreateSession\n")
        how = os.environ.get("FAKE_PORTAL_CREATE", "0")
        if how.endswith("-once"):
            how = how[:-5] if not self.created else "0"
        self.created = True
        if how == "error":
            raise Failed("no sessions today")
        if how != "0":
            return self.answer(sender, options["handle_token"], int(how), {})
        path = "%s/session/%s/%s" % (PATH, sender_part(sender), options["session_handle_token"])
        self.sessions[path] = Session(self.bus, path)
        return self.answer(sender, options["handle_token"], 0, {"session_handle": path})

    @dbus.service.method(RD, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def SelectDevices(self, session, options, sender):
        words = ["SelectDevices", "types=%d" % options.get("types", 0)]
        for key in ("persist_mode", "restore_token"):
            if key in options:
                if version < 2:
                    raise dbus.DBusException("unknown option " + key,
                                             name="org.freedesktop.portal.Error.InvalidArgument")
                words.append("%s=%s" % (key, options[key]))
        log.write(" ".join(words) + "\n")
        return self.answer(sender, options["handle_token"], 0, {})

    @dbus.service.method(RD, in_signature="osa{sv}", out_signature="o", sender_keyword="sender")
    def Start(self, session, parent, options, sender):
        log.write("Start\n")
        how = os.environ.get("FAKE_PORTAL_START", "0")
        if how == "error":
            raise Failed("the portal broke")
        code = int(how)
        results = {"devices": dbus.UInt32(1)}
        if version >= 2 and os.environ.get("FAKE_PORTAL_TOKEN"):
            results["restore_token"] = os.environ["FAKE_PORTAL_TOKEN"]
        if code == 0:
            self.sessions[session].started = True
        delay = float(os.environ.get("FAKE_PORTAL_START_DELAY", "0"))
        return self.answer(sender, options["handle_token"], code, results if code == 0 else {},
                           delay)

    def started(self, session):
        s = self.sessions.get(session)
        if s is None or not s.started:
            raise NotAllowed("the session has not started")

    @dbus.service.method(RD, in_signature="oa{sv}iu", out_signature="",
                         async_callbacks=("reply", "error"))
    def NotifyKeyboardKeycode(self, session, options, keycode, state, reply, error):
        self.started(session)
        log.write("key %d %d\n" % (keycode, state))
        delay = float(os.environ.get("FAKE_PORTAL_KEY_DELAY", "0"))
        if delay > 0:
            GLib.timeout_add(int(delay * 1000), lambda: reply() and False)
        else:
            reply()
        self.keys += 1
        if self.lose and self.keys == self.lose[1]:
            s = self.sessions.pop(session)
            s.started = False
            if self.lose[0] == "closed":
                s.Closed(dbus.Dictionary({}, signature="sv"))
            s.remove_from_connection()

    @dbus.service.method(RD, in_signature="oa{sv}iu", out_signature="")
    def NotifyKeyboardKeysym(self, session, options, keysym, state):
        self.started(session)
        log.write("keysym %d %d\n" % (keysym, state))


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus)
    # Ready only once it owns the name, not while a portal just ended still does.
    while True:
        try:
            name = dbus.service.BusName(NAME, bus, do_not_queue=True)  # owned while it lives
            break
        except dbus.exceptions.NameExistsException:
            time.sleep(0.02)
    if os.environ.get("FAKE_PORTAL_PID_FILE"):
        with open(os.environ["FAKE_PORTAL_PID_FILE"], "w") as f:
            f.write("%d\n" % os.getpid())
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name, portal


if __name__ == "__main__":
    sys.exit(main())
