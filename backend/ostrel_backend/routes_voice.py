"""Voice: media-server access for one voice channel, and who is present in which channel."""

from __future__ import annotations

import sqlite3

from aiohttp import web

from .context import Backend, backend_of, require_user
from .errors import ApiError, conflict, forbidden, invalid, not_found
from .validation import Fields, json_body
from .voice import FLAGS, media_token


def _voice_channel(backend: Backend, channel_id: str, user_id: str) -> sqlite3.Row:
    channel = backend.db.one("SELECT * FROM channels WHERE id = ?", (channel_id,))
    if channel is None:
        raise not_found("Channel not found")
    if not backend.can_read_channel(user_id, channel_id):
        raise forbidden("You don't have access to this voice channel")
    if channel["type"] != "voice":
        raise ApiError(400, "This is not a voice channel")
    return channel


async def _channel_of_body(request: web.Request, backend: Backend, user: sqlite3.Row) -> sqlite3.Row:
    fields = Fields(await json_body(request))
    channel_id = fields.text("channel_id", label="Channel")
    fields.check()
    return _voice_channel(backend, channel_id, user["id"])


async def token(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    channel = await _channel_of_body(request, backend, user)
    settings = backend.settings
    signed = media_token(settings.media_api_key, settings.media_api_secret, identity=user["id"],
                         name=user["display_name"], room=channel["id"], ttl=settings.media_token_ttl)
    return web.json_response({"token": signed, "url": settings.media_url})


async def join(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    channel = await _channel_of_body(request, backend, user)
    backend.voice.join(user["id"], channel["id"], user["session_id"])
    return web.json_response({"ok": True, "channel_id": channel["id"]})


async def leave(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    backend.voice.leave(user["id"])
    return web.json_response({"ok": True})


async def update_state(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    data = await json_body(request)
    flags: dict[str, bool] = {}
    problems: dict[str, list[str]] = {}
    for key in FLAGS:
        if key in data:
            if isinstance(data[key], bool):
                flags[key] = data[key]
            else:
                problems[key] = [f"{key.capitalize()} must be true or false"]
    if problems:
        raise invalid(problems)
    if not flags:
        raise invalid({"body": ["Give at least one of muted, deafened, streaming"]})
    state = backend.voice.update(user["id"], flags)
    if state is None:
        raise conflict("You are not in a voice channel")
    return web.json_response({"ok": True, "channel_id": state.channel_id,
                              **{key: getattr(state, key) for key in FLAGS}})


async def channel_users(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    channel = _voice_channel(backend, request.match_info["channel_id"], user["id"])
    return web.json_response({"users": backend.voice.users_in(channel["id"])})


def setup(app: web.Application) -> None:
    app.router.add_post("/api/voice/token", token)
    app.router.add_post("/api/voice/join", join)
    app.router.add_post("/api/voice/leave", leave)
    app.router.add_patch("/api/voice/state", update_state)
    app.router.add_get("/api/voice/channel/{channel_id}/users", channel_users)
