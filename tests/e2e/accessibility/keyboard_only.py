#!/usr/bin/python3
"""An operator with the keyboard alone (run inside scripts/lib/private-session --xvfb --a11y): a unit
added through the form, monitoring switched on, its alerts read, the history opened, searched and
exported, the language changed and the program quit, with Tab, Enter, Space, Escape and typing only.
The accessibility bus is read to know where the focus is; no pointer event is ever sent.
  keyboard_only.py NUBRELA UNIT_SIM IT_JSON EN_JSON"""
import csv
import json
import os
import subprocess
import sys
import time
import urllib.request

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import Driver, within  # noqa: E402
from e2e_run import Run  # noqa: E402

program, simulator, it_path, en_path = sys.argv[1:5]
it = json.load(open(it_path, encoding="utf-8"))
en = json.load(open(en_path, encoding="utf-8"))
run = Run("keyboard-only.", logs=("program.log",))
work, fail, ok, spawn = run.work, run.fail, run.ok, run.spawn


def start_unit():
    return run.start_unit(simulator)


def post(url, body):
    request = urllib.request.Request(url, data=json.dumps(body).encode(), method="POST")
    with urllib.request.urlopen(request, timeout=5) as answer:
        answer.read()


def start_program():
    return run.start_program(program, language="it")


def main():
    documents = os.path.join(os.environ["HOME"], "Documents")
    os.makedirs(documents, exist_ok=True)
    notifications = run.start_desktop()
    unit = start_unit()
    app = start_program()
    ui = Driver()
    ui.wait_for(it["no_configs"], "label", timeout=40)
    # The window takes the keyboard as a desktop gives it to a new window; no pointer is used.
    if not within(10, lambda: subprocess.run(["wmctrl", "-a", "Nubrela"]).returncode == 0):
        fail("the window could not be raised")

    def on_home(texts):
        return ui.find(texts["add_config"], "push button") is not None and ui.find(texts["back"]) is None

    def enter_on(name, role="push button", effect=None, what=""):
        ui.tab_to(name, role)
        ui.key("Return")
        if effect is not None and not within(15, effect):
            fail(f"Enter on {name!r} did not {what}; focus on "
                 f"{getattr(ui.focused_node(), 'name', None)!r}; shown: {ui.shown()}")

    # 1. The form: the name field has the keyboard on opening, Enter on the save button saves.
    enter_on(it["add_config"], effect=lambda: ui.find(it["new_config"], "label"), what="open the form")
    if not within(10, lambda: ui.focus_is(it["config_name"], "text")):
        focused = ui.focused_node()
        fail(f"the form opened with the focus on {focused.name if focused else 'nothing'!r}, not the name field")
    ui.type_keys("Magazzino")
    port = unit.rsplit(":", 1)[1]
    for caption, value in ((it["url"], "127.0.0.1"), (it["port"], port), (it["username"], "admin")):
        ui.tab_to(caption, "text")
        ui.type_keys(value)
    ui.tab_to(it["password"])  # the bridge names a password field's role "text" when asked by name
    ui.type_keys("admin")
    switch = ui.tab_to(it["enable_alert_notifications"], "check box")
    ui.key("space")
    if not within(5, switch.checked):
        fail("Space did not switch the alert notifications on")
    enter_on(it["save"], effect=lambda: on_home(it) and ui.find("Magazzino", "label"), what="save the unit")
    ok("a unit added with the keyboard: the name field had the focus, Enter pressed save")

    # 2. Monitoring on in the settings; Escape leaves them.
    enter_on(it["settings"], effect=lambda: ui.find(it["monitoring_systems"], "check box"), what="open the settings")
    monitoring = ui.tab_to(it["monitoring_systems"], "check box")
    ui.key("space")
    if not within(5, monitoring.checked):
        fail("Space did not switch monitoring on")
    ui.key("Escape")
    if not within(10, lambda: on_home(it)):
        fail("Escape did not leave the settings")
    ok("monitoring switched on with Space, the settings left with Escape")

    # 3. Two alerts: the bell, Enter opens them, the answer has the focus, Enter closes.
    notifications.ClearCalls()
    day = time.strftime("%Y-%m-%d")
    post(unit + "/__sim/alerts", [
        {"id": 1, "device": "Porta ingresso", "interface": "Zona 1", "state": "APERTA", "logType": "alarm",
         "time": f"{day} 08:00:00"},
        {"id": 2, "device": "Finestra retro", "interface": "Zona 2", "state": "ALLARME", "logType": "alarm",
         "time": f"{day} 08:00:05"},
    ])
    if not within(40, lambda: ui.find("2", "label"), step=0.5):
        fail("the bell does not count the two alerts")
    enter_on(it["alert_notifications_tooltip"], effect=lambda: ui.focus_is(it["ok"], "push button"),
             what="open the alerts with their answer focused")
    ui.key("Return")
    if not within(10, lambda: ui.find(it["ok"], "push button") is None and ui.find("2", "label") is None):
        fail("Enter on the alerts' answer did not close them and clear the bell")
    ok("the alerts read and closed with Enter")

    # 4. The history: opened with Enter, searched in its focused field, exported.
    def rows():
        return [n.name for n in ui.nodes() if n.role == "list item" and ("Porta" in n.name or "Finestra" in n.name)]
    enter_on(it["alert_history"], effect=lambda: ui.focus_is(it["history_search"], "text"),
             what="open the history with its search focused")
    ui.type_keys("finestra")
    if not within(15, lambda: len(rows()) == 1 and "Finestra retro" in rows()[0]):
        fail(f"the search typed into the focused field shows {rows()}")
    for old in os.listdir(documents):
        os.remove(os.path.join(documents, old))
    enter_on(it["history_export"])

    def exported():
        path = os.path.join(documents, "alert-history.csv")
        if not os.path.exists(path):
            return None
        with open(path, encoding="utf-8", newline="") as f:
            table = list(csv.reader(f))
        return table if len(table) == 2 else None
    # The save dialog opens with its file name field focused: Enter saves where it proposes.
    if not within(15, lambda: any(n.role == "text" and n.focused() for n in ui.nodes())):
        fail("the save dialog did not open with its name field focused: " + ui.shown())
    ui.key("Return")
    table = within(15, exported)
    if not table or table[1][3] != "Zona 2":
        fail(f"the export with Enter wrote {table}; in Documents: {os.listdir(documents)}")
    ui.key("Escape")
    if not within(10, lambda: on_home(it)):
        fail("Escape did not leave the history")
    ok("the history opened, searched and exported with the keyboard")

    # 5. English: the language choice has the keyboard on opening; Down picks the next language.
    enter_on(it["settings"], effect=lambda: ui.focus_is(it["language"], "combo box"),
             what="open the settings with the language focused")
    ui.key("Down")
    if not within(10, lambda: ui.find(en["settings"], "label") or ui.focus_is(en["language"], "combo box")):
        fail("Down on the language choice did not switch to English: " + ui.shown())
    ui.key("Escape")
    if not within(10, lambda: on_home(en)):
        fail("Escape did not leave the settings in English")
    ok("the language changed to English with the keyboard")

    # 6. Quit: the window manager's close key; the program ends normally.
    ui.key("alt+F4")
    try:
        app.wait(20)
    except subprocess.TimeoutExpired:
        fail("the program did not end after Alt+F4")
    if app.returncode != 0:
        fail(f"the program ended with {app.returncode}")
    ok("quit with the keyboard, the program ended normally")


run.main(main, errors=(dbus.DBusException,))
