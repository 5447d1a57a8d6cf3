#!/usr/bin/env bash
# Builds Ostrel and runs it against the reference backend with its demo community.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

backend_pid=""
media_pid=""
cleanup() {
  [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null || true
  [ -n "$media_pid" ] && kill "$media_pid" 2>/dev/null || true
}
trap cleanup EXIT

if [ -f "$root/backend/server.py" ]; then
  data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/ostrel-demo-backend"
  mkdir -p "$data_dir"
  log="$data_dir/backend.log"
  media_args=()
  media="$root/backend/tools/media-server"
  if [ -f "$media/server.mjs" ]; then
    # Voice goes through the test media server; it and the backend share a key pair made for this run
    # (handed over in the environment, so it shows in no process list).
    export OSTREL_MEDIA_API_KEY="ostrel-run-$$"
    OSTREL_MEDIA_API_SECRET="$(head -c 32 /dev/urandom | base64 | tr -d '/+=\n')"
    export OSTREL_MEDIA_API_SECRET
    media_log="$data_dir/media-server.log"
    node "$media/server.mjs" --host 127.0.0.1 --port 7880 >"$media_log" 2>&1 &
    media_pid=$!
    for _ in $(seq 1 50); do
      grep -q '^listening on' "$media_log" 2>/dev/null && break
      kill -0 "$media_pid" 2>/dev/null || { cat "$media_log"; echo "[run] the media server did not start"; exit 1; }
      sleep 0.1
    done
    echo "[run] test media server on ws://127.0.0.1:7880 (log: $media_log)"
    media_args=(--media-url ws://127.0.0.1:7880)
  fi
  /usr/bin/python3 "$root/backend/server.py" --host 127.0.0.1 --port 4000 --data-dir "$data_dir" --demo \
    "${media_args[@]}" >"$log" 2>&1 &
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
