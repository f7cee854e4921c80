#!/usr/bin/env bash
# The configuration store killed with SIGKILL while it saves, again and again at random moments
# (run inside scripts/lib/private-session): after every kill a fresh process must load a complete
# list, the one of the last confirmed save or a later one, never a damaged or empty one.
#   kill_while_saving.sh PATH/TO/nubrela-store-stress [KILLS]
set -uo pipefail
stress=$1 kills=${2:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
step=0 complete=0 longest=0
for round in $(seq "$kills"); do
    "$stress" loop "$step" >"$work/out" 2>"$work/err" &
    pid=$!
    # A random moment from 50 to 650 ms in: early ones land in the first load and save, late ones
    # deep in the loop.
    sleep "0.$(printf '%03d' $((50 + RANDOM % 600)))"
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "FAIL: round $round: the save loop ended by itself: $(cat "$work/out" "$work/err")" >&2
        exit 1
    fi
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    confirmed=$(sed -n 's/^saved //p' "$work/out" | tail -1)
    confirmed=${confirmed:-$step}
    result=$("$stress" check "$confirmed" 2>&1) || {
        echo "FAIL: round $round: after a kill with step $confirmed confirmed the list loaded as: $result" >&2
        exit 1
    }
    read -r _ step records <<<"$result"
    complete=$((complete + 1))
    saves=$(grep -c '^saved' "$work/out")
    [ "$saves" -gt "$longest" ] && longest=$saves
done
echo "kills: $kills, complete lists after a kill: $complete, damaged or empty: 0; last list: step $step, $records records; most saves in one run: $longest"
