#!/usr/bin/env bash
# Starts UNITS simulated units as their own processes and runs the soak monitor against them for
# SECONDS (run inside scripts/lib/private-session). The units stop when it ends.
#   soak.sh PATH/TO/nubrela-unit-sim PATH/TO/soak_monitor SECONDS [UNITS] [WARMUP_SECONDS]
set -uo pipefail
sim=$1 monitor=$2 seconds=$3 units=${4:-50} warmup=${5:-60}
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
for i in $(seq "$units"); do
    "$sim" --port 0 >"$work/unit-$i.log" 2>&1 &
    pids+=($!)
done
: >"$work/ports"
for i in $(seq "$units"); do
    for _ in $(seq 100); do grep -q 'listening on' "$work/unit-$i.log" && break; sleep 0.05; done
    port=$(sed -n 's/.*listening on .*:\([0-9]*\)$/\1/p' "$work/unit-$i.log")
    [ -n "$port" ] || { echo "FAIL: unit $i did not start: $(cat "$work/unit-$i.log")" >&2; exit 1; }
    echo "$port" >>"$work/ports"
done
"$monitor" "$work/ports" "$seconds" "$warmup"
status=$?
for i in $(seq "$units"); do
    kill -0 "${pids[$((i - 1))]}" 2>/dev/null || { echo "FAIL: simulated unit $i died" >&2; status=1; }
done
exit $status
