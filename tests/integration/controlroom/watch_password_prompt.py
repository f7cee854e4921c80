#!/usr/bin/env python3
"""nubrela-watch --store-broker-password: what it stores from a pipe and from a terminal.

From a pipe the line is kept as it came, spaces at its ends included, only the final newline taken
off; no line at all stores nothing and fails. On a terminal (a pseudo-terminal here) what is typed
is not shown, the prompt is, and the terminal's echo is back on once the program has ended.
    watch_password_prompt.py NUBRELA_WATCH
"""
import json
import os
import pathlib
import pty
import select
import subprocess
import sys
import tempfile
import termios

program = sys.argv[1]
failures = []


def arguments(data_dir):
    return [program, "--store-broker-password", "--broker", "localhost", "--room", "room-1", "--data-dir", data_dir]


def stored(data_dir):
    path = pathlib.Path(data_dir) / "credentials.json"
    return json.loads(path.read_text(encoding="utf-8")).get("broker_password") if path.exists() else None


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL: {what}")


def environment(home):
    # The program's own folders stay inside the test's.
    return dict(os.environ, HOME=home, XDG_DATA_HOME=home, XDG_CONFIG_HOME=home, XDG_RUNTIME_DIR=home)


# From a pipe: each line and what is kept of it.
for given, kept in [(b"  two words \t \n", "  two words \t "), (b"last line without newline ", "last line without newline "),
                    (b"first\nsecond\n", "first"), (b"\xc3\xa8 accented\n", "\u00e8 accented")]:
    with tempfile.TemporaryDirectory() as home:
        data = os.path.join(home, "watch")
        done = subprocess.run(arguments(data), input=given, capture_output=True, env=environment(home), timeout=60)
        check(done.returncode == 0, f"{given!r}: exit {done.returncode}, {done.stderr!r}")
        check(stored(data) == kept, f"{given!r}: stored {stored(data)!r}, wanted {kept!r}")
        check(b"assword" not in done.stderr, f"{given!r}: a prompt on a pipe: {done.stderr!r}")

with tempfile.TemporaryDirectory() as home:
    data = os.path.join(home, "watch")
    done = subprocess.run(arguments(data), input=b"", capture_output=True, env=environment(home), timeout=60)
    check(done.returncode == 1 and stored(data) is None, f"empty input: exit {done.returncode}, stored {stored(data)!r}")
    check(b"no password" in done.stderr, f"empty input: {done.stderr!r}")


# On a terminal: read until the program has ended, answering its prompt once.
def read_until_end(master, child, answer):
    seen = b""
    answered = False
    while True:
        ready, _, _ = select.select([master], [], [], 60)
        if not ready:
            check(False, f"the program did not end; it showed {seen!r}")
            child.kill()
            break
        try:
            chunk = os.read(master, 1024)
        except OSError:  # the terminal closed with the program
            break
        if not chunk:
            break
        seen += chunk
        if not answered and b"password: " in seen:
            os.write(master, answer)
            answered = True
    child.wait(timeout=60)
    return seen


with tempfile.TemporaryDirectory() as home:
    data = os.path.join(home, "watch")
    master, slave = pty.openpty()
    child = subprocess.Popen(arguments(data), stdin=slave, stdout=slave, stderr=slave, env=environment(home),
                             start_new_session=True)
    os.close(slave)  # the terminal ends with the program's last descriptor
    shown = read_until_end(master, child, b" typed secret \n")
    check(child.returncode == 0, f"terminal: exit {child.returncode}, showed {shown!r}")
    check(b"password: " in shown, f"terminal: no prompt in {shown!r}")
    check(b"typed secret" not in shown, f"terminal: the password was shown: {shown!r}")
    check(stored(data) == " typed secret ", f"terminal: stored {stored(data)!r}")
    # The master side reads the terminal's settings as the program left them.
    check(termios.tcgetattr(master)[3] & termios.ECHO, "terminal: echo is still off after the program ended")
    os.close(master)

if failures:
    sys.exit(f"{len(failures)} checks failed")
print("the password is kept as typed and never shown")
