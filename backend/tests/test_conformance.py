"""The realtime endpoint as the official Phoenix JavaScript client sees it, against a real server
process (which also lets us check what that process writes to its log)."""

from __future__ import annotations

import json
import os
import shutil
import subprocess
import sys
import urllib.request
from pathlib import Path

import pytest

BACKEND = Path(__file__).resolve().parents[1]
CONFORMANCE = Path(__file__).resolve().parent / "conformance"


def _post(url: str, body: dict) -> dict:
    request = urllib.request.Request(url, data=json.dumps(body).encode(), method="POST",
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=5) as resp:
        return json.loads(resp.read())


def _get(url: str, token: str) -> dict:
    request = urllib.request.Request(url, headers={"Authorization": f"Bearer {token}"})
    with urllib.request.urlopen(request, timeout=5) as resp:
        return json.loads(resp.read())


@pytest.fixture
def live_server(tmp_path):
    proc = subprocess.Popen(
        [sys.executable, str(BACKEND / "server.py"), "--host", "127.0.0.1", "--port", "0",
         "--data-dir", str(tmp_path / "data"), "--demo"],
        stdout=subprocess.PIPE, stderr=open(tmp_path / "server.log", "wb"), text=True)
    try:
        line = proc.stdout.readline()
        assert line.startswith("OSTREL_BACKEND_LISTENING http://127.0.0.1:"), line
        yield line.split()[1], tmp_path / "server.log"
    finally:
        proc.terminate()
        proc.wait(timeout=10)


def test_official_phoenix_client_joins_receives_and_heartbeats(live_server):
    node = shutil.which("node")
    assert node, "node is required for the realtime conformance test"
    assert (CONFORMANCE / "node_modules" / "phoenix").is_dir(), (
        "conformance dependencies missing: run `npm ci --prefix backend/tests/conformance` first")
    url, log_path = live_server
    alice = _post(f"{url}/api/auth/login", {"email": "alice@demo.ostrel.test", "password": "ostrel-demo"})
    bob = _post(f"{url}/api/auth/login", {"email": "bob@demo.ostrel.test", "password": "ostrel-demo"})
    servers = _get(f"{url}/api/servers", alice["access_token"])["servers"]
    hq = next(s for s in servers if s["name"] == "Ostrel HQ")
    categories = _get(f"{url}/api/servers/{hq['id']}/channels", alice["access_token"])["categories"]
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
    log_text = log_path.read_text()
    assert "/socket/websocket" in log_text
    for secret in (alice["access_token"], bob["access_token"], alice["refresh_token"]):
        assert secret not in log_text
