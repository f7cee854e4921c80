#!/usr/bin/env bash
# Checks what a test meets inside the private session, whatever the machine has installed and
# whatever the caller's desktop exports.
#   sealed_session.sh PRIVATE_SESSION
set -uo pipefail
session=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What the session's bus says, one section per line: the names it can activate, the names owned,
# and the answers to a call that would activate the desktop's file chooser portal, keyring and
# accessibility bus on a desktop's standard bus.
cat >"$work/inside.sh" <<'INSIDE'
bus() { dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus "$@" 2>&1; }
names() { bus "$1" | tr -s ' \n' '\n' | grep -v -e '^array$' -e '^\[$' -e '^\]$' -e '^$' -e '^:' | sort | paste -sd' '; }
echo "activatable: $(names org.freedesktop.DBus.ListActivatableNames)"
echo "owned: $(names org.freedesktop.DBus.ListNames)"
for name in org.freedesktop.portal.Desktop org.freedesktop.secrets org.a11y.Bus; do
    echo "start $name: $(bus org.freedesktop.DBus.StartServiceByName string:$name uint32:0 | tr '\n' ' ')"
done
echo "system bus: $(dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.Peer.Ping 2>&1 | head -1)"
echo "environment: $(env | grep -E '^(GTK_USE_PORTAL|XDG_CURRENT_DESKTOP|DESKTOP_SESSION|QT_QPA_PLATFORMTHEME|AT_SPI_BUS_ADDRESS|QT_ACCESSIBILITY)=' | sort | paste -sd' ')"
INSIDE
inside() { "$session" "$@" -- bash "$work/inside.sh"; }
line() { grep "^$1" <<<"$2" | head -1; }

# A desktop's environment, as a contributor's terminal passes it on.
export GTK_USE_PORTAL=1 XDG_CURRENT_DESKTOP=GNOME DESKTOP_SESSION=gnome QT_QPA_PLATFORMTHEME=gtk3 \
       AT_SPI_BUS_ADDRESS=unix:path=/nonexistent QT_ACCESSIBILITY=1

out=$(inside)
echo "$out"
[ "$(line activatable "$out")" = "activatable: org.freedesktop.DBus" ] &&
    ok "the bus can activate nothing of the machine's" ||
    fail "the bus can activate services the test did not start: $(line activatable "$out")"
line owned "$out" | grep -qw org.freedesktop.secrets &&
    ok "the session's own keyring serves the secret service" || fail "no keyring: $(line owned "$out")"
grep -q "start org.freedesktop.portal.Desktop: Error org.freedesktop.DBus.Error.ServiceUnknown" <<<"$out" &&
    ok "no file chooser portal is started" || fail "$(line "start org.freedesktop.portal" "$out")"
grep -q "start org.a11y.Bus: Error org.freedesktop.DBus.Error.ServiceUnknown" <<<"$out" &&
    ok "no accessibility bus is started unless asked for" || fail "$(line "start org.a11y" "$out")"
! grep -q "system bus: method return" <<<"$out" && ok "the machine's system bus is out of reach" ||
    fail "the machine's system bus answers: $(line "system bus" "$out")"
[ "$(line environment "$out")" = "environment: " ] && ok "the desktop's environment stays outside" ||
    fail "the desktop's environment leaks in: $(line environment "$out")"

out=$("$session" --no-keyring -- bash "$work/inside.sh")
grep -q "start org.freedesktop.secrets: Error org.freedesktop.DBus.Error.ServiceUnknown" <<<"$out" &&
    ok "without a keyring, none is started on demand" || fail "$(line "start org.freedesktop.secrets" "$out")"

# A test's own service folder is the only one besides the session's.
mkdir "$work/services"
printf '[D-BUS Service]\nName=org.nubrela.Test.Echo\nExec=/bin/false\n' >"$work/services/org.nubrela.Test.Echo.service"
out=$(inside --no-keyring --services "$work/services")
[ "$(line activatable "$out")" = "activatable: org.freedesktop.DBus org.nubrela.Test.Echo" ] &&
    ok "a test's own service folder is activatable, and only it" ||
    fail "with the test's services: $(line activatable "$out")"

out=$(inside --no-keyring --a11y)
line owned "$out" | grep -qw org.a11y.Bus && ok "--a11y starts the accessibility bus" ||
    fail "--a11y: no accessibility bus: $(line owned "$out")"

[ "$failures" = 0 ] || { echo "$failures checks failed" >&2; exit 1; }
