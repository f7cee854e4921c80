#!/usr/bin/python3
"""Prints the accessible names of every object the application shows, one a line, read over the
accessibility bus the way a screen reader reads them."""
import sys

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"


def main():
    app_name = sys.argv[1] if len(sys.argv) > 1 else "Nubrela"
    session = dbus.SessionBus()
    address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(dbus_interface="org.a11y.Bus")
    bus = dbus.bus.BusConnection(address)
    registry = bus.get_object("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    seen = set()

    def walk(name, path, depth):
        if (name, path) in seen or depth > 60:
            return
        seen.add((name, path))
        node = bus.get_object(name, path, introspect=False)
        props = dbus.Interface(node, "org.freedesktop.DBus.Properties")
        label = str(props.Get(ACCESSIBLE, "Name"))
        if label:
            print(label)
        for child_name, child_path in node.GetChildren(dbus_interface=ACCESSIBLE):
            walk(str(child_name), str(child_path), depth + 1)

    for app_bus, app_path in registry.GetChildren(dbus_interface=ACCESSIBLE):
        app = bus.get_object(app_bus, app_path, introspect=False)
        props = dbus.Interface(app, "org.freedesktop.DBus.Properties")
        if str(props.Get(ACCESSIBLE, "Name")) == app_name:
            walk(str(app_bus), str(app_path), 0)


if __name__ == "__main__":
    try:
        main()
    except dbus.DBusException as error:
        print(f"accessibility bus: {error.get_dbus_message()}", file=sys.stderr)
        sys.exit(1)
