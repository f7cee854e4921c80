#!/usr/bin/python3
"""Exports on a fresh home, as a new operator does (run inside scripts/lib/private-session --xvfb):
no ~/Documents, Italian. The save dialog opens in the home folder with "Salva"; a typed absolute
path into a folder that does not exist fails and says why; a typed absolute path into one that
exists writes the list there. Then, with the three units unreachable, a red card's reason is shown
on that card. Screenshots of both go to SHOT_DIR.
  export_on_fresh_home.py NUBRELA DEMO_CONFIG IT_JSON SHOT_DIR"""
import json
import os
import socket
import subprocess
import sys

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import Driver, within  # noqa: E402
from e2e_run import Run  # noqa: E402

program, democonfig, texts_path, shot_dir = sys.argv[1:5]
texts = json.load(open(texts_path, encoding="utf-8"))
run = Run("export-fresh-home.", logs=("program.log",))
work, children, fail, ok, spawn = run.work, run.children, run.fail, run.ok, run.spawn


def shot(name):
    os.makedirs(shot_dir, exist_ok=True)
    subprocess.run(["import", "-window", "root", os.path.join(shot_dir, name)], check=True)
    ok(f"screenshot {os.path.join(shot_dir, name)}")


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def type_path(ui, path):
    """Types a path into the dialog's file name field, which has the focus when it opens."""
    if not within(10, lambda: any(n.role == "text" and n.focused() for n in ui.nodes())):
        fail("the save dialog's name field has no focus; shown: " + ui.shown())
    subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "15", path], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)


def main():
    home = os.environ["HOME"]
    if os.path.exists(os.path.join(home, "Documents")):
        fail("the fresh home already has a Documents folder")
    ports = [str(closed_port()) for _ in range(3)]
    subprocess.run([democonfig, os.path.join(work, "demo.nbr"), *ports, "--into-stores"], check=True,
                   stdout=subprocess.DEVNULL)
    children.append(subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    if not within(5, lambda: subprocess.run(["wmctrl", "-m"], capture_output=True).returncode == 0):
        fail("the window manager did not start")
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu", NUBRELA_FILE_DIALOGS="widgets",
               LANG="it_IT.UTF-8", LC_ALL="it_IT.UTF-8", LANGUAGE="it")
    log = open(os.path.join(work, "program.log"), "w")
    app = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT)
    children.append(app)
    ui = Driver()
    ui.wait_for(texts["export_config"], "push button", timeout=60)
    ok("the home screen shows the export button")

    def open_save_dialog():
        ui.press(texts["export_config"], effect=lambda: ui.find("Salva", "push button"))
        return ui.wait_for("Salva", "push button")

    open_save_dialog()
    shot("save_dialog_fresh_home_it.png")
    missing = os.path.join(work, "no-such-folder", "config.nbr")
    type_path(ui, missing)
    reason = f"{texts['export_failed']}: {texts['file_problem_folder_missing']}"
    ui.wait_for(reason, "label", timeout=15)
    ok(f"a typed path into a missing folder says: {reason!r}")
    ui.wait_gone(reason, timeout=15)

    target = os.path.join(work, "out", "config.nbr")
    os.makedirs(os.path.dirname(target))
    open_save_dialog()
    type_path(ui, target)

    def written():
        try:
            with open(target, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return None
    listing = within(15, written)
    if not listing or [s["name"] for s in listing] != ["Demo - sound unit", "Demo - unit not enabled",
                                                       "Demo - wrong password"]:
        fail(f"the typed absolute path was not written: {listing!r}; shown: {ui.shown()}")
    if os.path.exists(os.path.join(home, "Documents")):
        fail("the export made a Documents folder")
    ok("a typed absolute path into an existing folder is written, whole")

    # The units do not answer: the cards turn red, and the second card's reason sits on it.
    second = ui.wait_for("Demo - unit not enabled", "label", timeout=20)
    first = ui.wait_for("Demo - sound unit", "label", timeout=20)
    card = within(40, lambda: next((n for n in ui.nodes() if n.role == "push button"
                                    and n.name == "Demo - unit not enabled"), None), step=0.5)
    if card is None:
        fail("the card is not found as a control; shown: " + ui.shown())
    place = ui.settled(card) or card.extents()
    def description():
        return str(card.obj.Get("org.a11y.atspi.Accessible", "Description",
                                dbus_interface="org.freedesktop.DBus.Properties"))
    if not within(40, lambda: "Non raggiungibile" in description(), step=0.5):
        fail("the card never told why it is red")
    x, y, w, h = place
    subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 3), str(y + h // 2)], check=True)
    tip = ui.wait_for(description(), None, timeout=10)
    tx, ty, tw, th = tip.extents()
    if not (ty >= y and ty + th <= y + h):
        fail(f"the reason's tip {tip.extents()} is not on its card {place}")
    shot("red_card_reason_it.png")
    ok(f"the red card's reason shown with its neighbours {first.name!r} and {second.name!r}")
    subprocess.run(["wmctrl", "-c", "Nubrela"], check=False)
    app.wait(30)


run.main(main, errors=(dbus.DBusException,))
