#!/usr/bin/env bash
# The alert tracking killed with SIGKILL right after it has shown a notification, again and again
# (run inside scripts/lib/private-session): after every kill a fresh process must find, for each
# system, every alert of its seen set in its unread list and no alert there twice. A kill between
# the notification and its commit may show that alert once more after the restart; it never
# leaves it missing from the list, nor in it twice.
#   kill_after_notify.sh PATH/TO/nubrela-store-stress [ROUNDS]
set -uo pipefail
stress=$1 rounds=${2:-50}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

aimed=0 notified=0
for round in $(seq "$rounds"); do
    : >"$work/out"
    "$stress" alerts-notify >"$work/out" 2>"$work/err" &
    pid=$!
    # Aimed at the moment after the Nth notification of this run, N from 1 to 4, then 0-80 ms on.
    wanted=$((1 + RANDOM % 4))
    while [ "$(grep -c '^notified' "$work/out")" -lt "$wanted" ]; do
        kill -0 "$pid" 2>/dev/null || fail "round $round: the loop ended by itself: $(cat "$work/out" "$work/err")"
        sleep 0.002
    done
    sleep "0.0$(printf '%02d' $((RANDOM % 81)))"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    aimed=$((aimed + 1))
    notified=$((notified + $(grep -c '^notified' "$work/out")))
    result=$("$stress" alerts-rule 2>&1) || fail "round $round: after a kill the alert data breaks the rule: $result"
done
echo "kills aimed after a notification: $aimed, notifications shown: $notified; $result"
