"""Finds and works the program's controls through the accessibility bus, the way assistive
technology does: by accessible name and role, pressing with the mouse and typing with the
keyboard, or with the keyboard alone (Tab to a control, then its key).

Every step waits for a state, never for a time: a control is pressed only once it is shown,
enabled and has kept its place on screen for two successive reads (so a page that is still
sliding in cannot swallow the click), and a press whose effect does not come is tried once more
before the step fails with what it saw around its target."""
import subprocess
import time

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
STATE_CHECKED = 4
STATE_ENABLED = 8
STATE_FOCUSED = 12
STATE_SENSITIVE = 24
STATE_SHOWING = 25

SETTLE_READ_INTERVAL = 0.12


class StepFailed(Exception):
    pass


def within(seconds, condition, step=0.1):
    """The condition's first true value within the time, else None."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            value = condition()
        except dbus.DBusException:
            value = None
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(step)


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

    def parent(self):
        bus_name, path = self._get(ACCESSIBLE, "Parent")
        return Node(self.driver, str(bus_name), str(path))

    def children(self):
        return [Node(self.driver, str(b), str(p)) for b, p in self.obj.GetChildren(dbus_interface=ACCESSIBLE)]

    def _state(self, bit):
        low = int(self.obj.GetState(dbus_interface=ACCESSIBLE)[0])
        return bool(low & (1 << bit))

    def showing(self):
        return self._state(STATE_SHOWING)

    def checked(self):
        return self._state(STATE_CHECKED)

    def focused(self):
        return self._state(STATE_FOCUSED)

    def responds(self):
        return self._state(STATE_ENABLED) and self._state(STATE_SENSITIVE)

    def extents(self):
        x, y, w, h = self.obj.GetExtents(dbus.UInt32(0), dbus_interface="org.a11y.atspi.Component")
        return int(x), int(y), int(w), int(h)

    def text(self):
        count = int(self._get("org.a11y.atspi.Text", "CharacterCount"))
        return str(self.obj.GetText(dbus.Int32(0), dbus.Int32(count), dbus_interface="org.a11y.atspi.Text"))

    def click_at_centre(self, extents=None):
        x, y, w, h = extents or self.extents()
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)

    def describe(self):
        """What a failed step saw of this control: its state, its place and its neighbours."""
        try:
            state = f"showing={self.showing()} responds={self.responds()} checked={self.checked()}"
            place = self.extents()
        except dbus.DBusException as error:
            return f"(gone: {error.get_dbus_message()})"
        try:
            around = [n.name for n in self.parent().children()]
        except dbus.DBusException:
            around = []
        return f"{state} extents={place} next to: {' | '.join(a for a in around if a) or '(nothing named)'}"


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

    def shown(self):
        return " | ".join(n for n in self.names() if n)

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

    def wait_for(self, name, role=None, timeout=60.0):
        node = within(timeout, lambda: self.find(name, role), step=0.2)
        if node is None:
            raise StepFailed(f"no {role or 'object'} named {name!r} within {timeout} s; shown: {self.shown()}")
        return node

    def wait_gone(self, name, timeout=60.0):
        if within(timeout, lambda: self.find(name) is None, step=0.2) is None:
            raise StepFailed(f"{name!r} still shown after {timeout} s")

    def field_below(self, label_text):
        """The text field an operator finds under its caption (secret fields carry no name)."""
        label = self.wait_for(label_text, "label")
        lx, ly, lw, lh = label.extents()
        best = None
        for node in self.nodes():
            try:
                if node.role not in ("text", "password text"):
                    continue
                x, y, w, _ = node.extents()
            except dbus.DBusException:
                continue
            if x < lx + lw and lx < x + w and y >= ly + lh - 2 and (best is None or y < best[0]):
                best = (y, node)
        if best is None:
            raise StepFailed(f"no field under {label_text!r}")
        return best[1]

    def settled(self, node):
        """The control's extents once it is shown, responds and has kept them for two reads."""
        last = None
        while True:
            if not (node.showing() and node.responds()):
                return None
            place = node.extents()
            if place == last and place[2] > 0 and place[3] > 0:
                return place
            last = place
            time.sleep(SETTLE_READ_INTERVAL)

    def ready(self, name, role=None, timeout=20.0, node=None):
        """A control that can take a press: found, shown, enabled and at rest on screen."""
        candidate = [node]

        def ready_now():
            target = candidate[0] if candidate[0] is not None else self.find(name, role)
            if target is None:
                return None
            place = self.settled(target)
            if place is None:
                candidate[0] = node  # a fresh look next time, unless the caller fixed the node
                return None
            return target, place

        found = within(timeout, ready_now, step=0.1)
        if found is None:
            target = node or self.find(name, role)
            seen = target.describe() if target is not None else "not found"
            raise StepFailed(f"{role or 'object'} {name!r} never became ready to press within {timeout} s: "
                             f"{seen}; shown: {self.shown()}")
        return found

    def press(self, name, role="push button", effect=None, timeout=20.0, effect_timeout=6.0, node=None):
        """Presses a control once it is ready and, when an effect is given, waits for it; a press
        whose effect does not come is made once more before the step fails."""
        target = None
        for attempt in (1, 2):
            target, place = self.ready(name, role, timeout, node)
            target.click_at_centre(place)
            if effect is None:
                return target
            if within(effect_timeout, effect):
                return target
        raise StepFailed(f"pressing {role or 'object'} {name!r} twice had no effect: {target.describe()}; "
                         f"shown: {self.shown()}")

    def set_checked(self, name, wanted=True, role="check box", timeout=20.0):
        node = self.ready(name, role, timeout)[0]
        if node.checked() == wanted:
            return node
        return self.press(name, role, effect=lambda: node.checked() == wanted, node=node)

    @staticmethod
    def _holds(node, count):
        try:
            return len(node.text()) == count
        except dbus.DBusException:
            return True  # a field without a readable text: its focus and the keys are all we have

    def type_into(self, node, text):
        """Clicks the field once it is ready, waits for its focus, selects what it holds and types
        over it, and checks what it holds afterwards (secret fields show dots, so only the count)."""
        for attempt in (1, 2):
            _, place = self.ready(None, None, node=node)
            node.click_at_centre(place)
            if not within(5, node.focused):
                continue
            subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"], check=True)
            if text:
                subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)
            if within(5, lambda: self._holds(node, len(text))):
                return
        raise StepFailed(f"typing {len(text)} characters into a field did not take: {node.describe()}")

    # --- the keyboard alone

    @staticmethod
    def key(*names):
        subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)

    @staticmethod
    def type_keys(text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)

    def focused_node(self):
        """What has the keyboard: the focus scopes around it say they have it too, so the innermost."""
        found = None
        for node in self.nodes():
            try:
                if node.focused():
                    found = node
            except dbus.DBusException:
                pass
        return found

    def focus_is(self, name, role=None):
        node = self.focused_node()
        try:
            return node is not None and node.name == name and (role is None or node.role == role)
        except dbus.DBusException:
            return False

    def tab_to(self, name, role=None, limit=60, backwards=False):
        """Presses Tab (or Shift+Tab) until the named control has the focus; each press waits for
        the focus to move before the next."""
        if within(2, lambda: self.focus_is(name, role)):
            return self.focused_node()
        for _ in range(limit):
            before = self.focused_node()
            before_path = before.path if before is not None else None
            self.key("shift+Tab" if backwards else "Tab")

            def moved():
                now = self.focused_node()
                return now is not None and now.path != before_path
            within(3, moved)
            if self.focus_is(name, role):
                return self.focused_node()
        focused = self.focused_node()
        raise StepFailed(f"{limit} presses of Tab never reached {role or 'object'} {name!r}; the focus is on "
                         f"{focused.name if focused else 'nothing'!r}; shown: {self.shown()}")
