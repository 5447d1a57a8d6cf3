from __future__ import annotations

import asyncio
import itertools
import json
import sys
from pathlib import Path

import pytest
from aiohttp.test_utils import TestClient, TestServer

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from ostrel_backend.app import create_app  # noqa: E402
from ostrel_backend.config import Settings  # noqa: E402
from ostrel_backend.context import BACKEND_KEY  # noqa: E402

_names = itertools.count(1)


@pytest.fixture
def settings(tmp_path) -> Settings:
    # Argon2id with a small cost keeps dozens of sign-ups fast; production uses the library defaults.
    return Settings(data_dir=tmp_path / "data", argon2_time_cost=1, argon2_memory_kib=1024)


class Api:
    """A test client with the few conveniences every test needs."""

    def __init__(self, client: TestClient):
        self.client = client
        self.backend = client.server.app[BACKEND_KEY]

    async def call(self, method: str, path: str, token: str | None = None, body=None, **kw):
        headers = {"Authorization": f"Bearer {token}"} if token else {}
        data = None if body is None else (body if isinstance(body, (str, bytes)) else json.dumps(body))
        resp = await self.client.request(method, path, headers=headers, data=data, **kw)
        text = await resp.text()
        try:
            payload = json.loads(text) if text else None
        except ValueError:
            payload = text
        return resp.status, payload

    async def register(self, name: str | None = None, password: str = "correct horse") -> dict:
        name = name or f"user{next(_names)}"
        status, body = await self.call("POST", "/api/auth/register",
                                       body={"email": f"{name}@example.test", "username": name, "password": password})
        assert status == 201, body
        return body

    async def socket(self, token: str):
        ws = await self.client.ws_connect(f"/socket/websocket?token={token}&vsn=2.0.0")
        return Socket(ws)


class Socket:
    def __init__(self, ws):
        self.ws = ws
        self._refs = itertools.count(1)

    async def send(self, topic: str, event: str, payload=None, join_ref=None) -> str:
        ref = str(next(self._refs))
        await self.ws.send_str(json.dumps([join_ref, ref, topic, event, payload or {}]))
        return ref

    async def recv(self, timeout: float = 2.0) -> list:
        msg = await self.ws.receive(timeout=timeout)
        return json.loads(msg.data)

    async def join(self, topic: str) -> tuple[str, dict]:
        ref = str(next(self._refs))
        await self.ws.send_str(json.dumps([ref, ref, topic, "phx_join", {}]))
        frame = await self.recv_until(lambda f: f[3] == "phx_reply" and f[1] == ref)
        return ref, frame[4]

    async def recv_until(self, predicate, timeout: float = 2.0) -> list:
        """Next frame matching predicate; frames before it are skipped."""
        async def wait():
            while True:
                frame = await self.recv(timeout)
                if predicate(frame):
                    return frame
        return await asyncio.wait_for(wait(), timeout)

    async def sync(self) -> list[list]:
        """Round-trips a heartbeat and returns every frame that arrived before its reply."""
        ref = await self.send("phoenix", "heartbeat")
        seen = []
        while True:
            frame = await self.recv()
            if frame[2] == "phoenix" and frame[1] == ref:
                return seen
            seen.append(frame)

    async def close(self):
        await self.ws.close()


@pytest.fixture
async def api(settings):
    app = create_app(settings)
    server = TestServer(app, host="127.0.0.1")
    client = TestClient(server)
    await client.start_server()
    app[BACKEND_KEY].bound_port = server.port
    try:
        yield Api(client)
    finally:
        await client.close()


BACKEND_DIR = Path(__file__).resolve().parents[1]


class LiveServer:
    """The real server process, as launchers start it."""

    def __init__(self, data_dir: Path, *extra: str):
        import subprocess
        import time

        self.log_path = data_dir.parent / f"{data_dir.name}.log"
        started = time.monotonic()
        self.proc = subprocess.Popen(
            [sys.executable, str(BACKEND_DIR / "server.py"), "--host", "127.0.0.1", "--port", "0",
             "--data-dir", str(data_dir), *extra],
            stdout=subprocess.PIPE, stderr=open(self.log_path, "ab"), text=True)
        self.first_line = self.proc.stdout.readline()
        self.startup_seconds = time.monotonic() - started
        assert self.first_line.startswith("OSTREL_BACKEND_LISTENING http://127.0.0.1:"), self.first_line
        self.url = self.first_line.split()[1]

    def request(self, method: str, path: str, token: str | None = None, body=None):
        import urllib.error
        import urllib.request

        headers = {"Content-Type": "application/json"}
        if token:
            headers["Authorization"] = f"Bearer {token}"
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.url + path, data=data, method=method, headers=headers)
        try:
            with urllib.request.urlopen(req, timeout=5) as resp:
                raw = resp.read()
                status, ctype = resp.status, resp.headers.get("Content-Type", "")
        except urllib.error.HTTPError as err:
            raw, status, ctype = err.read(), err.code, err.headers.get("Content-Type", "")
        return status, (json.loads(raw) if "json" in ctype else raw.decode())

    def stop(self) -> str:
        self.proc.terminate()
        rest = self.proc.stdout.read()
        self.proc.wait(timeout=10)
        return rest

    def log(self) -> str:
        return self.log_path.read_text()


@pytest.fixture
def live(tmp_path):
    started: list[LiveServer] = []

    def start(*extra: str, data_dir: Path | None = None) -> LiveServer:
        server = LiveServer(data_dir or tmp_path / "data", *extra)
        started.append(server)
        return server

    yield start
    for server in started:
        if server.proc.poll() is None:
            server.stop()
