#!/usr/bin/env bash
# The README's uninstall commands, run as they are written there (inside scripts/lib/private-session,
# whose keyring is unlocked): with the standard, the demo and another profile stored in the keyring
# (one with a PIN), the folders and the start-at-login entries of both, nothing of any is left
# afterwards, another program's entry stays, and no password or PIN is printed on the way.
#   readme_uninstall.sh PATH/TO/README.md PATH/TO/nubrela-demo-config
set -uo pipefail
readme=$1 democonfig=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -n "${NUBRELA_PRIVATE_SESSION:-}" ] || fail "run inside scripts/lib/private-session"
# The folders where the README says the data lives: a user's defaults.
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
stored() { secret-tool search --all server "$1" 2>/dev/null | grep -c '^\[/' || true; }

"$democonfig" "$HOME/demo.nbr" 1 2 3 --into-stores || fail "the standard profile could not be stored"
"$democonfig" "$HOME/demo.nbr" 1 2 3 --into-stores --profile demo || fail "the demo profile could not be stored"
"$democonfig" "$HOME/demo.nbr" 1 2 3 --into-stores --profile training_2 || fail "another profile could not be stored"
# A profile holding only a PIN, stored as the program stores it, and an entry of another program
# that keeps its secrets the same way.
pin=864209
printf %s "$pin" | secret-tool store --label=Nubrela-desk-1 xdg:schema org.qt.keychain server Nubrela-desk-1 \
    user nubrela_pin type plaintext || fail "the PIN could not be stored"
printf %s other-secret | secret-tool store --label=Other xdg:schema org.qt.keychain server Other user token \
    type plaintext || fail "another program's entry could not be stored"
profiles="Nubrela Nubrela-demo Nubrela-training_2 Nubrela-desk-1"
mkdir -p "$XDG_DATA_HOME/Nubrela/Nubrela/WebView2_http/127.0.0.1_80" "$XDG_DATA_HOME/Nubrela-demo/Nubrela" \
         "$XDG_CONFIG_HOME/autostart"
: >"$XDG_CONFIG_HOME/autostart/nubrela.desktop"
: >"$XDG_CONFIG_HOME/autostart/nubrela-demo.desktop"
: >"$XDG_CONFIG_HOME/autostart/other.desktop"
for service in $profiles; do
    [ "$(stored "$service")" -gt 0 ] || fail "nothing stored under $service before the commands ran"
done
[ -d "$XDG_CONFIG_HOME/Nubrela" ] && [ -d "$XDG_CONFIG_HOME/Nubrela-demo" ] || fail "the profiles' folders are missing"

# The indented lines of the section, each run as the operator would paste it.
commands=$(awk '/^## Uninstalling/ { on = 1; next } /^## / { on = 0 } on && /^    [^ ]/ { sub(/^    /, ""); print }' "$readme")
[ -n "$commands" ] || fail "no commands in the README's uninstall section"
printed=$(mktemp)
trap 'rm -f "$printed"' EXIT
while IFS= read -r line; do
    echo "\$ $line"
    bash -c "$line" >"$printed" 2>&1 || fail "the README's line failed: $line"
    cat "$printed"
    # The demo list's passwords, the PIN, or any secret-tool line that carries a secret.
    ! grep -qE -- "not-the-password|\"password\"|$pin|^secret = " "$printed" || fail "the line printed a secret: $line"
    case "$line" in secret-tool\ search*)
        for service in $profiles; do
            grep -qE -- "= $service( |\$)" "$printed" || fail "the line meant to show what is stored does not name $service"
        done ;;
    esac
done <<<"$commands"

[ "$(stored Other)" = 1 ] || fail "another program's secure-store entry was removed"
for service in $profiles; do
    left=$(stored "$service")
    [ "$left" = 0 ] || fail "$left secure-store entries of $service are left: $(secret-tool search --all server "$service" 2>&1 | grep -v "^secret = ")"
done
for folder in "$XDG_CONFIG_HOME/Nubrela" "$XDG_CONFIG_HOME/Nubrela-demo" "$XDG_DATA_HOME/Nubrela" \
              "$XDG_DATA_HOME/Nubrela-demo" "$XDG_CONFIG_HOME/autostart/nubrela.desktop" \
              "$XDG_CONFIG_HOME/autostart/nubrela-demo.desktop"; do
    [ ! -e "$folder" ] || fail "$folder is left"
done
[ -e "$XDG_CONFIG_HOME/autostart/other.desktop" ] || fail "another program's start-at-login entry was removed"
echo "ok: the README's uninstall commands leave nothing of any profile and print no secret"
