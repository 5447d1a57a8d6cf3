#!/usr/bin/env bash
# Builds Ostrel and runs every test: the client's (CTest, on a private session bus) and the
# reference backend's (pytest, with its Node conformance peers and the test media server).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

status=0
(cd "$root/build" && dbus-run-session -- ctest --output-on-failure -j 2) || status=1

if [ -d "$root/backend/tests" ]; then
  if [ -f "$root/backend/tests/conformance/package-lock.json" ]; then
    npm ci --silent --no-audit --no-fund --prefix "$root/backend/tests/conformance" >/dev/null
  fi
  if [ -f "$root/backend/tools/media-server/package-lock.json" ]; then
    npm ci --silent --no-audit --no-fund --prefix "$root/backend/tools/media-server" >/dev/null
  fi
  (cd "$root/backend" && /usr/bin/python3 -m pytest -q -p no:cacheprovider) || status=1
fi
exit $status
