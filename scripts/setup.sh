#!/usr/bin/env bash
# Installs what building, running and testing Ostrel need on Debian 12, only when something is
# missing, so a second run costs a second. Sourced by run.sh and test.sh.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

mapfile -t wanted < <(grep -v '^\s*#' "$here/debian-packages.txt" | grep -v '^\s*$')
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "[setup] installing ${#missing[@]} Debian packages: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}" >/dev/null
fi
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "[setup] installing Node.js"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq nodejs npm >/dev/null
fi

# The test media server that carries voice beside the reference backend: its locked npm packages,
# installed again only when the lock file changed.
media="$here/../backend/tools/media-server"
if [ -f "$media/package-lock.json" ] && \
   { [ ! -f "$media/node_modules/.package-lock.json" ] || [ "$media/package-lock.json" -nt "$media/node_modules/.package-lock.json" ]; }; then
  echo "[setup] installing the media server's npm packages"
  npm ci --silent --no-audit --no-fund --prefix "$media" >/dev/null
fi
