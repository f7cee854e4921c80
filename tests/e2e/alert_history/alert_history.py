#!/usr/bin/python3
"""The alert history with the real program (run inside scripts/lib/private-session --xvfb): a unit
added through the form with its alerts on, monitoring switched on, three alerts received from the
simulator, the history opened from the home screen's bar, one alert found by a search typed into
the field that has the focus on opening, its details opened with Enter, what is shown exported as
CSV through the save dialog, and Escape back to the home screen.
  alert_history.py NUBRELA UNIT_SIM IT_JSON"""
import csv
import json
import os
import stat
import subprocess
import sys
import time
import urllib.request

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import Driver, within  # noqa: E402
from e2e_run import Run  # noqa: E402

program, simulator, texts_path = sys.argv[1:4]
texts = json.load(open(texts_path, encoding="utf-8"))
run = Run("alert-history.")
work, children, fail, ok, spawn = run.work, run.children, run.fail, run.ok, run.spawn
ui = None

# The toolkit's file dialog names its accept button in the program's language once Qt's own
# translations are present, in English where they are not.
DIALOG_ACCEPT_NAMES = ("Save", "Open", "Salva", "Apri")


def start_unit():
    return run.start_unit(simulator)


def control(unit, path, body):
    request = urllib.request.Request(unit + path, data=json.dumps(body).encode(), method="POST")
    with urllib.request.urlopen(request, timeout=5) as answer:
        return json.loads(answer.read())


def start_program():
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu", LANG="it_IT.UTF-8", LC_ALL="it_IT.UTF-8", LANGUAGE="it")
    if os.getuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    out = open(os.path.join(work, "program.log"), "a")
    return spawn([program], env=env, stdout=out, stderr=out)


def on_home():
    return ui.find(texts["add_config"], "push button") is not None and ui.find(texts["back"]) is None


def history_rows():
    """The accessible names of the history's rows shown, top to bottom."""
    rows = []
    for node in ui.nodes():
        try:
            if node.role == "list item" and texts["history_unread"] in node.name:
                rows.append((node.extents()[1], node.name))
        except dbus.DBusException:
            pass
    return [name for _, name in sorted(rows)]


def key(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)


def dialog_accept_button():
    for name in DIALOG_ACCEPT_NAMES:
        found = ui.find(name, "push button")
        if found is not None:
            return found
    return None


def main():
    global ui
    home = os.environ["HOME"]
    documents = os.path.join(home, "Documents")
    os.makedirs(documents, exist_ok=True)
    notifications = run.start_desktop()
    unit = start_unit()
    port = unit.rsplit(":", 1)[1]

    app = start_program()
    ui = Driver()
    ui.wait_for(texts["no_configs"], "label", timeout=40)

    ui.press(texts["add_config"], effect=lambda: ui.find(texts["new_config"], "label"))
    for caption, value in ((texts["config_name"], "Magazzino"), (texts["url"], "127.0.0.1"), (texts["port"], port),
                           (texts["username"], "admin"), (texts["password"], "admin")):
        ui.type_into(ui.field_below(caption), value)
    ui.set_checked(texts["enable_alert_notifications"])
    ui.press(texts["save"], effect=lambda: on_home() and ui.find("Magazzino", "label"), effect_timeout=20)
    if not within(10, lambda: on_home() and ui.find("Magazzino", "label")):
        fail("the form did not save")
    ui.press(texts["settings"], effect=lambda: ui.find(texts["monitoring_systems"], "check box"))
    ui.set_checked(texts["monitoring_systems"])
    ui.press(texts["back"], effect=on_home)
    ok("a unit with its alerts on, monitoring on")

    day = time.strftime("%Y-%m-%d")
    notifications.ClearCalls()
    control(unit, "/__sim/alerts", [
        {"id": 1, "device": "Porta ingresso", "interface": "Zona 1", "state": "APERTA", "logType": "alarm",
         "time": f"{day} 08:00:00"},
        {"id": 2, "device": "Finestra retro", "interface": "Zona 2", "state": "ALLARME", "logType": "alarm",
         "time": f"{day} 08:00:05"},
        {"id": 3, "device": "=HYPERLINK(\"x\")", "interface": "Zona 3", "state": "GUASTO", "logType": "alarm",
         "time": f"{day} 08:00:09"},
    ])
    if not within(40, lambda: [c for c in notifications.GetCalls() if str(c[1]) == "Notify"], step=0.5):
        fail("the alerts were not notified")
    ok("three alerts received and notified")

    ui.press(texts["alert_history"], effect=lambda: len(history_rows()) == 3, effect_timeout=15)
    rows = within(15, lambda: history_rows() if len(history_rows()) == 3 else None)
    if not rows:
        fail(f"the history does not show the three alerts: {history_rows()}")
    if not ("HYPERLINK" in rows[0] and "Finestra retro" in rows[1] and "Porta ingresso" in rows[2]):
        fail(f"the history is not newest first: {rows}")
    ok("the history shows the three alerts, newest first")

    search = ui.wait_for(texts["history_search"], "text")
    if not within(10, search.focused):
        fail("the search field does not have the focus on opening")
    subprocess.run(["xdotool", "type", "--delay", "30", "finestra"], check=True)
    found = within(15, lambda: history_rows() if len(history_rows()) == 1 else None)
    if not found or "Finestra retro" not in found[0] or "Zona 2" not in found[0]:
        fail(f"the search did not find the one alert: {history_rows()}")
    ok("the search typed into the focused field finds the one alert")

    for old in os.listdir(documents):
        os.remove(os.path.join(documents, old))
    ui.press(texts["history_export"], effect=dialog_accept_button, effect_timeout=10)
    accept = within(5, dialog_accept_button)
    if not accept:
        fail("the save dialog did not open")

    def exported():
        path = os.path.join(documents, "alert-history.csv")
        if not os.path.exists(path):
            return None
        with open(path, encoding="utf-8", newline="") as f:
            table = list(csv.reader(f))
        return (path, table) if len(table) == 2 else None
    ui.press(accept.name, effect=exported, effect_timeout=10, node=accept)
    done = within(10, exported)
    if not done:
        fail(f"no CSV with the one row shown: {os.listdir(documents)}")
    path, table = done
    header, row = table
    if header[:5] != [texts["history_column_received"], texts["history_column_system"], texts["history_column_device"],
                      texts["history_column_interface"], texts["history_column_state"]]:
        fail(f"the CSV's header reads {header}")
    if row[1:5] != ["Magazzino", "Finestra retro", "Zona 2", "ALLARME"] or json.loads(row[8])["device"] != "Finestra retro":
        fail(f"the CSV's row reads {row}")
    if stat.S_IMODE(os.stat(path).st_mode) != 0o600:
        fail(f"the CSV is readable by others: {oct(os.stat(path).st_mode)}")
    ok("what was shown is exported as CSV, readable by its owner only")

    def details_shown():
        return ui.find(texts["ok"], "push button") and any(
            node.role == "label" and "Finestra retro" in node.name and "Zona 2" in node.name for node in ui.nodes())
    key("Return")
    if not within(10, details_shown):
        fail("Enter did not open the alert's details: " + ui.shown())
    ui.press(texts["ok"], effect=lambda: ui.find(texts["ok"], "push button") is None)
    ok("Enter opens the alert's details")

    # The formula cell, exported on its own, stays text.
    search = ui.wait_for(texts["history_search"], "text")
    ui.type_into(search, "hyperlink")
    if not within(15, lambda: len(history_rows()) == 1 and "HYPERLINK" in history_rows()[0]):
        fail(f"the search for the formula alert did not find it: {history_rows()}")
    os.remove(path)
    ui.press(texts["history_export"], effect=dialog_accept_button, effect_timeout=10)
    accept = within(5, dialog_accept_button)
    ui.press(accept.name, effect=exported, effect_timeout=10, node=accept)
    done = within(10, exported)
    if not done or done[1][1][2] != "'=HYPERLINK(\"x\")":
        fail(f"the formula cell is exported as {done and done[1][1][2]!r}")
    ok("a cell a spreadsheet would run is exported as text")

    search = ui.wait_for(texts["history_search"], "text")
    ui.type_into(search, "")
    key("Escape")
    if not within(10, on_home):
        fail("Escape did not go back to the home screen")
    ok("Escape goes back to the home screen")

    subprocess.run(["wmctrl", "-c", "Nubrela"], check=False)
    try:
        app.wait(20)
    except subprocess.TimeoutExpired:
        fail("the program did not end after its window was closed")
    ok("the program ends normally")


run.main(main)
