#!/usr/bin/env bash
# The source checks on a copy of the tree: clean, they pass; with each violation planted once,
# the check that keeps that rule fails and names it.
#   planted_violations.sh ROOT
set -euo pipefail
root=$(cd "$1" && pwd)
checks=$root/scripts/lib
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
for folder in app host watch tools tests bench; do cp -r "$root/$folder" "$copy/"; done
cp "$root/CONTRIBUTING.md" "$copy/"
# Build folders inside the copied ones are not sources.
find "$copy" -name CMakeCache.txt -execdir rm -rf -- {} + 2>/dev/null || true

failures=0
run_all() {
    "$checks/check-layers" "$copy" && "$checks/check-posix-includes" "$copy" && "$checks/check-signal-waits" "$copy"
}
if ! out=$(run_all 2>&1); then
    echo "the checks fail on the clean copy:"
    echo "$out"
    exit 1
fi

# expect_failure CHECK FILE LINE TEXT: plants LINE into FILE (a new file when it is missing), runs
# CHECK on the copy, wants it to fail naming TEXT, and takes the line out again.
expect_failure() {
    local check=$1 file=$copy/$2 line=$3 text=$4 saved=""
    mkdir -p "$(dirname "$file")"
    [ -f "$file" ] && saved=$(mktemp) && cp "$file" "$saved"
    printf '%s\n' "$line" >>"$file"
    local out status=0
    out=$("$checks/$check" "$copy" 2>&1) || status=$?
    if [ "$status" = 0 ] || ! grep -qF -- "$text" <<<"$out"; then
        echo "FAIL: $check passed or did not name '$text' with '$line' in $2:"
        echo "$out" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok: $check fails on '$line' in $2"
    fi
    if [ -n "$saved" ]; then mv "$saved" "$file"; else rm -f "$file"; fi
}

# The folder that holds the screens' frame, wherever the screens live.
screens=$(cd "$copy" && dirname "$(find app -name services.h -not -path '*/testing/*' | head -1)")
expect_failure check-layers app/models/uuid.cpp '#include "app/screens/services.h"' "app/models/uuid.cpp"
expect_failure check-layers app/models/uuid.cpp '#include <app/screens/services.h>' "app/models/uuid.cpp"
expect_failure check-layers app/models/uuid.cpp '#include "../screens/services.h"' "app/models/uuid.cpp"
expect_failure check-layers app/service/unit_exchange.cpp '#include "app/monitoring/status_monitor.h"' "unit_exchange.cpp"
expect_failure check-layers "$screens/services.cpp" '#include "app/platform/keychain_secure_store.h"' "keeps inside"
expect_failure check-layers "$screens/services.cpp" '#include "app/platform/testing/fake_secure_store.h"' "keeps inside"
expect_failure check-layers app/platform/alert_history_queries.cpp '#include "testing/fake_secure_store.h"' "keeps inside"
expect_failure check-layers app/reports/report.cpp '#include "app/models/uuid.h"' "app/reports/ holds sources but is not in the table"
expect_failure check-layers lib/helper.cpp 'int helper();' "lib/ holds sources but is not in the table"
expect_failure check-signal-waits watch/planted.cpp 'auto planted = qCoro(&object, &QObject::destroyed);' "watch/planted.cpp"
expect_failure check-posix-includes app/models/uuid.cpp 'void planted(int pid) { ::kill(pid, 15); }' "app/models/uuid.cpp"
expect_failure check-posix-includes watch/watch_service.cpp 'void planted(int pid) { kill(pid, SIGKILL); }' "watch/watch_service.cpp"
expect_failure check-posix-includes host/main.cpp 'static const bool planted = setsid() > 0;' "host/main.cpp"
expect_failure check-posix-includes watch/main.cpp '#include <termios.h>' "watch/main.cpp"

# What the rules allow still passes: the fakes of the screens' tests, a POSIX call in posix/.
printf '%s\n' '#include "app/platform/testing/fake_secure_store.h"' >>"$copy/$screens/testing/test_platform.h"
printf '%s\n' 'void planted(int pid) { ::kill(pid, 15); }' >>"$copy/watch/posix/termination_signals.cpp"
if ! out=$(run_all 2>&1); then
    echo "FAIL: an allowed include or call fails:"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
fi
[ "$failures" = 0 ] || { echo "$failures planted violations were not caught"; exit 1; }
echo "every planted violation fails its check"
