#!/usr/bin/env bash
# Builds Ostrel and runs it against the reference backend with its demo community.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

backend_pid=""
cleanup() { [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [ -f "$root/backend/server.py" ]; then
  data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/ostrel-demo-backend"
  mkdir -p "$data_dir"
  log="$data_dir/backend.log"
  /usr/bin/python3 "$root/backend/server.py" --host 127.0.0.1 --port 4000 --data-dir "$data_dir" --demo >"$log" 2>&1 &
  backend_pid=$!
  for _ in $(seq 1 50); do
    grep -q OSTREL_BACKEND_LISTENING "$log" 2>/dev/null && break
    kill -0 "$backend_pid" 2>/dev/null || { cat "$log"; echo "[run] the backend did not start"; exit 1; }
    sleep 0.1
  done
  echo "[run] reference backend on http://127.0.0.1:4000 (log: $log)"
  grep -iE 'demo' "$log" || true
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "[run] no display: starting Ostrel under a virtual X server"
  exec_prefix=(xvfb-run -a -s "-screen 0 1920x1080x24")
else
  exec_prefix=()
fi
"${exec_prefix[@]}" "$root/build/bin/ostrel"
