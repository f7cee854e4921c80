#!/usr/bin/env bash
# The program's command line where no display exists: help and version answer with 0 on standard
# output, and a wrong command line ends with 2 and says why, before anything is opened.
# The manual page names every option the help lists, and says what the README says of copies.
# Every program and every manual page writes the version the one way the About dialog does.
#   command_line.sh PATH/TO/nubrela PATH/TO/nubrela.1.in PATH/TO/README.md \
#                   PATH/TO/nubrela-watch PATH/TO/nubrela-unit-check BUILT/MAN/FOLDER
set -uo pipefail
program=$1 manual=$2 readme=$3 watcher=$4 unit_check=$5 built_manuals=$6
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
    head -n 1 "$out" | grep -qx 'Usage: nubrela \[options\]' || fail "$help begins: $(head -n 1 "$out")"
done
echo "ok: --help names the program and lists the options, without a display"

run --version; code=$?
[ "$code" = 0 ] || fail "--version ended with $code: $(cat "$err")"
grep -qxE 'nubrela [0-9]+\.[0-9]+\.[0-9]+ \(build [0-9]+\)' "$out" || fail "--version printed: $(cat "$out")"
echo "ok: --version prints $(cat "$out")"
version=$(sed 's/^nubrela //' "$out")
for other in "$watcher" "$unit_check"; do
    name=$(basename "$other")
    printed=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$other" --version 2>&1)
    [ "$printed" = "$name $version" ] || fail "$name --version printed '$printed', want '$name $version'"
done
for page in nubrela.1 nubrela-watch.1 nubrela-unit-check.1; do
    grep -qF "\"nubrela $version\"" "$built_manuals/$page" ||
        fail "the manual page $page names: $(head -n 1 "$built_manuals/$page")"
done
echo "ok: the watcher, the unit check and the manual pages write the version as $version"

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

run --help
for option in $(grep -oE -- '--[a-z][a-z-]*' "$out" | sort -u); do
    grep -qF -- "$(sed 's/-/\\-/g' <<<"$option")" "$manual" || fail "the manual page does not name $option"
done
grep -q 'One Nubrela runs per profile' "$readme" || fail "the README no longer says one copy runs per profile"
grep -q 'One copy runs per profile' "$manual" || fail "the manual page does not say one copy runs per profile"
! grep -qi 'only one copy runs' "$manual" || fail "the manual page still says only one copy runs"
echo "ok: the manual page names every option and says what the README says of copies"
