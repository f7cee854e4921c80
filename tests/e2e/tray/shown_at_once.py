#!/usr/bin/python3
"""Reads the reopened window once, as the operator first sees it: whether the card NAME is drawn in
its status colour and the bell shows COUNT, with no wait for a new status.
  shown_at_once.py NAME RRGGBB COUNT     exit 0 when both are shown, 1 otherwise (and what was seen)"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import Driver, within  # noqa: E402

name, colour_hex, count = sys.argv[1:4]
colour = tuple(int(colour_hex[i:i + 2], 16) for i in (0, 2, 4))
ui = Driver()
label = within(20, lambda: ui.find(name, "label"))
place = label and within(20, lambda: ui.settled(label))
if not place:
    sys.exit(f"no card named {name!r}: {ui.shown()}")
x, y, w, h = place
raw = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"],
                     capture_output=True, check=True).stdout
coloured = sum(1 for i in range(0, len(raw) - 2, 3)
               if abs(raw[i] - colour[0]) + abs(raw[i + 1] - colour[1]) + abs(raw[i + 2] - colour[2]) <= 40)
badge = ui.find(count, "label") is not None
print(f"{coloured} pixels in the status colour, bell count shown: {badge}")
sys.exit(0 if coloured > 20 and badge else 1)
