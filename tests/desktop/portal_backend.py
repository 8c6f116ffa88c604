#!/usr/bin/env python3
"""A stand-in for a desktop's backend of the global shortcuts portal, behind the real portal frontend.

Usage: portal_backend.py BUS_NAME RECORD_FILE

It owns BUS_NAME on the session bus and serves org.freedesktop.impl.portal.GlobalShortcuts at
/org/freedesktop/portal/desktop: CreateSession, BindShortcuts, ListShortcuts and the Activated,
Deactivated and ShortcutsChanged signals. Each session is an org.freedesktop.impl.portal.Session object
that can be closed. Every call is appended to RECORD_FILE as a line of JSON, so that a test can see what
was bound and what was closed. The test's own interface, org.orvanta.test.PortalBackend, has:
  Fire(s id) -> u        presses and releases the shortcut `id` in every session that bound it (Activated
                         then Deactivated); answers how many sessions that was
  Refuse(b refuse)       whether the next bindings are refused (response 2)
"""

import json
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.impl.portal.GlobalShortcuts"
SESSION = "org.freedesktop.impl.portal.Session"
HOOK = "org.orvanta.test.PortalBackend"

MODIFIER_WORDS = {"CTRL": "Ctrl", "ALT": "Alt", "SHIFT": "Shift", "LOGO": "Super", "NUM": "Num"}


def describe(trigger):
    """The keys of a trigger as a desktop would show them: "CTRL+ALT+o" -> "Ctrl+Alt+O"."""
    if not trigger:
        return ""
    *modifiers, key = trigger.split("+")
    words = [MODIFIER_WORDS.get(m, m) for m in modifiers]
    return "+".join(words + [key.upper() if len(key) == 1 else key])


def shortcut_list(shortcuts):
    return dbus.Array(
        [dbus.Struct((dbus.String(sid), dbus.Dictionary(props, signature="sv"))) for sid, props in shortcuts],
        signature="(sa{sv})",
    )


class Session(dbus.service.Object):
    def __init__(self, backend, path):
        super().__init__(backend.connection, path)
        self.backend = backend
        self.path = path

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.backend.record({"call": "Close", "session": self.path})
        self.backend.sessions.pop(self.path, None)
        self.remove_from_connection()

    @dbus.service.signal(SESSION, signature="")
    def Closed(self):
        pass


class Backend(dbus.service.Object):
    def __init__(self, bus, record_file):
        super().__init__(bus, PATH)
        self.record_file = record_file
        self.sessions = {}  # session path -> [(id, properties)] bound in it
        self.refuse = False

    def record(self, entry):
        with open(self.record_file, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry) + "\n")

    @dbus.service.method(SHORTCUTS, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        path = str(session_handle)
        Session(self, path)
        self.sessions[path] = []
        self.record({"call": "CreateSession", "session": path, "app_id": str(app_id)})
        return dbus.UInt32(0), dbus.Dictionary({"session_handle": dbus.String(path)}, signature="sv")

    @dbus.service.method(SHORTCUTS, in_signature="ooa(sa{sv})sa{sv}", out_signature="ua{sv}")
    def BindShortcuts(self, handle, session_handle, shortcuts, parent_window, options):
        path = str(session_handle)
        asked = [
            {
                "id": str(sid),
                "description": str(props.get("description", "")),
                "preferred_trigger": str(props.get("preferred_trigger", "")),
            }
            for sid, props in shortcuts
        ]
        self.record({"call": "BindShortcuts", "session": path, "shortcuts": asked, "refused": self.refuse})
        if self.refuse or path not in self.sessions:
            return dbus.UInt32(2), dbus.Dictionary({}, signature="sv")
        bound = [
            (a["id"], {"description": a["description"], "trigger_description": describe(a["preferred_trigger"])})
            for a in asked
        ]
        self.sessions[path] = bound
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": shortcut_list(bound)}, signature="sv")

    @dbus.service.method(SHORTCUTS, in_signature="oo", out_signature="ua{sv}")
    def ListShortcuts(self, handle, session_handle):
        path = str(session_handle)
        self.record({"call": "ListShortcuts", "session": path})
        if path not in self.sessions:
            return dbus.UInt32(2), dbus.Dictionary({}, signature="sv")
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": shortcut_list(self.sessions[path])}, signature="sv")

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Deactivated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(SHORTCUTS, signature="oa(sa{sv})")
    def ShortcutsChanged(self, session_handle, shortcuts):
        pass

    @dbus.service.method(HOOK, in_signature="s", out_signature="u")
    def Fire(self, shortcut_id):
        fired = 0
        for path, bound in list(self.sessions.items()):
            if any(sid == shortcut_id for sid, _ in bound):
                stamp = dbus.UInt64(int(time.monotonic() * 1000))
                none = dbus.Dictionary({}, signature="sv")
                self.Activated(dbus.ObjectPath(path), shortcut_id, stamp, none)
                self.Deactivated(dbus.ObjectPath(path), shortcut_id, stamp, none)
                fired += 1
        self.record({"call": "Fire", "id": str(shortcut_id), "sessions": fired})
        return dbus.UInt32(fired)

    @dbus.service.method(HOOK, in_signature="b", out_signature="")
    def Refuse(self, refuse):
        self.refuse = bool(refuse)


def main():
    name, record_file = sys.argv[1], sys.argv[2]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    Backend(bus, record_file)
    # The name last: whoever waits for it finds the object served.
    keep = dbus.service.BusName(name, bus, do_not_queue=True)
    loop = GLib.MainLoop()
    bus.call_on_disconnection(lambda _: loop.quit())
    loop.run()
    del keep


if __name__ == "__main__":
    main()
