#!/usr/bin/env bash
# The real program in a fresh private desktop (run inside scripts/lib/private-session --xvfb):
# its window appears titled "Nubrela", is maximised once its first frame is drawn, the splash
# leads to the home screen without the toolkit's registration warnings on stderr, a second start
# raises the first and ends with 0, one from another login of the same home shows why it ends
# and ends with 1, and closing the window ends the program with 0.
#   program_e2e.sh PATH/TO/nubrela PATH/TO/app/assets/lang/it.json
set -uo pipefail
program=$1 texts=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid=
fail() { echo "FAIL: $*" >&2; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }
text() { /usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$texts" "$1"; }
names() { /usr/bin/python3 "$here/a11y_names.py" Nubrela 2>/dev/null; }
# Polls a condition for up to $1 tenths of a second.
within() { local n=$1; shift; for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done; return 1; }

openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null; rm -rf "$work"' EXIT
within 50 wmctrl -m >/dev/null 2>&1 || fail "the window manager did not start"

# A real X window, whatever platform the caller's environment asks Qt for.
[ -n "${DISPLAY:-}" ] || fail "no X display: run inside scripts/lib/private-session --xvfb"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NUBRELA_REPORT_FIRST_FRAME=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
"$program" >"$work/out" 2>"$work/err" &
pid=$!

within 300 grep -q '^first-frame$' "$work/err" || fail "no first frame; stderr: $(cat "$work/err")"
window_id() { wmctrl -l | awk '{ name = ""; for (i = 4; i <= NF; i++) name = name (i > 4 ? " " : "") $i; if (name == "Nubrela") print $1 }' | head -1; }
within 50 test -n "$(window_id)" || fail "no window titled Nubrela"
win=$(window_id)
maximised() { xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT &&
              xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
within 50 maximised || fail "not maximised: $(xprop -id "$win" _NET_WM_STATE)"
echo "ok: window \"Nubrela\" shown maximised after its first frame"

# A fresh store has no systems and no PIN: after the splash's 2 seconds the home screen shows
# its empty-list text and the splash's lines are gone.
empty=$(text no_configs) legal=$(text all_rights_reserved)
on_home() { local shown; shown=$(names); grep -qxF "$empty" <<<"$shown" && ! grep -qxF "$legal" <<<"$shown"; }
within 200 on_home || fail "the splash did not lead to the home screen; shown: $(names | tr '\n' '|')"
echo "ok: the splash led to the home screen"
# Start-up is measured to the home screen drawn: reported once, after the splash's first frame.
within 50 grep -q '^home-drawn$' "$work/err" || fail "the home screen's frame was not reported; stderr: $(cat "$work/err")"
[ "$(grep -E '^(first-frame|home-drawn)$' "$work/err" | tr '\n' ' ')" = "first-frame home-drawn " ] ||
    fail "frames reported out of order or more than once: $(grep -E '^(first-frame|home-drawn)$' "$work/err" | tr '\n' ' ')"
echo "ok: the home screen's first frame reported after the splash's"

# The toolkit's registration warnings are not the operator's business.
! grep -q 'is neither a QObject' "$work/err" || fail "toolkit warnings on stderr: $(grep 'is neither' "$work/err")"
echo "ok: no toolkit registration warnings on stderr"

xdotool windowminimize "$win"
within 30 bash -c "xprop -id $win _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN" || echo "note: minimise not confirmed"
timeout 20 "$program" >"$work/out2" 2>"$work/err2"
second=$?
[ "$second" = 0 ] || fail "the second start ended with $second: $(cat "$work/err2")"
kill -0 "$pid" 2>/dev/null || fail "the first copy ended when the second started"
within 50 bash -c "! xprop -id $win _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN" || fail "the first window was not raised"
[ "$(wmctrl -l | grep -c ' Nubrela$')" = 1 ] || fail "more than one window"
echo "ok: a second start raised the first and ended with 0"

# A second login of the same home has a runtime folder of its own: it cannot reach the first copy
# and must not run a second one on the same data; it says why it ends.
# Started from a menu it has no terminal, so it says why in a window of its own, then ends with 1.
login2="$work/runtime2"
mkdir -m 700 "$login2"
XDG_RUNTIME_DIR="$login2" timeout 60 "$program" >"$work/out4" 2>"$work/err4" &
elsewhere=$!
why=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["another_login_text"].replace("%1", sys.argv[2]).replace("%2", sys.argv[3]))' "$texts" "$pid" "$(hostname)")
notice_title=$(text another_login_title)
says_why() { local shown; shown=$(names); grep -qxF "$why" <<<"$shown"; }
within 300 says_why || fail "another login's start showed no notice; shown: $(names | tr '\n' '|'); stderr: $(cat "$work/err4")"
[ "$(wmctrl -l | grep -c ' Nubrela$')" = 1 ] || fail "another login opened a second window on the same data"
grep -q 'another copy of this profile runs' "$work/err4" || fail "another login's start did not log why it ended: $(cat "$work/err4")"
wmctrl -c "$notice_title" || fail "no window titled \"$notice_title\": $(wmctrl -l)"
wait "$elsewhere"
code=$?
[ "$code" = 1 ] || fail "a start from another login ended with $code once its notice was closed"
kill -0 "$pid" 2>/dev/null || fail "the first copy ended when another login started one"
echo "ok: a start from another login of the same home shows why it ends and ends with 1"

# Another profile is another set of data: it runs beside the first with a window of its own.
"$program" --profile other >"$work/out3" 2>"$work/err3" &
other=$!
windows_are() { [ "$(wmctrl -l | grep -c ' Nubrela$')" = "$1" ]; }
within 300 windows_are 2 || fail "a start with another profile opened no window of its own: $(cat "$work/err3")"
kill -0 "$other" 2>/dev/null || fail "the start with another profile ended"
kill "$other"
wait "$other" 2>/dev/null
within 50 windows_are 1 || fail "the other profile's window stayed"
echo "ok: another profile runs beside the first"

# Nothing on the terminal the operator cannot act on: the browser engine's start-up report,
# Chromium's own error lines, binding loops of the views.
noise='qt\.webenginecontext|ERROR:[A-Za-z0-9_]+\.cc|Binding loop detected'
! grep -qE "$noise" "$work/err" "$work/err2" "$work/err3" || fail "noise on the terminal: $(grep -hE "$noise" "$work/err" "$work/err2" "$work/err3")"
echo "ok: a quiet terminal"

wmctrl -i -c "$win"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running after its window was closed"
wait "$pid"
code=$?
[ "$code" = 0 ] || fail "exit code $code after closing; stderr: $(cat "$work/err")"
echo "ok: closing the window ended the program with 0"
