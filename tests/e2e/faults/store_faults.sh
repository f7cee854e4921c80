#!/usr/bin/env bash
# The stores failing under the real providers (run inside scripts/lib/private-session): the
# preferences file made unwritable, the disk full, the secure store locked and gone. Each time the
# operation reports its failure, nothing hangs, and everything stored before is still there after.
#   store_faults.sh PATH/TO/nubrela-store-stress
set -uo pipefail
# As root the mounts below go into a mount namespace of their own, so none outlives the test.
if [ "$(id -u)" = 0 ] && [ -z "${NUBRELA_FAULTS_NAMESPACE:-}" ] && unshare -m true 2>/dev/null; then
    NUBRELA_FAULTS_NAMESPACE=1 exec unshare -m --propagation private "$0" "$@"
fi
stress=$1
work=$(mktemp -d)
mounts=()
cleanup() { for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Every operation of the helper must end promptly, whatever the store does.
run() { timeout 30 "$stress" "$@"; }
expect_ok() { local out; out=$(run "$@") || fail "$* failed: $out"; echo "$out"; }
expect_refused() { local out; out=$(run "$@") && fail "$* reported success: $out"; [ $? = 124 ] && fail "$* hung"; echo "$out"; }
can_mount() { [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=16k tmpfs "$work" 2>/dev/null && umount "$work"; }

expect_ok add "Sistema A" >/dev/null
expect_ok pref-write language_code en >/dev/null
prefs_dir="$XDG_CONFIG_HOME/Nubrela"
[ -f "$prefs_dir/Nubrela.ini" ] || fail "no preferences file at $prefs_dir/Nubrela.ini"

# The preferences file made unwritable: the change is refused and the stored value stays.
if [ "$(id -u)" != 0 ]; then
    chmod a-w "$prefs_dir" "$prefs_dir/Nubrela.ini"
    undo_readonly() { chmod u+w "$prefs_dir" "$prefs_dir/Nubrela.ini"; }
elif can_mount; then
    mount --bind "$prefs_dir" "$prefs_dir" && mounts=("$prefs_dir" "${mounts[@]}")
    mount -o remount,ro,bind "$prefs_dir" || fail "cannot make $prefs_dir read-only"
    undo_readonly() { umount "$prefs_dir"; mounts=("${mounts[@]:1}"); }
else
    undo_readonly=
fi
if declare -F undo_readonly >/dev/null; then
    expect_refused pref-write language_code it >/dev/null
    [ "$(run pref-read language_code)" = en ] || fail "the stored language was lost on an unwritable file"
    expect_ok load >/dev/null
    undo_readonly
    echo "ok: an unwritable preferences file refuses the change and keeps the stored value"
else
    echo "skipped: an unwritable preferences file (running as root without permission to mount)"
fi

# The disk full: preferences on a small tmpfs that is then filled up.
if can_mount; then
    full="$work/full"
    mkdir -p "$full"
    mount -t tmpfs -o size=256k tmpfs "$full" && mounts=("$full" "${mounts[@]}")
    XDG_CONFIG_HOME="$full" expect_ok pref-write language_code en >/dev/null
    dd if=/dev/zero of="$full/filler" bs=4k 2>/dev/null
    big=$(head -c 60000 /dev/zero | tr '\0' x)
    XDG_CONFIG_HOME="$full" expect_refused pref-write nbr_unread_alerts_x "$big" >/dev/null
    [ "$(XDG_CONFIG_HOME="$full" run pref-read language_code)" = en ] || fail "the preferences file was damaged on a full disk"
    echo "ok: a full disk refuses the change and keeps the stored preferences"
else
    echo "skipped: the full disk (no permission to mount a tmpfs)"
fi

# The secure store locked: loading and saving fail promptly with a reason; once unlocked the list
# is all there.
gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
    --method org.freedesktop.Secret.Service.Lock "['/org/freedesktop/secrets/aliases/default']" >/dev/null ||
    fail "cannot lock the keyring"
out=$(expect_refused load) || exit 1
grep -q '^storeError 0 .' <<<"$out" || fail "a locked store was not reported as a store error with a reason: $out"
expect_refused add "Sistema B" >/dev/null
eval "$(printf '\n' | gnome-keyring-daemon --replace --unlock --components=secrets --daemonize 2>/dev/null)"
for _ in $(seq 50); do out=$(run load) && break; sleep 0.1; done
[ "$out" = "loaded 1 " ] || fail "after unlocking the list is not the stored one: $out"
echo "ok: a locked secure store is reported, nothing is written, the list survives"

# The secure store gone (no session bus to reach it): reported promptly, nothing lost.
out=$(DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" expect_refused load) || exit 1
grep -q '^storeError 0 .' <<<"$out" || fail "a missing secure store was not reported: $out"
[ "$(run load)" = "loaded 1 " ] || fail "the list changed while the store was gone"
echo "ok: a missing secure store is reported and the list survives"
