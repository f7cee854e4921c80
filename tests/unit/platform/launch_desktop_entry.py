#!/usr/bin/python3
"""Reads a desktop entry with GLib, as a desktop does at login, and starts it.
  launch_desktop_entry.py ENTRY OUTPUT
Prints one JSON object: the entry's keys and whether GLib took it; the started program is expected
to write its arguments to OUTPUT, one per line (the test's stand-in program does)."""
import json
import os
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

entry, output = sys.argv[1:3]
keys = GLib.KeyFile()
keys.load_from_file(entry, GLib.KeyFileFlags.NONE)
info = Gio.DesktopAppInfo.new_from_filename(entry)
result = {"keys": list(keys.get_keys("Desktop Entry")[0]), "taken": info is not None,
          "exec": keys.get_string("Desktop Entry", "Exec")}
if info is not None:
    result["argv"] = list(GLib.shell_parse_argv(keys.get_string("Desktop Entry", "Exec"))[1])
    info.launch([], None)
    deadline = time.monotonic() + 10
    while not os.path.exists(output + ".done") and time.monotonic() < deadline:
        time.sleep(0.05)
    if os.path.exists(output):
        with open(output, encoding="utf-8", errors="surrogateescape", newline="") as f:
            result["started"] = f.read().split("\0")[:-1]
print(json.dumps(result))
