"""Health of the service, and the update feed."""

from __future__ import annotations

import os
import time
from xml.sax.saxutils import escape

from aiohttp import web

from . import VERSION
from .context import backend_of
from .util import now

EMPTY_APPCAST = """<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Ostrel</title>
    <link>{link}</link>
    <description>Ostrel releases</description>
    <language>en</language>
  </channel>
</rss>
"""


def _database_component(backend) -> dict:
    started = time.perf_counter()
    try:
        users = backend.db.scalar("SELECT COUNT(*) FROM users")
        version = backend.db.version
    except Exception as exc:  # the check exists to report exactly this
        return {"key": "database", "label": "Database", "status": "down", "detail": str(exc)}
    latency = (time.perf_counter() - started) * 1000
    return {"key": "database", "label": "Database", "status": "ok", "latency_ms": round(latency, 3),
            "detail": f"SQLite, schema version {version}, {users} accounts"}


def _realtime_component(backend) -> dict:
    hub = backend.hub
    if not hub.alive():
        return {"key": "realtime", "label": "Realtime", "status": "down", "detail": "Event hub is not running"}
    return {"key": "realtime", "label": "Realtime", "status": "ok",
            "detail": f"{hub.connection_count()} sockets, {len(hub.topics)} topics"}


def _storage_component(backend) -> dict:
    directory = backend.settings.data_dir / "uploads"
    directory.mkdir(exist_ok=True)
    if not os.access(directory, os.W_OK):
        return {"key": "storage", "label": "File storage", "status": "down", "detail": "Upload directory is not writable"}
    return {"key": "storage", "label": "File storage", "status": "ok", "detail": "Local disk"}


def components(backend) -> list[dict]:
    return [
        _database_component(backend),
        _realtime_component(backend),
        _storage_component(backend),
        {"key": "media", "label": "Voice and video", "status": "unconfigured",
         "detail": "No media server is configured"},
        {"key": "github", "label": "GitHub", "status": "unconfigured", "detail": "No GitHub app is configured"},
        {"key": "game_stats", "label": "Game statistics", "status": "unconfigured",
         "detail": "FACEIT, Leetify and Steam are not configured"},
    ]


async def status(request: web.Request) -> web.Response:
    backend = backend_of(request)
    parts = components(backend)
    states = {part["status"] for part in parts}
    overall = "degraded" if "down" in states else "partial" if "unconfigured" in states else "ok"
    try:
        total = backend.db.scalar("SELECT COUNT(*) FROM users WHERE is_bot = 0")
    except Exception:
        total = None
    return web.json_response({
        "status": overall,
        "version": VERSION,
        "uptime_seconds": int(now() - backend.started_at),
        "components": parts,
        "users": {"online": backend.hub.online_count(), "total": total},
    })


async def appcast(request: web.Request) -> web.Response:
    backend = backend_of(request)
    path = backend.settings.appcast
    if path is None:
        body = EMPTY_APPCAST.format(link=escape(f"{backend.base_url}/downloads/appcast.xml"))
        return web.Response(text=body, content_type="application/rss+xml", charset="utf-8")
    # Read on every request so that publishing a release needs no restart.
    try:
        data = path.read_bytes()
    except OSError:
        return web.json_response({"error": "Update feed is unavailable"}, status=503)
    return web.Response(body=data, content_type="application/rss+xml", charset="utf-8")


def setup(app: web.Application) -> None:
    app.router.add_get("/api/status", status)
    app.router.add_get("/downloads/appcast.xml", appcast)
