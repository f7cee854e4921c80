#!/usr/bin/python3
"""scripts/run's demo start (run inside scripts/lib/private-session --xvfb): a demo profile left
by an earlier run is reset; within seconds of the window the three cards show their colours and
the sound unit's alerts raise one notification; the standard profile stays untouched.
  demo_run.py SCRIPTS_RUN BUILD_DIR"""
import os
import signal
import subprocess
import sys
import time

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import Driver, within  # noqa: E402
from e2e_run import Run  # noqa: E402

run_script, build_dir = sys.argv[1:3]
run = Run("demo-run.", logs=("run.log",))
work, children, fail, ok = run.work, run.children, run.fail, run.ok

# The colour each card's name is drawn in: sound, not enabled, wrong password.
CARDS = {"Demo - sound unit": (0x4C, 0xAF, 0x50), "Demo - unit not enabled": (0x21, 0x96, 0xF3),
         "Demo - wrong password": (0xFF, 0x98, 0x00)}


def colour_count(ui, node, colour, tolerance=40):
    place = node and ui.settled(node)  # where the name is drawn once the page is at rest
    if not place:
        return 0
    x, y, w, h = place
    raw = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    r, g, b = colour
    return sum(1 for i in range(0, len(raw) - 2, 3)
               if abs(raw[i] - r) + abs(raw[i + 1] - g) + abs(raw[i + 2] - b) <= tolerance)


def main():
    config_home, data_home = os.environ["XDG_CONFIG_HOME"], os.environ["XDG_DATA_HOME"]
    # What an earlier demo left: another language and a browser profile; a reset drops both.
    os.makedirs(os.path.join(config_home, "Nubrela-demo"))
    with open(os.path.join(config_home, "Nubrela-demo", "Nubrela.ini"), "w") as ini:
        ini.write("[General]\nlanguage_code=en\n")
    stale = os.path.join(data_home, "Nubrela-demo", "Nubrela", "WebView2_http", "left-over")
    os.makedirs(os.path.dirname(stale))
    open(stale, "w").close()

    children.append(subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    session = dbus.SessionBus()
    if not within(60, lambda: session.name_has_owner("org.freedesktop.Notifications")):
        fail("the fake notification server did not start")
    notifications = dbus.Interface(session.get_object("org.freedesktop.Notifications", "/org/freedesktop/Notifications"),
                                   "org.freedesktop.DBus.Mock")

    env = dict(os.environ, QT_QPA_PLATFORM="xcb", NUBRELA_RUN_PREBUILT="1", NUBRELA_BUILD_DIR=os.path.abspath(build_dir),
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu",
               LANG="it_IT.UTF-8", LC_ALL="it_IT.UTF-8", LANGUAGE="it")
    log = open(os.path.join(work, "run.log"), "w")
    # Its own process group: the script, its units and the program end together.
    demo = subprocess.Popen([run_script], env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    children.append(demo)

    ui = Driver()
    cards = within(120, lambda: all(ui.find(name, "label") for name in CARDS) and
                   {name: ui.find(name, "label") for name in CARDS})
    if not cards:
        fail("the three demo cards did not appear: " + " | ".join(n for n in (ui.names() or []) if n))
    shown = time.monotonic()
    ok("the demo profile opens on the three units")
    for name, colour in CARDS.items():
        if not within(60, lambda: all(colour_count(ui, ui.find(name, "label"), colour) > 20 for _ in range(3)), step=0.5):
            fail(f"{name} is not drawn in its status colour {colour}")
    ok(f"the three cards show their colours {time.monotonic() - shown:.1f} s after they appeared")

    def notify_calls():
        return [c for c in notifications.GetCalls() if str(c[1]) == "Notify"]
    if not within(60, notify_calls, step=0.5):
        fail("no notification reached the notification server")
    calls = notify_calls()
    if len(calls) != 1 or str(calls[0][2][3]) != "Allerta: Demo - sound unit":
        fail(f"the notifications were {[str(c[2][3]) for c in calls]}")
    ok(f"one notification: {str(calls[0][2][3])!r}")

    ini = open(os.path.join(config_home, "Nubrela-demo", "Nubrela.ini"), encoding="utf-8").read()
    if "language_code" in ini or "home_monitoring_enabled=true" not in ini or os.path.exists(stale):
        fail(f"the demo profile was not reset before the start: {ini!r}, left-over there: {os.path.exists(stale)}")
    ok("the demo profile was reset, then filled")
    if os.path.exists(os.path.join(config_home, "Nubrela")) or os.path.exists(os.path.join(data_home, "Nubrela")):
        fail("the standard profile's folders were created")
    ok("the standard profile was not touched")
    printed = open(os.path.join(work, "run.log"), encoding="utf-8").read()
    if f"{os.path.abspath(build_dir)}/host/nubrela\n" not in printed:
        fail(f"scripts/run does not say how to start the own profile: {printed!r}")
    ok("scripts/run says how to start the own profile")


try:
    main()
finally:
    for child in reversed(children):
        if child.poll() is None:
            child.terminate()
    if len(children) > 1:
        try:
            os.killpg(children[1].pid, signal.SIGTERM)  # scripts/run's units and program
        except ProcessLookupError:
            pass
    for child in children:
        try:
            child.wait(10)
        except subprocess.TimeoutExpired:
            child.kill()
