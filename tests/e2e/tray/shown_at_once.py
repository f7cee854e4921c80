#!/usr/bin/python3
"""Whether the card NAME is drawn in its status colour and the bell shows COUNT, read as the
operator sees the window; the caller tells how long the state may take to come (the reopened
window must show it at the first read the caller makes, before any new status).
  shown_at_once.py NAME RRGGBB COUNT [SECONDS [PATH]]   exit 0 when both are shown, 1 otherwise
Prints the card name's accessible object path last: the same path after reopening means the very
screen that kept watching is shown again, not one built afresh that waits for its first status."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import Driver, within  # noqa: E402

name, colour_hex, count = sys.argv[1:4]
seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 5
wanted_path = sys.argv[5] if len(sys.argv) > 5 else None
colour = tuple(int(colour_hex[i:i + 2], 16) for i in (0, 2, 4))
ui = Driver()
seen = ["nothing"]


def shown():
    label = ui.find(name, "label")
    if label is not None and wanted_path and label.path != wanted_path:
        seen[0] = f"the card is another object ({label.path}, was {wanted_path}): the screen was built afresh"
        return False
    place = label and ui.settled(label)
    if not place:
        seen[0] = f"no card named {name!r}: {ui.shown()}"
        return False
    x, y, w, h = place
    raw = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    coloured = sum(1 for i in range(0, len(raw) - 2, 3)
                   if abs(raw[i] - colour[0]) + abs(raw[i + 1] - colour[1]) + abs(raw[i + 2] - colour[2]) <= 40)
    badge = ui.find(count, "label") is not None
    seen[0] = f"{coloured} pixels in the status colour, bell count {count} shown: {badge}\n{label.path}"
    return coloured > 20 and badge


ok = within(seconds, shown, step=0.3)
print(seen[0])
sys.exit(0 if ok else 1)
