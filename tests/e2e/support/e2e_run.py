"""What every end-to-end script of the program shares: a scratch folder, the processes it started,
its "ok:" and "FAIL:" lines (a failure leaves a screenshot of the display and the logs it names),
and an ending that stops whatever it started, however the steps ended."""
import os
import re
import subprocess
import sys
import tempfile

import dbus

from atspi_driver import StepFailed, within


class Run:
    def __init__(self, prefix, logs=()):
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.children = []
        self.logs = logs  # file names in the scratch folder, printed with a failure

    def fail(self, message):
        print(f"FAIL: {message}", file=sys.stderr)
        subprocess.run(["import", "-window", "root", os.path.join(self.work, "failure.png")], check=False)
        for log in self.logs:
            path = os.path.join(self.work, log)
            if os.path.exists(path):
                text = open(path, encoding="utf-8", errors="replace").read()
                print(f"--- {log}:\n{text}", file=sys.stderr)
        print(f"(screenshot: {self.work}/failure.png)", file=sys.stderr)
        raise SystemExit(1)

    @staticmethod
    def ok(message):
        print(f"ok: {message}", flush=True)

    def spawn(self, args, **kwargs):
        child = subprocess.Popen(args, **kwargs)
        self.children.append(child)
        return child

    def start_unit(self, simulator):
        """A simulated unit on a free port, its log in sim.log; gives its address."""
        log = open(os.path.join(self.work, "sim.log"), "w")
        child = self.spawn([simulator, "--port", "0"], stdout=subprocess.PIPE, stderr=log, text=True)
        match = re.search(r"listening on (\S+)", child.stdout.readline())
        if not match:
            self.fail("the simulator did not start")
        return match.group(1).rstrip("/")

    def start_program(self, program, language=None):
        """The program on a real X window (the caller's environment may ask Qt for the offscreen
        platform), read through the accessibility bus, its output in program.log; `language`
        ("it", "en") also sets the locale it starts in."""
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu")
        if language:
            locale = {"it": "it_IT.UTF-8", "en": "en_US.UTF-8"}[language]
            env.update(LANG=locale, LC_ALL=locale, LANGUAGE=language)
        if os.getuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        out = open(os.path.join(self.work, "program.log"), "a")
        return self.spawn([program], env=env, stdout=out, stderr=out)

    def start_desktop(self):
        """A window manager and a fake notification server on the session; gives the fake's mock
        interface, which lists the notifications it was sent."""
        self.spawn(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not within(5, lambda: subprocess.run(["wmctrl", "-m"], capture_output=True).returncode == 0):
            self.fail("the window manager did not start")
        self.spawn(["/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon"],
                   stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.work, "dbusmock.log"), "w"))
        session = dbus.SessionBus()
        if not within(10, lambda: session.name_has_owner("org.freedesktop.Notifications")):
            self.fail("the fake notification server did not start")
        return dbus.Interface(session.get_object("org.freedesktop.Notifications", "/org/freedesktop/Notifications"),
                              "org.freedesktop.DBus.Mock")

    def stop_children(self, wait=5):
        for child in reversed(self.children):
            if child.poll() is None:
                child.terminate()
        for child in self.children:
            try:
                child.wait(wait)
            except subprocess.TimeoutExpired:
                child.kill()

    def main(self, steps, errors=()):
        """Runs the steps; a step that failed (or one of the errors named) is a FAIL line."""
        try:
            steps()
        except (StepFailed, TimeoutError, *errors) as error:
            self.fail(str(error))
        finally:
            self.stop_children()
