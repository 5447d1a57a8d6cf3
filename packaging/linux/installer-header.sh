#!/bin/sh
# Ostrel's self-contained installer for Debian and derivatives: this script followed by a gzipped
# tar holding the application's .deb. Run as a user, it asks for administrator rights (pkexec on a
# desktop, sudo in a terminal) only for the package installation, then starts Ostrel again.
#
#   Ostrel-Setup-<version>.run [--no-restart] [--extract DIR] [--help]
set -eu

payload_line=__PAYLOAD_LINE__
restart=1
extract=""
while [ $# -gt 0 ]; do
    case "$1" in
    --no-restart) restart=0 ;;
    --extract) shift; extract="${1:?--extract needs a folder}" ;;
    -h|--help)
        sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
        exit 0 ;;
    *) echo "Ostrel installer: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
tail -n +"$payload_line" "$0" | tar -xzf - -C "$work"
deb=$(find "$work" -maxdepth 1 -name 'ostrel_*.deb' | head -n 1)
if [ -z "$deb" ]; then
    echo "Ostrel installer: the package is missing from this file" >&2
    exit 1
fi
if [ -n "$extract" ]; then
    mkdir -p "$extract"
    cp "$deb" "$extract/"
    echo "$extract/$(basename "$deb")"
    exit 0
fi

# apt reads the package as its own unprivileged user.
chmod 755 "$work"
chmod 644 "$deb"
if [ "$(id -u)" -eq 0 ]; then
    elevate=""
elif command -v pkexec >/dev/null 2>&1 && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    elevate="pkexec"
elif command -v sudo >/dev/null 2>&1; then
    elevate="sudo"
else
    echo "Ostrel installer: administrator rights are needed (run it as root)" >&2
    exit 1
fi
$elevate env DEBIAN_FRONTEND=noninteractive apt-get install -y --reinstall "$deb"

if [ "$restart" -eq 1 ] && [ "$(id -u)" -ne 0 ] && command -v ostrel >/dev/null 2>&1; then
    # Detached, so that the new Ostrel outlives this script.
    nohup setsid ostrel >/dev/null 2>&1 &
fi
exit 0
