#!/usr/bin/python3
"""A file chooser portal on the session bus for tests: answers SaveFile and OpenFile at once as
told, and writes each call's method, title, parent and options to a JSON line in RECORD.
  fake_portal.py RECORD ANSWER      ANSWER: a file:// URI to choose, or "cancel" """
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

record_path, answer = sys.argv[1:3]
DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()


def plain(value):
    if isinstance(value, (dbus.Array, list)):
        if value and isinstance(value[0], dbus.Byte):
            return bytes(int(b) for b in value).decode("utf-8", "replace")
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Struct, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.UInt32, dbus.Int32, dbus.Byte)):
        return int(value)
    return str(value)


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, code, results):
        pass


class Portal(dbus.service.Object):
    def _answer(self, method, parent, title, options, sender):
        with open(record_path, "a", encoding="utf-8") as f:
            f.write(json.dumps({"method": method, "parent": str(parent), "title": str(title),
                                "options": plain(options)}) + "\n")
        token = str(options.get("handle_token", "t"))
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender[1:].replace(".", "_"), token)
        request = Request(bus, path)
        if answer == "cancel":
            GLib.idle_add(lambda: request.Response(dbus.UInt32(1), dbus.Dictionary({}, signature="sv")) and False)
        else:
            results = dbus.Dictionary({"uris": dbus.Array([answer], signature="s")}, signature="sv")
            GLib.idle_add(lambda: request.Response(dbus.UInt32(0), results) and False)
        return dbus.ObjectPath(path)

    @dbus.service.method("org.freedesktop.portal.FileChooser", in_signature="ssa{sv}", out_signature="o",
                         sender_keyword="sender")
    def SaveFile(self, parent, title, options, sender=None):
        return self._answer("SaveFile", parent, title, options, sender)

    @dbus.service.method("org.freedesktop.portal.FileChooser", in_signature="ssa{sv}", out_signature="o",
                         sender_keyword="sender")
    def OpenFile(self, parent, title, options, sender=None):
        return self._answer("OpenFile", parent, title, options, sender)

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == "org.freedesktop.portal.FileChooser" and name == "version":
            return dbus.UInt32(3, variant_level=1)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.UnknownProperty")


name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
Portal(bus, "/org/freedesktop/portal/desktop")
print("ready", flush=True)
GLib.MainLoop().run()
