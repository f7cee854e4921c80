"""Finds and works the program's controls through the accessibility bus, the way assistive
technology does: by accessible name and role, pressing with the controls' own actions and
typing with the keyboard."""
import subprocess
import time

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
STATE_SHOWING = 25


class Node:
    def __init__(self, driver, bus_name, path):
        self.driver, self.bus_name, self.path = driver, bus_name, path
        self.obj = driver.bus.get_object(bus_name, path, introspect=False)

    def _get(self, interface, name):
        return self.obj.Get(interface, name, dbus_interface="org.freedesktop.DBus.Properties")

    @property
    def name(self):
        return str(self._get(ACCESSIBLE, "Name"))

    @property
    def role(self):
        return str(self.obj.GetRoleName(dbus_interface=ACCESSIBLE))

    def children(self):
        return [Node(self.driver, str(b), str(p)) for b, p in self.obj.GetChildren(dbus_interface=ACCESSIBLE)]

    def showing(self):
        low = int(self.obj.GetState(dbus_interface=ACCESSIBLE)[0])
        return bool(low & (1 << STATE_SHOWING))

    def checked(self):
        low = int(self.obj.GetState(dbus_interface=ACCESSIBLE)[0])
        return bool(low & (1 << 4))  # ATSPI_STATE_CHECKED

    def extents(self):
        x, y, w, h = self.obj.GetExtents(dbus.UInt32(0), dbus_interface="org.a11y.atspi.Component")
        return int(x), int(y), int(w), int(h)

    def press(self):
        self.obj.DoAction(dbus.Int32(0), dbus_interface="org.a11y.atspi.Action")

    def text(self):
        count = int(self._get("org.a11y.atspi.Text", "CharacterCount"))
        return str(self.obj.GetText(dbus.Int32(0), dbus.Int32(count), dbus_interface="org.a11y.atspi.Text"))

    def click(self):
        x, y, w, h = self.extents()
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)

    def type_into(self, text):
        """Clicks the field, selects what it holds and types over it."""
        self.click()
        time.sleep(0.2)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"], check=True)
        if text:
            subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)


class Driver:
    def __init__(self, app_name="Nubrela"):
        self.app_name = app_name
        session = dbus.SessionBus()
        address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(dbus_interface="org.a11y.Bus")
        self.bus = dbus.bus.BusConnection(address)

    def app(self):
        registry = Node(self, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
        for child in registry.children():
            try:
                if child.name == self.app_name:
                    return child
            except dbus.DBusException:
                continue
        return None

    def nodes(self, showing_only=True):
        """Every object the application shows (depth first)."""
        app = self.app()
        if app is None:
            return []
        found, seen = [], set()

        def walk(node, depth):
            if node.path in seen or depth > 60:
                return
            seen.add(node.path)
            try:
                if showing_only and depth > 0 and not node.showing():
                    return
                found.append(node)
                for child in node.children():
                    walk(child, depth + 1)
            except dbus.DBusException:
                return

        walk(app, 0)
        return found

    def names(self):
        out = []
        for node in self.nodes():
            try:
                out.append(node.name)
            except dbus.DBusException:
                pass
        return out

    def find_all(self, name, role=None):
        out = []
        for node in self.nodes():
            try:
                if node.name == name and (role is None or node.role == role):
                    out.append(node)
            except dbus.DBusException:
                pass
        return out

    def find(self, name, role=None):
        found = self.find_all(name, role)
        return found[0] if found else None

    def wait_for(self, name, role=None, timeout=20.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            node = self.find(name, role)
            if node is not None:
                return node
            time.sleep(0.2)
        raise TimeoutError(f"no {role or 'object'} named {name!r} within {timeout} s; shown: "
                           + " | ".join(n for n in self.names() if n))

    def wait_gone(self, name, timeout=20.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.find(name) is None:
                return
            time.sleep(0.2)
        raise TimeoutError(f"{name!r} still shown after {timeout} s")
