#!/usr/bin/env bash
# scripts/bench's closing table, from benchmark outputs written here: a figure within its goal is
# shown and passes, one over it is marked, and a program with a failed step (its exit, or a
# benchmark that reported an error while the program ended well) shows none of its figures, names
# the step and fails the run, at either round trip.
#   bench_summary.sh PATH/TO/scripts/lib/bench-summary
set -uo pipefail
summary=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# program FOLDER NAME OUTPUT [STEP_IN_ERROR] [failed]
program() {
    local folder="$work/$1" name=$2 output=$3 step=${4:-} failed=${5:-}
    mkdir -p "$folder"
    printf '%s\n' "$output" >"$folder/$name.txt"
    : >"$folder/$name.err"
    local runs='{"name": "BM_Sound", "real_time": 1}'
    [ -n "$step" ] && runs="$runs, {\"name\": \"$step\", \"error_occurred\": true, \"error_message\": \"x\"}"
    echo "{\"benchmarks\": [$runs]}" >"$folder/$name.json"
    [ -z "$failed" ] || : >"$folder/$name.failed"
}

# case | programs (folder^name^output^step^failed, ';' between)  | expected status | lines that must show | lines that must not
# clang-format off
cases=(
"met|loopback^bench_a^idle CPU: 2.10 % (goal <= 3 %)^^|0|bench_a: idle CPU +2.1 % +<= 3 %$|MISSED"
"missed|loopback^bench_a^start-up: nubrela 30 ms, bare 20 ms, ratio 1.50 (goal <= 1.2)^^|1|bench_a: start-up +1.500 +<= 1.2   MISSED|FAILED"
"read only|loopback^bench_a^resident size: 80.0 MB (no goal)^^|0|bench_a: resident size +80 MB +none|MISSED"
"failed exit|loopback^bench_a^resident size: 80.0 MB (goal <= 100 MB)^^failed;loopback^bench_b^cycle: 5.0 ms (goal <= 9 ms)^^|1|bench_a \(loopback\) FAILED in \(the program's exit\)|bench_a: resident"
"failed step|loopback^bench_a^search: 3.0 ms (goal <= 25 ms)^BM_Scroll^|1|bench_a \(loopback\) FAILED in BM_Scroll, none|bench_a: search"
"failed delayed|loopback^bench_a^cycle: 5.0 ms (goal <= 9 ms)^^;delayed^bench_a^cycle: 50.0 ms (goal <= 9 ms)^^failed|1|bench_a \(50 ms\) FAILED|50.0 ms|MISSED"
)
# clang-format on

for row in "${cases[@]}"; do
    IFS='|' read -r title programs expected shown hidden <<<"$row"
    rm -rf "${work:?}"/*
    mkdir -p "$work/loopback" "$work/delayed"
    IFS=';' read -ra list <<<"$programs"
    for entry in "${list[@]}"; do
        IFS='^' read -r folder name output step failed <<<"$entry"
        program "$folder" "$name" "$output" "$step" "$failed"
    done
    rtt=
    [ -n "$(ls "$work/delayed")" ] && rtt=50
    text=$(python3 "$summary" "$work" "$rtt" 2>&1)
    status=$?
    [ "$status" = "$expected" ] || fail "$title: exit $status, expected $expected; printed:"$'\n'"$text"
    grep -Eq "$shown" <<<"$text" || fail "$title: no line matching '$shown' in:"$'\n'"$text"
    if [ -n "$hidden" ] && grep -Eq "$hidden" <<<"$(grep -v 'output ends with' <<<"$text" | grep -v '^  ')"; then
        fail "$title: a line matching '$hidden' is shown in:"$'\n'"$text"
    fi
    echo "ok: $title"
done
