"""The realtime endpoint as the official Phoenix JavaScript client sees it, against a real server
process (which also lets us check what that process writes to its log)."""

from __future__ import annotations

import json
import os
import shutil
import subprocess
import time
from pathlib import Path


CONFORMANCE = Path(__file__).resolve().parent / "conformance"


def test_official_phoenix_client_joins_receives_and_heartbeats(live):
    node = shutil.which("node")
    assert node, "node is required for the realtime conformance test"
    assert (CONFORMANCE / "node_modules" / "phoenix").is_dir(), (
        "conformance dependencies missing: run `npm ci --prefix backend/tests/conformance` first")
    server = live("--demo")
    url = server.url
    alice = server.request("POST", "/api/auth/login", body={"email": "alice@demo.ostrel.test", "password": "ostrel-demo"})[1]
    bob = server.request("POST", "/api/auth/login", body={"email": "bob@demo.ostrel.test", "password": "ostrel-demo"})[1]
    servers = server.request("GET", "/api/servers", alice["access_token"])[1]["servers"]
    hq = next(s for s in servers if s["name"] == "Ostrel HQ")
    categories = server.request("GET", f"/api/servers/{hq['id']}/channels", alice["access_token"])[1]["categories"]
    channel = next(c for cat in categories for c in cat["channels"] if c["name"] == "general")

    cfg = {"url": url, "channel": channel["id"],
           "alice": {"token": alice["access_token"], "id": alice["user"]["id"]},
           "bob": {"token": bob["access_token"], "id": bob["user"]["id"]}}
    run = subprocess.run([node, str(CONFORMANCE / "phoenix_check.mjs"), json.dumps(cfg)],
                         capture_output=True, text=True, timeout=30, cwd=CONFORMANCE,
                         env={**os.environ, "NODE_PATH": str(CONFORMANCE / "node_modules")})
    assert run.returncode == 0, run.stderr + run.stdout
    seen = json.loads(run.stdout.strip().splitlines()[-1])

    assert seen["ownJoin"] == "ok"
    assert seen["foreignJoin"] == {"status": "error", "resp": {"reason": "unauthorized"}}
    assert seen["channelJoins"] == ["ok", "ok"]
    assert seen["typingPush"] == "ok"
    assert seen["typing"]["username"] == "bob"
    assert seen["patchStatus"] == 200
    assert seen["presence"] == {"user_id": alice["user"]["id"], "status": 2, "manual_status": 2}
    assert seen["heartbeats"] >= 2
    assert seen["leave"] == "ok"

    # The socket address carried the access token; the log must not.
    # The access line of a socket is written when the server has finished with it, which can be a
    # moment after the peer has gone.
    deadline = time.monotonic() + 5
    log_text = server.log()
    while "/socket/websocket" not in log_text and time.monotonic() < deadline:
        time.sleep(0.05)
        log_text = server.log()
    assert "/socket/websocket" in log_text
    for secret in (alice["access_token"], bob["access_token"], alice["refresh_token"]):
        assert secret not in log_text
