"""What every end-to-end script of the program shares: a scratch folder, the processes it started,
its "ok:" and "FAIL:" lines (a failure leaves a screenshot of the display and the logs it names),
and an ending that stops whatever it started, however the steps ended."""
import os
import subprocess
import sys
import tempfile

from atspi_driver import StepFailed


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
