"""Direct conversations: the list, opening one with a person (reused), and group conversations.
Their messages go through the channel message routes: a conversation is a channel without a server."""

from __future__ import annotations

import sqlite3

from aiohttp import web

from . import social
from .context import Backend, backend_of, require_user
from .errors import forbidden, invalid, not_found
from .routes_servers import unread_count
from .validation import Fields, json_body


def _dm_body(backend: Backend, channel: sqlite3.Row, viewer_id: str) -> dict:
    return social.dm_json(backend, channel, viewer_id, unread_count=unread_count(backend, channel["id"], viewer_id))


def _announce_new(backend: Backend, channel: sqlite3.Row, creator_id: str) -> None:
    for member in social.dm_member_rows(backend.db, channel["id"]):
        if member["id"] != creator_id:
            backend.hub.broadcast(f"user:{member['id']}", "new_dm",
                                  {"dm": social.dm_json(backend, channel, member["id"])})


def _check_reachable(backend: Backend, user_id: str, other: sqlite3.Row) -> None:
    if other["is_bot"]:
        raise invalid({"user_id": ["Bots can't receive direct messages"]})
    if social.has_blocked(backend.db, other["id"], user_id):
        raise forbidden("You can't send messages to this user")
    if social.has_blocked(backend.db, user_id, other["id"]):
        raise forbidden("Unblock this user to send them messages")


async def list_dms(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    rows = backend.db.all(
        "SELECT c.*, (SELECT MAX(seq) FROM messages m WHERE m.channel_id = c.id) AS last_seq "
        "FROM channels c JOIN dm_members d ON d.channel_id = c.id WHERE d.user_id = ? AND c.server_id IS NULL "
        "ORDER BY last_seq IS NULL, last_seq DESC, c.created_at DESC", (user["id"],))
    return web.json_response({"dms": [_dm_body(backend, r, user["id"]) for r in rows]})


async def get_dm(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    row = backend.db.one("SELECT * FROM channels WHERE id = ? AND server_id IS NULL", (request.match_info["dm_id"],))
    if row is None or not social.is_dm_member(backend.db, row["id"], user["id"]):
        raise not_found("Conversation not found")
    return web.json_response({"dm": _dm_body(backend, row, user["id"])})


async def open_dm(request: web.Request) -> web.Response:
    """{"user_id"} opens the one-to-one conversation (the same one every time); {"user_ids": [...],
    optional "name"} starts a group conversation."""
    backend = backend_of(request)
    user = require_user(request)
    fields = Fields(await json_body(request))
    db = backend.db
    ids: list[str] = []
    if fields.has("user_ids"):
        raw = fields.data.get("user_ids")
        if not isinstance(raw, list) or not raw or not all(isinstance(i, str) and i for i in raw):
            fields.fail("user_ids", "Must be a list of user ids")
        else:
            ids = [i for i in dict.fromkeys(raw) if i != user["id"]]
            if len(ids) + 1 > social.MAX_GROUP_MEMBERS:
                fields.fail("user_ids", f"A conversation has at most {social.MAX_GROUP_MEMBERS} people")
        name = fields.text("name", required=False, nullable=True, max_len=100)
    else:
        user_id = fields.text("user_id", max_len=100)
        ids = [user_id] if user_id else []
        name = None
    fields.check()
    if not ids or ids == [user["id"]]:
        raise invalid({"user_id": ["You can't start a conversation with yourself"]})
    others = []
    for other_id in ids:
        row = db.one("SELECT * FROM users WHERE id = ?", (other_id,))
        if row is None:
            raise not_found("User not found")
        _check_reachable(backend, user["id"], row)
        others.append(row)

    if len(others) == 1:  # one other person is always their one-to-one conversation
        channel_id, created = social.open_direct(db, user["id"], others[0]["id"])
    else:
        channel_id, created = social.create_group(db, user["id"], [o["id"] for o in others], name), True
    channel = db.one("SELECT * FROM channels WHERE id = ?", (channel_id,))
    if created:
        _announce_new(backend, channel, user["id"])
    return web.json_response({"dm": _dm_body(backend, channel, user["id"])}, status=201 if created else 200)


def setup(app: web.Application) -> None:
    r = app.router
    r.add_get("/api/dms", list_dms)
    r.add_post("/api/dms", open_dm)
    r.add_get("/api/dms/{dm_id}", get_dm)


__all__ = ["setup"]
