#!/usr/bin/env bash
# The stores killed with SIGKILL while they save, again and again at random moments (run inside
# scripts/lib/private-session): after every kill a fresh process must load complete data, that of
# the last confirmed save or a later one, never damaged or empty. First the configuration list in
# the secure store; then the alert data in its database, where each system's unread list and
# signature set must be those of its last confirmed write or of the write under way; then the
# one-time move of alert data out of an older INI file, killed while it runs, which must lose
# nothing.
#   kill_while_saving.sh PATH/TO/nubrela-store-stress [KILLS]
set -uo pipefail
stress=$1 kills=${2:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# kill_loop LOOP CHECK: rounds of LOOP killed at random, each checked by CHECK from the last
# confirmed step; prints a summary.
kill_loop() {
    local loop=$1 check=$2 step=0 complete=0 longest=0 result records round confirmed saves
    for round in $(seq "$kills"); do
        "$stress" "$loop" "$step" >"$work/out" 2>"$work/err" &
        pid=$!
        # A random moment from 50 to 650 ms in: early ones land in the first load and save, late
        # ones deep in the loop.
        sleep "0.$(printf '%03d' $((50 + RANDOM % 600)))"
        kill -0 "$pid" 2>/dev/null ||
            fail "$loop round $round: the save loop ended by itself: $(cat "$work/out" "$work/err")"
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null
        confirmed=$(sed -n 's/^saved //p' "$work/out" | tail -1)
        confirmed=${confirmed:-$step}
        result=$("$stress" "$check" "$confirmed" 2>&1) ||
            fail "$loop round $round: after a kill with step $confirmed confirmed the data loaded as: $result"
        read -r _ step records <<<"$result"
        complete=$((complete + 1))
        saves=$(grep -c '^saved' "$work/out")
        [ "$saves" -gt "$longest" ] && longest=$saves
    done
    echo "$loop: kills: $kills, complete after a kill: $complete, damaged or empty: 0; last: step $step, $records records; most saves in one run: $longest"
}

kill_loop loop check

"$stress" alerts-seed >/dev/null || fail "the older INI file could not be written"
kill_loop alerts-loop alerts-check

moves=20 cut=0
ini="$XDG_CONFIG_HOME/Nubrela/Nubrela.ini"
for round in $(seq "$moves"); do
    "$stress" alerts-seed >/dev/null || fail "the older INI file could not be written"
    "$stress" alerts-check 0 >"$work/out" 2>&1 &
    pid=$!
    # The move runs within the first tens of milliseconds of the opening.
    sleep "0.$(printf '%03d' $((RANDOM % 80)))"
    kill -KILL "$pid" 2>/dev/null && cut=$((cut + 1))
    wait "$pid" 2>/dev/null
    result=$("$stress" alerts-check 0 2>&1) || fail "move round $round: after a kill the alert data loaded as: $result"
    ! grep -q '^nbr_' "$ini" || fail "move round $round: alert keys left in the INI file after a whole move"
done
echo "move out of the INI file: $moves rounds, $cut of them killed while opening, nothing lost"
