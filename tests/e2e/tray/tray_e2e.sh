#!/usr/bin/env bash
# The real program with "keep watching when the window is closed" on, in a fresh private desktop
# whose panel is a fake StatusNotifierWatcher (run inside scripts/lib/private-session --xvfb):
# its tray item registers, closing the window leaves it running and polling the unit, opening it
# again gives it back maximised with the cards' last statuses and counts at once, and "quit" in the
# tray's menu ends it with 0.
#   tray_e2e.sh PATH/TO/nubrela PATH/TO/nubrela-unit-sim PATH/TO/nubrela-demo-config PATH/TO/it.json
set -uo pipefail
program=$1 sim=$2 democonfig=$3 texts=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
pid=
fail() { echo "FAIL: $*" >&2; exit 1; }
trap 'for p in "${pids[@]}" $pid; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
text() { /usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$texts" "$1"; }
within() { local n=$1; shift; for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done; return 1; }

openbox >/dev/null 2>&1 &
pids+=($!)
within 50 wmctrl -m >/dev/null 2>&1 || fail "the window manager did not start"
/usr/bin/python3 "$here/fake_watcher.py" "$work/items" &
pids+=($!)
within 50 test -e "$work/items" || fail "the fake tray did not start"

"$sim" --port 0 --alerts 2 >"$work/sim.log" 2>&1 &
pids+=($!)
within 50 grep -q 'listening on' "$work/sim.log" || fail "the unit did not start: $(cat "$work/sim.log")"
port=$(sed -n 's/.*listening on .*:\([0-9]*\)$/\1/p' "$work/sim.log")
more_requests_than() { [ "$(requests)" -gt "$1" ]; }
requests() { curl -s "http://127.0.0.1:$port/__sim/requests" | /usr/bin/python3 -c 'import json,sys; print(sum(1 for r in json.load(sys.stdin) if r.get("kind") == "status"))'; }
"$democonfig" "$work/config.nbr" "$port" "$port" "$port" --into-stores || fail "the systems could not be stored"
printf 'keep_watching_when_closed=true\n' >>"$XDG_CONFIG_HOME/Nubrela/Nubrela.ini"

# A real X window, whatever platform the caller's environment asks Qt for.
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NUBRELA_REPORT_FIRST_FRAME=1 \
       QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
"$program" >"$work/out" 2>"$work/err" &
pid=$!
within 300 grep -q '^first-frame$' "$work/err" || fail "no first frame; stderr: $(cat "$work/err")"
within 100 test -s "$work/items" || fail "no tray item registered"
read -r item path <"$work/items"
tooltip=$(/usr/bin/python3 "$here/tray_item.py" "$item" "$path" tooltip) || fail "the tray item has no tooltip"
case "$tooltip" in Nubrela*) ;; *) fail "unexpected tooltip: $tooltip" ;; esac
echo "ok: the tray item registered, tooltip \"$tooltip\""

window_id() { wmctrl -l | awk '{ name = ""; for (i = 4; i <= NF; i++) name = name (i > 4 ? " " : "") $i; if (name == "Nubrela") print $1 }' | head -1; }
window_shown() { [ -n "$(window_id)" ]; }
window_gone() { [ -z "$(window_id)" ]; }
within 50 window_shown || fail "no window titled Nubrela"
# The splash leads to the home screen, whose monitoring asks the unit for its status; the sound
# unit's card turns green and its bell counts the unit's two alerts.
within 300 more_requests_than 0 || fail "the unit was never asked for its status"
green_with_count() { /usr/bin/python3 "$here/shown_at_once.py" "Demo - sound unit" 4CAF50 2 "$@" >"$work/seen" 2>&1; }
green_with_count 60 || fail "the card never showed its status and count: $(cat "$work/seen")"
card=$(tail -1 "$work/seen")
maximised() { xprop -id "$(window_id)" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT &&
              xprop -id "$(window_id)" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
within 50 maximised || fail "not maximised at start"
wmctrl -i -c "$(window_id)"
within 50 window_gone || fail "the window did not go when closed"
closed=$(requests)
# A cycle every 10 seconds: the next one comes after the close.
within 250 more_requests_than "$closed" ||
    fail "no status request after the window was closed ($closed before)"
kill -0 "$pid" 2>/dev/null || fail "the program ended when its window was closed"
echo "ok: the window closed to the tray and the unit is still polled"

# Opened again: as it was left, the very screen that kept watching, with what its cards showed.
/usr/bin/python3 "$here/tray_item.py" "$item" "$path" activate || fail "the icon could not be activated"
within 50 window_shown || fail "activating the icon did not bring the window back"
within 50 maximised || fail "the window came back not maximised: $(xprop -id "$(window_id)" _NET_WM_STATE)"
green_with_count 5 "$card" || fail "the reopened window did not show the last status and count at once: $(cat "$work/seen")"
echo "ok: activating the icon opened the window again, maximised, with the last statuses and counts"

/usr/bin/python3 "$here/tray_item.py" "$item" "$path" click "$(text tray_quit)" || fail "quit could not be chosen"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running after quit"
wait "$pid"
code=$?
pid=
[ "$code" = 0 ] || fail "exit code $code after quit; stderr: $(cat "$work/err")"
echo "ok: quit from the tray's menu ended the program with 0"
