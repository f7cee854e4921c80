#!/usr/bin/python3
"""Every screen and dialog of the real program as a screen reader meets it (run inside
scripts/lib/private-session --xvfb --a11y): the home screen with a card in each status, the status,
certificate, alerts and about dialogs, the form and the question on leaving it, the settings with
the control room's section and the PIN dialog, the history and the PIN lock. On each the
accessibility tree is walked and the step fails on a control the keyboard can take that has no
name, a name or description in the other language, markup in a name or description, a secret field
that is not a password field or shows what it holds, or a control that Tab never reaches.
  a11y_check.py NUBRELA UNIT_SIM LANG_DIR it|en"""
import json
import os
import re
import subprocess
import sys
import time
import urllib.request

import pyatspi
from gi.repository import Atspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_driver import StepFailed, within  # noqa: E402
from e2e_run import Run  # noqa: E402

program, simulator, lang_dir, language = sys.argv[1:5]
other_language = "en" if language == "it" else "it"
texts = json.load(open(os.path.join(lang_dir, f"{language}.json"), encoding="utf-8"))
other = json.load(open(os.path.join(lang_dir, f"{other_language}.json"), encoding="utf-8"))
# Words only the other language has: the same word in both ("OK") is no fault.
OTHER_ONLY = {v for v in other.values() if isinstance(v, str)} - {v for v in texts.values() if isinstance(v, str)}
MARKUP = re.compile(r"<\s*/?\s*[A-Za-z][A-Za-z0-9]*(\s[^<>]*)?/?>|&(lt|gt|amp|nbsp);")
SECRET = "pw-secret-7"
PIN = "246810"
run = Run(f"a11y-{language}.", logs=("program.log",))
work, fail, ok, spawn = run.work, run.fail, run.ok, run.spawn

# What a screen reader says nothing useful about, and what the keyboard does not stop at.
# What the keyboard works: each must have a name and be reached with Tab. (A list's rows are
# reached with the arrows, and a label is read, not worked.)
CONTROL_ROLES = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
                 pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT,
                 pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_ENTRY, pyatspi.ROLE_LINK}
FIELD_ROLES = {pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY}
CONTAINER_ROLES = {pyatspi.ROLE_APPLICATION, pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW, pyatspi.ROLE_FILLER,
                   pyatspi.ROLE_PANEL, pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_LIST, pyatspi.ROLE_DIALOG,
                   pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_PAGE_TAB_LIST, pyatspi.ROLE_TOOL_BAR}


def key(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)


class Seen:
    """One object of the tree as read once."""

    def __init__(self, node, states):
        self.node = node
        self.role = node.getRole()
        self.role_name = node.getRoleName()
        self.name = node.name or ""
        self.description = node.description or ""
        self.states = states
        try:
            x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            self.place = (x, y, w, h)
        except (NotImplementedError, Exception):
            self.place = (0, 0, 0, 0)
        self.path = node.path

    def has(self, state):
        return state in self.states

    def text(self):
        try:
            return self.node.queryText().getText(0, -1)
        except NotImplementedError:
            return None

    @property
    def focusable(self):
        return (self.has(pyatspi.STATE_FOCUSABLE) and self.has(pyatspi.STATE_SENSITIVE)
                and self.role in CONTROL_ROLES)

    def __repr__(self):
        if self.name:
            return f"[{self.role_name}] {self.name!r}"
        held = self.text() or ""
        shown = f"{len(held)} characters" if self.role in FIELD_ROLES else repr(held)  # a secret stays off the log
        return f"[{self.role_name}] (unnamed, at {self.place}, holding {shown})"


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Nubrela":
            return app
    return None


def tree():
    """Every object the program shows, depth first, read fresh."""
    app = application()
    if app is None:
        return []
    app.set_cache_mask(Atspi.Cache.NONE)
    app.clear_cache()  # no main loop runs here to apply the change events: read everything afresh
    found = []

    def walk(node, depth, in_dialog):
        if node is None or depth > 60:
            return
        states = set(node.getState().getStates())
        if depth > 1 and pyatspi.STATE_SHOWING not in states:
            return
        seen = Seen(node, states)
        seen.in_dialog = in_dialog or seen.role == pyatspi.ROLE_DIALOG
        found.append(seen)
        for child in node:
            walk(child, depth + 1, seen.in_dialog)

    try:
        walk(app, 0, False)
    except Exception:  # an object that went while it was read: read again
        return []
    return found


def find(name, role=None):
    for seen in tree():
        if seen.name == name and (role is None or seen.role_name == role):
            return seen
    return None


def wait_for(name, role=None, timeout=30):
    seen = within(timeout, lambda: find(name, role), step=0.2)
    if seen is None:
        raise StepFailed(f"no {role or 'object'} {name!r} within {timeout} s; shown: "
                         + " | ".join(s.name for s in tree() if s.name))
    return seen


def focused():
    """What has the keyboard: the focus scopes around it say they have it too, so the innermost."""
    holders = [seen for seen in tree() if seen.has(pyatspi.STATE_FOCUSED)]
    return holders[-1] if holders else None


def field_below(caption):
    """The field an operator finds under its caption, whatever it is named."""
    shown = tree()
    label = next((s for s in shown if s.name == caption and s.role == pyatspi.ROLE_LABEL), None)
    if label is None:
        return None
    lx, ly, lw, lh = label.place
    below = [s for s in shown if s.role in FIELD_ROLES and s.place[0] < lx + lw and lx < s.place[0] + s.place[2]
             and s.place[1] >= ly + lh - 2]
    return min(below, key=lambda s: s.place[1]) if below else None


def click(seen):
    """Opens a view with the pointer: how it is opened is not what this test checks."""
    x, y, w, h = seen.place
    subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)


def press(name, role="push button", until=None, timeout=20):
    for attempt in (1, 2):
        click(wait_for(name, role, timeout))
        if until is None or within(8, until):
            return
    raise StepFailed(f"pressing {name!r} did not open what it opens; shown: "
                     + " | ".join(s.name for s in tree() if s.name))


def problems_of(view, shown, secret_names):
    found = []
    for seen in shown:
        if seen.focusable and not seen.name.strip():
            found.append(f"{seen} can take the focus but has no name")
        for what, value in (("name", seen.name), ("description", seen.description)):
            if value in OTHER_ONLY:
                found.append(f"{seen}: its {what} {value!r} is in the other language")
            if MARKUP.search(value):
                found.append(f"{seen}: its {what} {value!r} holds markup")
        text = seen.text()
        if seen.name in secret_names and seen.role in FIELD_ROLES and seen.role != pyatspi.ROLE_PASSWORD_TEXT:
            found.append(f"{seen} holds a secret but is not a password field")
        if seen.role == pyatspi.ROLE_PASSWORD_TEXT and text and text.strip("\u2022*"):
            found.append(f"{seen} is a password field that shows what it holds")
        if text and (SECRET in text or (seen.name in secret_names and PIN in text)):
            found.append(f"{seen} shows a secret in its text")
    return found


def tab_round(shown):
    """Presses Tab from where the focus is until it comes round again; gives the controls that can
    take the focus but were never reached, and the order the others were reached in."""
    # A dialog over the screen keeps the keyboard: what is behind it is out of Tab's reach.
    in_dialog = any(s.in_dialog for s in shown)
    wanted = {s.path: s for s in shown if s.focusable and s.in_dialog == in_dialog}
    candidates = [s for s in shown if s.has(pyatspi.STATE_FOCUSABLE)]

    def holder():
        """The innermost shown object that has the focus; read afresh when the focus went to an
        object that was not shown when the round began (a view scrolled to it)."""
        found = None
        for seen in candidates:
            try:
                if seen.node.getState().contains(pyatspi.STATE_FOCUSED):
                    found = seen
            except Exception:
                pass
        if found is not None and found.role not in CONTROL_ROLES:
            return focused() or found
        return found
    current = holder()
    order = [current] if current else []
    for _ in range(len(wanted) + 6):
        before = current
        key("Tab")
        current = within(2, lambda: (lambda h: h if h is not None and (before is None or h.path != before.path)
                                     else None)(holder()), step=0.05)
        # The focus stays (nothing else takes it) or comes round again: the round is done. A
        # page or pane that takes it on the way round is passed.
        if current is None or any(current.path == s.path for s in order if s.role in CONTROL_ROLES):
            break
        order.append(current)
    reached = {s.path for s in order}
    return [s for p, s in wanted.items() if p not in reached], order


def check(view, secret_names=(), tab=True, extra=()):
    """Walks what is shown now and fails the view on any fault found."""
    shown = within(10, tree) or []
    found = problems_of(view, shown, set(secret_names)) + list(extra)
    if tab:
        missed, order = tab_round(shown)
        shown_after = within(10, tree) or []
        # A control that stopped taking the focus meanwhile (a row dimmed once its state was
        # read) is no fault of Tab's.
        still = {s.path for s in shown_after if s.focusable}
        found += [f"{s} is never reached with Tab" for s in missed if s.path in still]
        found += [p for p in problems_of(view, shown_after, set(secret_names)) if p not in found]
    if found:
        fail(f"{view}: " + "; ".join(found))
    focusables = sum(1 for s in shown if s.focusable)
    ok(f"{view}: {len(shown)} objects, {focusables} the keyboard can take, all named in {language}")


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_unit(label, *options):
    log = open(os.path.join(work, f"sim-{label}.log"), "w")
    child = spawn([simulator, "--port", "0", *options], stdout=subprocess.PIPE, stderr=log, text=True)
    match = re.search(r"listening on (\S+)", child.stdout.readline())
    if not match:
        fail(f"simulator {label} did not start")
    return int(match.group(1).rstrip("/").rsplit(":", 1)[1])


def unit(number, name, port, password="admin", https=False, alerts=False):
    return {"id": f"7f1d6a52-0c0e-4a8e-9b37-2d5c1b9a00{number:02d}", "name": name, "url": "127.0.0.1",
            "port": port, "username": "admin", "password": password, "useMobileUI": False, "enableVisuale": False,
            "visuale": None, "useHttps": https, "enableWebServerAuth": False, "webServerUsername": "",
            "webServerPassword": "", "enableAlertNotifications": alerts}


def store_secret(entry, value):
    subprocess.run(["secret-tool", "store", "--label", f"Nubrela/{entry}", "user", entry, "server", "Nubrela",
                    "type", "plaintext"], input=value.encode(), check=True)


def prepare_profile():
    """A list with a card for each status, its stores written as the program keeps them."""
    fine = start_unit("fine", "--alerts", "2")
    units = [unit(1, "Magazzino", fine, alerts=True),
             unit(2, "Uffici", start_unit("disabled", "--disabled")),
             unit(3, "Cantiere", start_unit("wrong"), password="not-the-one"),
             unit(4, "Deposito", free_port()),
             unit(5, "Sede HTTPS", start_unit("secure", "--https"), https=True)]
    store_secret("configurations", json.dumps(units, separators=(",", ":")))
    # The secure unit's key was pinned before: the one it shows now is another.
    store_secret("nbr_cert_pin_" + units[4]["id"], json.dumps(
        {"host": "127.0.0.1", "port": units[4]["port"], "publicKeySha256": "11" * 32,
         "certificateSha256": "22" * 32, "subject": "CN=old"}))
    folder = os.path.join(os.environ["XDG_CONFIG_HOME"], "Nubrela")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Nubrela.ini"), "w", encoding="utf-8") as ini:
        ini.write(f"[General]\nlanguage_code={language}\nhome_monitoring_enabled=true\n")
    return units


def start_program():
    return run.start_program(program)


def close_dialog(name, role="push button"):
    key("Escape")
    if not within(10, lambda: find(name, role) is None):
        fail(f"Escape did not close the dialog with {name!r}")


def on_home():
    return find(texts["add_config"], "push button") is not None and find(texts["back"], "push button") is None


def main():
    run.start_desktop()
    prepare_profile()
    app = start_program()
    wait_for(texts["add_config"], "push button", timeout=40)
    subprocess.run(["wmctrl", "-a", "Nubrela"], check=False)

    # The statuses settle: the unreachable and the changed certificate say why, the bell counts two.
    def settled():
        cards = {s.name: s for s in tree() if s.name in ("Deposito", "Sede HTTPS", "Cantiere")
                 and s.role_name == "push button"}
        return len(cards) == 3 and all(c.description for c in cards.values()) and find("2", "label")
    if not within(20, settled, step=0.5):
        fail("the cards did not settle in their statuses: "
             + " | ".join(f"{s.role_name}:{s.name}: {s.description}" for s in tree()))
    check("home screen with a card in each status")

    press("Cantiere", until=lambda: find(texts["ok"], "push button"))
    check("status dialog")
    close_dialog(texts["ok"])

    press("Sede HTTPS", until=lambda: find(texts["keep_old_certificate"], "push button"), timeout=30)
    answer = within(10, lambda: (lambda f: f if f and f.name == texts["keep_old_certificate"] else None)(focused()))
    check("certificate dialog", extra=() if answer else
          [f"the safe answer {texts['keep_old_certificate']!r} does not have the focus"])
    close_dialog(texts["keep_old_certificate"])

    press(texts["alert_notifications_tooltip"], until=lambda: find(texts["ok"], "push button"))
    check("alerts dialog")
    close_dialog(texts["ok"])

    press(texts["info_title"], until=lambda: find(texts["ok"], "push button"))
    check("about dialog")
    close_dialog(texts["ok"])

    secrets = {texts["password"], texts["web_server_password"], texts["control_room_password"], texts["set_pin"]}
    press(texts["add_config"], until=lambda: find(texts["new_config"], "label"))
    first = within(10, lambda: (lambda f: f if f and f.name == texts["config_name"] else None)(focused()))
    extra = [] if first else [f"the form opened with the focus on {focused()!r}, not its name field"]
    # A secret typed in each secret field: the tree must not show it.
    press(texts["enable_web_server_auth"], "check box",
          until=lambda: find(texts["web_server_password"], "password text") or find(texts["web_server_password"]))
    for caption in (texts["password"], texts["web_server_password"]):
        field = within(10, lambda: field_below(caption))
        if field is None:
            fail(f"no field named {caption!r} in the form")
        click(field)
        if not within(5, lambda: (lambda f: f is not None and f.path == field.path)(focused())):
            fail(f"the field {caption!r} did not take the focus")
        subprocess.run(["xdotool", "type", "--delay", "10", SECRET], check=True)
        if not within(5, lambda: len(field.text() or "") == len(SECRET)):
            fail(f"typing into {caption!r} did not take: it holds {len(field.text() or '')} characters")
    check("form", secret_names=secrets, extra=extra)
    key("Escape")
    keep = within(10, lambda: (lambda f: f if f and f.name == texts["form_leave_keep"] else None)(focused()))
    check("question on leaving the form", extra=() if keep else
          [f"the safe answer {texts['form_leave_keep']!r} does not have the focus"])
    press(texts["form_leave_discard"], until=on_home)

    press(texts["settings"], until=lambda: find(texts["monitoring_systems"], "check box"))
    check("settings with the control room section", secret_names=secrets)
    press(texts["access_pin"], "check box", until=lambda: find(texts["set_pin"]))
    subprocess.run(["xdotool", "type", "--delay", "10", PIN], check=True)
    check("PIN dialog", secret_names=secrets, tab=True)
    press(texts["save"], until=lambda: find(texts["set_pin"]) is None)
    key("Escape")
    if not within(10, on_home):
        fail("Escape did not leave the settings")

    press(texts["alert_history"], until=lambda: find(texts["history_search"], "text"))
    check("alert history")
    key("Escape")
    if not within(10, on_home):
        fail("Escape did not leave the history")

    subprocess.run(["wmctrl", "-c", "Nubrela"], check=False)
    try:
        app.wait(20)
    except subprocess.TimeoutExpired:
        fail("the program did not end after its window was closed")
    app = start_program()
    wait_for(texts["enter_pin"], timeout=40)
    check("PIN lock", secret_names=secrets)


run.main(main)
