#!/usr/bin/env bash
# scripts/run stops its three simulated units on every way out: the window closed (the program
# ends with 0), Ctrl-C in the terminal (SIGINT to the whole group) and the program crashing. The
# program is a stand-in that ends as told; the units and the demo list are the build's own.
# Inside scripts/lib/private-session (the demo list goes into its keyring).
#   run_stops_units.sh PATH/TO/scripts/run BUILD_DIR
set -uo pipefail
run_script=$1 build=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
# Units a failing scripts/run left behind are found by this test's own temporary path, then
# ended by their process ids, so a failure does not leave them listening.
leftovers() { pgrep -f "^$work/build/tools/unit-sim/" || true; }
trap 'for p in $(leftovers); do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
within() { local n=$1; shift; for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done; return 1; }

# A build folder holding the real tools and a stand-in for the program.
fake="$work/build"
mkdir -p "$fake/tools/unit-sim" "$fake/tools/demo-config" "$fake/host"
ln -s "$build/tools/unit-sim/nubrela-unit-sim" "$fake/tools/unit-sim/"
ln -s "$build/tools/demo-config/nubrela-demo-config" "$fake/tools/demo-config/"
cat >"$fake/host/nubrela" <<'STUB'
#!/usr/bin/env bash
: >"$STAND_IN_STARTED"
# Runs until the test says how to end (or a signal ends it first).
while [ ! -e "$STAND_IN_STARTED.end" ]; do sleep 0.05; done
case "$STAND_IN_ENDING" in
    close) exit 0 ;;
    crash) kill -SEGV $$ ;;
esac
STUB
chmod +x "$fake/host/nubrela"

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

for ending in close interrupted crash; do
    log="$work/run-$ending.log"
    export STAND_IN_STARTED="$work/started-$ending" STAND_IN_ENDING=$ending
    # Its own session and group, with Ctrl-C's signal not ignored, as a terminal runs a command (a
    # command this shell starts in the background would inherit an ignored SIGINT).
    NUBRELA_RUN_PREBUILT=1 NUBRELA_BUILD_DIR="$fake" /usr/bin/python3 -c \
        'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.setsid(); os.execv(sys.argv[1], sys.argv[1:])' \
        "$run_script" >"$log" 2>&1 &
    script=$!
    within 300 test -e "$STAND_IN_STARTED" || fail "$ending: the program was never started: $(cat "$log")"
    ports=$(sed -n 's/^Demo profile: units on 127\.0\.0\.1:\([0-9]*\) (sound), :\([0-9]*\) .*, :\([0-9]*\) (wrong password).*/\1 \2 \3/p' "$log")
    [ "$(wc -w <<<"$ports")" = 3 ] || fail "$ending: no unit ports in: $(cat "$log")"
    for port in $ports; do listening "$port" || fail "$ending: the unit on $port is not listening while the program runs"; done
    if [ "$ending" = interrupted ]; then kill -INT -- "-$script"; else : >"$STAND_IN_STARTED.end"; fi
    wait "$script"
    code=$?
    for port in $ports; do
        ! listening "$port" || fail "$ending: the unit on $port still listens after scripts/run ended with $code"
    done
    echo "ok: $ending: scripts/run ended with $code and no unit listens"
done
