#!/usr/bin/python3
"""An operator's day with the real program (run inside scripts/lib/private-session --xvfb): first
start, a unit added through the form, two imported, the list exported, monitoring switched on,
alerts notified and read, a PIN set and asked for after a restart, and the console of the HTTPS
unit opened logged in and left logged out. Driven through the accessibility tree and the mouse
and keyboard, as an operator would; three simulated units answer.
  operator_day.py NUBRELA UNIT_SIM IT_JSON [--with-console]"""
import json
import os
import re
import socket
import subprocess
import sys
import time
import urllib.request

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import Driver, within  # noqa: E402
from e2e_run import Run  # noqa: E402

program, simulator, texts_path = sys.argv[1:4]
with_console = "--with-console" in sys.argv[4:]
texts = json.load(open(texts_path, encoding="utf-8"))
run = Run("operator-day.")
work, children, fail, ok, spawn = run.work, run.children, run.fail, run.ok, run.spawn


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Unit:
    """One simulated unit, started now or later on a port fixed in advance."""

    def __init__(self, label, *options, port=0, start=True):
        self.label, self.options, self.port, self.url = label, list(options), port, None
        if start:
            self.start()

    def start(self):
        log = open(os.path.join(work, f"sim-{self.label}.log"), "w")
        child = spawn([simulator, "--port", str(self.port), *self.options], stdout=subprocess.PIPE, stderr=log, text=True)
        line = child.stdout.readline()
        match = re.search(r"listening on (\S+)", line)
        if not match:
            fail(f"simulator {self.label} did not start: {line!r}")
        self.url = match.group(1).rstrip("/")
        self.port = int(self.url.rsplit(":", 1)[1])

    def control(self, path, body=None):
        import ssl
        context = ssl._create_unverified_context()
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.url + path, data=data, method="POST" if data is not None else "GET")
        with urllib.request.urlopen(request, context=context, timeout=5) as answer:
            return json.loads(answer.read())

    def request_kinds(self):
        return [r["kind"] for r in self.control("/__sim/requests")]


def card_label(name):
    return ui.find(name, "label")


def region_pixels(x, y, w, h):
    raw = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw) - 2, 3)]


def count_near(pixels, colour, tolerance=40):
    r, g, b = colour
    return sum(1 for p in pixels if abs(p[0] - r) + abs(p[1] - g) + abs(p[2] - b) <= tolerance)


GREEN, RED = (0x4C, 0xAF, 0x50), (0xF4, 0x43, 0x36)


def name_colour_count(name, colour):
    label = card_label(name)
    place = label and ui.settled(label)
    if not place:
        return 0
    return count_near(region_pixels(*place), colour)


def start_program():
    # A real X window: the caller's environment may ask Qt for the offscreen platform.
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu",
               LANG="it_IT.UTF-8", LC_ALL="it_IT.UTF-8", LANGUAGE="it")
    if os.getuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    out = open(os.path.join(work, "program.log"), "a")
    return spawn([program], env=env, stdout=out, stderr=out)


def press(name, role="push button", timeout=20):
    ui.press(name, role, timeout=timeout)


def press_until(name, condition, role="push button", wait=6):
    """Presses a control and waits for what it opens to be shown."""
    ui.press(name, role, effect=condition, effect_timeout=wait)


def type_below(label_text, text):
    ui.type_into(ui.field_below(label_text), text)


# The toolkit's file dialog names its accept button in the program's language once Qt's own
# translations are present, in English where they are not.
DIALOG_ACCEPT_NAMES = ("Save", "Open", "Salva", "Apri")


def dialog_accept_button():
    for name in DIALOG_ACCEPT_NAMES:
        found = ui.find(name, "push button")
        if found is not None:
            return found
    return None


def on_home():
    return ui.find(texts["add_config"], "push button") is not None and ui.find(texts["back"]) is None


def close_window_and_wait(child):
    subprocess.run(["wmctrl", "-c", "Nubrela"], check=False)
    try:
        child.wait(20)
    except subprocess.TimeoutExpired:
        fail("the program did not end after its window was closed")


def main():
    global ui
    home = os.environ["HOME"]
    os.makedirs(os.path.join(home, "Documents"), exist_ok=True)
    notifications = run.start_desktop()

    plain = Unit("plain")
    secure = Unit("secure", "--https", "--basic-auth", "web:segreta")
    late = Unit("late", port=free_port(), start=False)

    # 1. First start: the splash leads to the empty home screen.
    app = start_program()
    ui = Driver()
    ui.wait_for(texts["no_configs"], "label", timeout=40)
    ok("first start shows the home screen with no systems")

    # 2. The first unit through the form; the checks against the unit pass and the card appears.
    press_until(texts["add_config"], lambda: ui.find(texts["new_config"], "label"))
    type_below(texts["config_name"], "Magazzino")
    type_below(texts["url"], "127.0.0.1")
    type_below(texts["port"], str(plain.port))
    type_below(texts["username"], "admin")
    type_below(texts["password"], "admin")
    ui.set_checked(texts["enable_alert_notifications"])
    press_until(texts["save"], lambda: on_home() and card_label("Magazzino"), wait=20)
    if not within(5, lambda: on_home() and card_label("Magazzino")):
        fail("the form did not save: " + " | ".join(n for n in ui.names() if n))
    ok("a unit added through the form, its checks passed")

    def export_list():
        """Exports through the save dialog into the Documents folder it opens in; gives the file's list."""
        documents = os.path.join(home, "Documents")
        for old in os.listdir(documents):
            os.remove(os.path.join(documents, old))
        press_until(texts["export_config"], dialog_accept_button)
        accept = within(5, dialog_accept_button)
        if not accept:
            fail("the save dialog did not open")

        def exported():
            for name in os.listdir(documents):
                if name.endswith(".nbr"):
                    try:
                        with open(os.path.join(documents, name), encoding="utf-8") as f:
                            return name, json.load(f)
                    except ValueError:
                        return None  # still being written
            return None
        ui.press(accept.name, "push button", effect=exported, effect_timeout=10, node=accept)
        return exported()

    # The import replaces the whole list, so the file an operator brings holds the first system too:
    # the list exported now, with the other two added.
    name, first_export = export_list()
    expected_first = {"name": "Magazzino", "url": "127.0.0.1", "port": plain.port, "username": "admin",
                      "password": "admin", "useHttps": False, "enableWebServerAuth": False,
                      "enableAlertNotifications": True}
    if name != "config.nbr" or len(first_export) != 1 or any(first_export[0].get(k) != v for k, v in expected_first.items()):
        fail(f"the first export {name} holds {json.dumps(first_export)}")
    ok("the system entered in the form is exported as entered, to config.nbr")
    listing = first_export + [
        {"id": "7f1d6a52-0c0e-4a8e-9b37-2d5c1b9a0001", "name": "Uffici HTTPS", "url": "127.0.0.1", "port": secure.port,
         "username": "admin", "password": "admin", "useMobileUI": False, "enableVisuale": False, "visuale": None,
         "useHttps": True, "enableWebServerAuth": True, "webServerUsername": "web", "webServerPassword": "segreta",
         "enableAlertNotifications": False},
        {"id": "7f1d6a52-0c0e-4a8e-9b37-2d5c1b9a0002", "name": "Deposito", "url": "127.0.0.1", "port": late.port,
         "username": "admin", "password": "admin", "useMobileUI": False, "enableVisuale": False, "visuale": None,
         "useHttps": False, "enableWebServerAuth": False, "webServerUsername": "", "webServerPassword": "",
         "enableAlertNotifications": False},
    ]
    import_path = os.path.join(work, "config.nbr")
    with open(import_path, "w", encoding="utf-8") as f:
        json.dump(listing, f, separators=(",", ":"))
    press_until(texts["import_config"], dialog_accept_button)
    subprocess.run(["xdotool", "key", "ctrl+l"], check=True)

    def location_field_focused():
        return any(n.role == "text" and n.focused() for n in ui.nodes())
    if not within(5, location_field_focused):
        fail("the file dialog's location field did not take the focus; shown: " + ui.shown())
    subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "15", import_path], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    if not within(15, lambda: card_label("Magazzino") and card_label("Uffici HTTPS") and card_label("Deposito")):
        fail("the imported systems are not shown: " + " | ".join(n for n in ui.names() if n))
    ok("a config.nbr with the other two imported through the file dialog")
    ui.wait_gone(texts["import_success"], timeout=10)
    _, saved = export_list()
    if saved != listing:
        fail(f"the exported list differs from the imported one: {json.dumps(saved)}")
    ok("the list exported again is the imported file's list")

    # 3. Monitoring on: the reachable ones turn green, the unreachable one red and blinking;
    # once it answers it turns green.
    press_until(texts["settings"], lambda: ui.find(texts["monitoring_systems"], "check box"))
    ui.set_checked(texts["monitoring_systems"])
    press_until(texts["back"], on_home)
    if not within(10, on_home):
        fail("the settings did not return to the home screen")
    def steadily(name, colour):
        return all(name_colour_count(name, colour) > 20 for _ in range(3))
    for name in ("Magazzino", "Uffici HTTPS"):
        if not within(30, lambda: steadily(name, GREEN), step=0.5):
            fail(f"{name} did not turn green")
    def blinks():
        counts = [name_colour_count("Deposito", RED) for _ in range(20)]
        return counts if max(counts) > 20 and min(counts) < max(counts) // 3 else None
    if not within(40, blinks, step=0.5):
        fail("the unreachable system is not shown red and blinking (red pixels over time: "
             f"{[name_colour_count('Deposito', RED) for _ in range(10)]})")
    ok("monitoring on: two systems green, the unreachable one red and blinking")
    late.start()
    if not within(30, lambda: steadily("Deposito", GREEN), step=0.5):
        fail("the system that came up did not turn green")
    ok("the unreachable system came up and turned green")

    # 4. Two alerts on the alert-enabled unit: one notification, the bell counts 2, the dialog
    # lists them newest first, reading them clears the bell.
    notifications.ClearCalls()
    day = time.strftime("%Y-%m-%d")
    plain.control("/__sim/alerts", [
        {"device": "Porta ingresso", "interface": "Zona 1", "state": "APERTA", "logType": "alarm", "time": f"{day} 08:00:00"},
        {"device": "Finestra retro", "interface": "Zona 2", "state": "ALLARME", "logType": "alarm", "time": f"{day} 08:00:05"},
    ])

    def notify_calls():
        return [c for c in notifications.GetCalls() if str(c[1]) == "Notify"]
    if not within(30, notify_calls, step=0.5):
        fail("no notification reached the notification server")
    # Two more fetches of the same alerts: a later cycle must not notify them again.
    fetched = plain.request_kinds().count("alerts")
    if not within(40, lambda: plain.request_kinds().count("alerts") >= fetched + 2, step=0.5):
        fail("the monitoring did not fetch the alerts again")
    calls = notify_calls()
    summary, body = str(calls[0][2][3]), str(calls[0][2][4])
    if len(calls) != 1:
        fail(f"{len(calls)} notifications for one batch of alerts: {[str(c[2][3]) for c in calls]}")
    if summary != "Allerta: Magazzino" or "Porta ingresso" not in body or "Finestra retro" not in body:
        fail(f"the notification reads {summary!r} / {body!r}")
    ok(f"one notification: {summary!r} / {body!r}")
    if not within(10, lambda: ui.find("2", "label")):
        fail("the bell does not show 2")
    ok("the bell shows 2")
    press_until(texts["alert_notifications_tooltip"], lambda: ui.find(texts["ok"], "push button"))
    def alert_rows():
        rows = {}
        for node in ui.nodes():
            try:
                if node.role == "label" and ("Porta ingresso" in node.name or "Finestra retro" in node.name):
                    rows["Porta" if "Porta" in node.name else "Finestra"] = node.extents()[1]
            except dbus.DBusException:
                pass
        return rows if len(rows) == 2 else None
    rows = within(10, alert_rows)
    if not rows:
        fail("the alerts dialog does not list both alerts: " + " | ".join(n for n in ui.names() if n))
    if not rows["Finestra"] < rows["Porta"]:
        fail(f"the alerts are not newest first: {rows}")
    ok("the alerts dialog lists both, newest first")
    press_until(texts["ok"], lambda: ui.find(texts["ok"], "push button") is None)
    if not within(10, lambda: ui.find("2", "label") is None and alert_rows() is None):
        fail("closing the alerts dialog did not clear the bell")
    ok("closing the alerts dialog cleared the bell")

    # 5. A PIN: asked for after a restart; a wrong one is refused, the right one opens the home.
    press_until(texts["settings"], lambda: ui.find(texts["access_pin"], "check box"))
    press_until(texts["access_pin"], lambda: ui.find(texts["set_pin"], "label"), role="check box")
    type_below(texts["set_pin"], "246810")
    press_until(texts["save"], lambda: ui.find(texts["set_pin"], "label") is None)
    if not within(10, lambda: ui.wait_for(texts["access_pin"], "check box").checked()):
        fail("the PIN switch is not on after setting a PIN")
    press_until(texts["back"], on_home)
    close_window_and_wait(app)
    app = start_program()
    ui.wait_for(texts["enter_pin"], timeout=40)
    ok("after a restart the PIN screen asks for the PIN")
    for digit in "999999":
        press(digit, role=None)
    ui.wait_for(texts["pin_wrong"], timeout=10)
    ok("a wrong PIN is refused with its message")
    for attempt in range(2):
        for digit in "246810":
            press(digit, role=None)
        if within(15, lambda: on_home() and card_label("Magazzino")):
            break
        press(texts["pin_clear"], role=None)  # a lost tap: start the entry again
    else:
        fail("the right PIN did not open the home screen")
    ok("the right PIN opens the home screen")

    # 6. The console of the HTTPS unit logs in; leaving it logs out.
    if with_console:
        secure.control("/__sim/requests/clear", {})
        press_until("Uffici HTTPS", lambda: ui.find(texts["web_exit"], "push button"), wait=20)
        if not within(40, lambda: "consoleLogin" in secure.request_kinds(), step=0.5):
            fail(f"the console did not log in: {secure.request_kinds()}")
        ok("the console of the HTTPS unit opened logged in")
        press_until(texts["web_exit"], lambda: "consoleLogout" in secure.request_kinds(), wait=8)
        if not within(15, lambda: "consoleLogout" in secure.request_kinds(), step=0.5):
            fail(f"leaving the console did not log out: {secure.request_kinds()}")
        if not within(15, on_home):
            fail("leaving the console did not return to the home screen")
        ok("leaving the console logged out")

    close_window_and_wait(app)
    if app.returncode != 0:
        fail(f"the program ended with {app.returncode}")
    ok("the day ends with the program closed normally")
    # The console was open: the browser engine's start-up report and Chromium's error lines stay off
    # the terminal, and no view had a binding loop.
    printed = open(os.path.join(work, "program.log"), encoding="utf-8", errors="replace").read()
    noise = [line for line in printed.splitlines()
             if re.search(r"qt\.webenginecontext|ERROR:[A-Za-z0-9_]+\.cc|Binding loop detected", line)]
    if noise:
        fail("noise on the terminal: " + " / ".join(noise[:5]))
    ok("a quiet terminal all day")


run.main(main)
