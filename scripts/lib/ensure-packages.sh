# Installs the Debian packages of scripts/packages.txt that are missing. Sourced by scripts/run and
# scripts/test; runs apt-get update at most once, and only when something is missing.
nubrela_ensure_packages() {
    local list="$1" missing=() pkg
    while read -r pkg; do
        [ -z "$pkg" ] && continue
        case "$pkg" in \#*) continue ;; esac
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done <"$list"
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing ${#missing[@]} missing packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    # A fresh machine's first contact with the mirrors can fail for a moment: try three times.
    local attempt
    for attempt in 1 2 3; do
        $sudo apt-get update -q &&
            DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" &&
            return 0
        echo "Installing packages failed (attempt $attempt of 3)" >&2
        sleep $((attempt * 10))
    done
    return 1
}
