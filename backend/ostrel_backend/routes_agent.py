"""The dev agent's HTTP side: starting a session from a channel, and the requester's card actions."""

from __future__ import annotations

from aiohttp import web

from . import agent
from .context import BACKEND_KEY, backend_of, require_user
from .errors import not_found
from .routes_messages import MAX_CONTENT
from .routes_servers import readable_channel
from .validation import Fields, json_body


async def start(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    fields = Fields(await json_body(request))
    channel_id = fields.text("channel_id", max_len=100)
    prompt = fields.text("prompt", max_len=MAX_CONTENT)
    fields.check()
    channel = readable_channel(backend, channel_id, user["id"])
    session = agent.start(backend, user, channel, prompt)
    return web.json_response({"session": agent.session_json(session)}, status=201)


async def get_session(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    session = agent.Session.load(backend, request.match_info["session_id"])
    if session is None or not backend.can_read_channel(user["id"], session.channel_id):
        raise not_found("Agent session not found")
    return web.json_response({"session": agent.session_json(session)})


async def act(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    fields = Fields(await json_body(request))
    action = fields.text("action", max_len=40)
    comment = fields.text("comment", required=False, nullable=True, max_len=2000)
    change_id = fields.text("change_id", required=False, nullable=True, max_len=100)
    nonce = fields.text("nonce", required=False, nullable=True, max_len=2000)
    fields.check()
    session, repeated = agent.act(backend, user, request.match_info["session_id"], action, comment, change_id, nonce)
    return web.json_response({"ok": True, "duplicate": repeated, "session": agent.session_json(session)})


def setup(app: web.Application) -> None:
    async def stop_checks(_app: web.Application) -> None:
        for task in list(getattr(_app[BACKEND_KEY], "agent_tasks", ())):
            task.cancel()

    app.on_shutdown.append(stop_checks)
    r = app.router
    r.add_post("/api/agent/sessions", start)
    r.add_get("/api/agent/sessions/{session_id}", get_session)
    r.add_post("/api/agent/sessions/{session_id}/actions", act)
