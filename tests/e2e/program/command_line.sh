#!/usr/bin/env bash
# The program's command line where no display exists: help and version answer with 0 on standard
# output, and a wrong command line ends with 2 and says why, before anything is opened.
#   command_line.sh PATH/TO/nubrela
set -uo pipefail
program=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
# No display at all, and the platform that needs one: a start that reached the window would fail.
run() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb NUBRELA_PROFILE= timeout 20 "$program" "$@" >"$out" 2>"$err"; }
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

for help in --help -h; do
    run "$help"; code=$?
    [ "$code" = 0 ] || fail "$help ended with $code: $(cat "$err")"
    grep -q -- '--profile <NAME>' "$out" && grep -q -- '--hidden' "$out" && grep -q -- '--version' "$out" ||
        fail "$help does not list the options: $(cat "$out")"
    [ ! -s "$err" ] || fail "$help wrote to standard error: $(cat "$err")"
done
echo "ok: --help lists the options, without a display"

run --version; code=$?
[ "$code" = 0 ] || fail "--version ended with $code: $(cat "$err")"
grep -qE '^nubrela [0-9]+\.[0-9]+\.[0-9]+' "$out" || fail "--version printed: $(cat "$out")"
echo "ok: --version prints $(cat "$out")"

# Each wrong command line, and a word its message must hold.
while IFS='|' read -r arguments word; do
    # shellcheck disable=SC2086
    run $arguments; code=$?
    [ "$code" = 2 ] || fail "'$arguments' ended with $code (want 2): $(cat "$err")"
    grep -qi -- "$word" "$err" || fail "'$arguments' says: $(cat "$err")"
    [ ! -s "$out" ] || fail "'$arguments' wrote to standard output: $(cat "$out")"
done <<'CASES'
--bogus|unknown option
--profile good --profile other|twice
--profile good --profile=a/b|twice
--hidden --hidden|twice
--profile a/b|may hold only
--profile|missing value
stray|unexpected argument
CASES
echo "ok: unknown, repeated and wrong options end with 2 and say why"
