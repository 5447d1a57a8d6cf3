"""Servers (communities), their channel tree and their members."""

from __future__ import annotations

import re
import sqlite3

from aiohttp import web

from . import community, social
from .community import MANAGE_CHANNELS, MANAGE_SERVER, TEMPLATES, TYPE_CODES, has_permission
from .context import Backend, backend_of, require_user
from .errors import ApiError, conflict, forbidden, invalid, not_found
from .records import channel_json, server_json
from .routes_uploads import FILE_LINK_RE, drop_unreferenced_files, files_of_messages
from .validation import Fields, json_body

URL_RE = re.compile(r"https?://\S+")


# ---- lookups shared with other route modules ----------------------------------------------------

def visible_server(backend: Backend, server_id: str, user_id: str) -> sqlite3.Row:
    """The server if the user belongs to it; 404 otherwise, so outsiders learn nothing about it."""
    row = backend.db.one("SELECT s.* FROM servers s JOIN server_members m ON m.server_id = s.id "
                         "WHERE s.id = ? AND m.user_id = ?", (server_id, user_id))
    if row is None:
        raise not_found("Server not found")
    return row


def readable_channel(backend: Backend, channel_id: str, user_id: str) -> sqlite3.Row:
    row = backend.db.one("SELECT * FROM channels WHERE id = ?", (channel_id,))
    if row is None or not backend.can_read_channel(user_id, channel_id):
        raise not_found("Channel not found")
    return row


def unread_count(backend: Backend, channel_id: str, user_id: str) -> int:
    return backend.db.scalar(
        "SELECT COUNT(*) FROM messages WHERE channel_id = ? AND author_id <> ? AND seq > "
        "COALESCE((SELECT last_read_seq FROM channel_reads WHERE user_id = ? AND channel_id = ?), 0)",
        (channel_id, user_id, user_id, channel_id))


def full_channel_json(backend: Backend, row: sqlite3.Row, user_id: str) -> dict:
    last = backend.db.one("SELECT id, created_at FROM messages WHERE channel_id = ? ORDER BY seq DESC LIMIT 1",
                          (row["id"],))
    return channel_json(row, unread_count=unread_count(backend, row["id"], user_id), last_message=last)


def mark_channels_read(backend: Backend, user_id: str, channel_ids: list[str]) -> None:
    for channel_id in channel_ids:
        top = backend.db.scalar("SELECT COALESCE(MAX(seq), 0) FROM messages WHERE channel_id = ?", (channel_id,))
        backend.db.run("INSERT INTO channel_reads(user_id, channel_id, last_read_seq) VALUES (?, ?, ?) "
                       "ON CONFLICT(user_id, channel_id) DO UPDATE SET last_read_seq = "
                       "MAX(last_read_seq, excluded.last_read_seq)", (user_id, channel_id, top))


def member_json(backend: Backend, row: sqlite3.Row, viewer_id: str | None = None) -> dict:
    return {
        "user_id": row["id"],
        "username": row["username"],
        "display_name": row["display_name"],
        "avatar_url": row["avatar_url"],
        "status": social.visible_status(backend, viewer_id, row),
        "nickname": row["nickname"],
        "role_id": row["role_id"],
        "bot": bool(row["is_bot"]),
    }


def server_channel_topics(backend: Backend, server_id: str) -> set[str]:
    rows = backend.db.all("SELECT id FROM channels WHERE server_id = ?", (server_id,))
    return {f"channel:{row['id']}" for row in rows} | {f"server:{server_id}"}


# ---- servers ------------------------------------------------------------------------------------

async def list_servers(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    rows = backend.db.all("SELECT s.* FROM servers s JOIN server_members m ON m.server_id = s.id "
                          "WHERE m.user_id = ? ORDER BY m.joined_at, s.created_at", (user["id"],))
    return web.json_response({"servers": [server_json(backend.db, row) for row in rows]})


async def create_server(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    fields = Fields(await json_body(request))
    name = fields.text("name", max_len=100)
    template = fields.text("template", required=False, nullable=True)
    if template and template not in TEMPLATES:
        fields.fail("template", "Template must be one of dev, gaming, community")
    repo = fields.text("github_repo", required=False, nullable=True, max_len=200)
    fields.check()
    server_id = community.create_server(backend.db, user["id"], name, template or None, repo or None)
    mark_channels_read(backend, user["id"], [r["id"] for r in backend.db.all(
        "SELECT id FROM channels WHERE server_id = ?", (server_id,))])
    row = backend.db.one("SELECT * FROM servers WHERE id = ?", (server_id,))
    return web.json_response({"server": server_json(backend.db, row)}, status=201)


async def join_server(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    fields = Fields(await json_body(request))
    code = fields.text("invite_code", max_len=64)
    fields.check()
    row = backend.db.one("SELECT * FROM servers WHERE invite_code = ?", (code,))
    if row is None:
        raise not_found("Invalid invite code")
    if backend.is_member(user["id"], row["id"]):
        raise conflict("You are already a member")
    if community.is_banned(backend.db, row["id"], user["id"]):
        raise forbidden("You are banned from this server")
    community.add_member(backend.db, row["id"], user["id"])
    # History from before joining does not count as unread.
    mark_channels_read(backend, user["id"], [r["id"] for r in backend.db.all(
        "SELECT id FROM channels WHERE server_id = ?", (row["id"],))])
    member = backend.db.one("SELECT u.*, m.nickname, m.role_id FROM users u JOIN server_members m "
                            "ON m.user_id = u.id WHERE m.server_id = ? AND u.id = ?", (row["id"], user["id"]))
    body = member_json(backend, member)
    backend.hub.broadcast(f"server:{row['id']}", "member_joined", {"server_id": row["id"], "member": body},
                          masked_for=social.blocked_ids(backend.db, user["id"]),
                          masked={"server_id": row["id"], "member": {**body, "status": 0}})
    return web.json_response({"server": server_json(backend.db, row)})


async def leave_server(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    if server["owner_id"] == user["id"]:
        raise conflict("The owner can't leave their own server — delete it instead")
    topics = server_channel_topics(backend, server["id"])
    backend.db.run("DELETE FROM server_members WHERE server_id = ? AND user_id = ?", (server["id"], user["id"]))
    backend.hub.unsubscribe_user(user["id"], topics)
    backend.hub.broadcast(f"server:{server['id']}", "member_left",
                          {"server_id": server["id"], "user_id": user["id"]})
    return web.json_response({"ok": True})


async def get_server(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    return web.json_response({"server": server_json(backend.db, server)})


async def update_server(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    if not has_permission(backend.db, server["id"], user["id"], MANAGE_SERVER):
        raise forbidden("Only the owner can change this server")
    fields = Fields(await json_body(request))
    name = fields.text("name", max_len=100) if fields.has("name") else server["name"]
    icon = server["icon_url"]
    if fields.has("icon_url"):
        icon = fields.text("icon_url", required=False, nullable=True, max_len=2048, pattern=URL_RE,
                           pattern_message="Must be an http or https address") or None
    fields.check()
    backend.db.run("UPDATE servers SET name = ?, icon_url = ? WHERE id = ?", (name, icon, server["id"]))
    row = backend.db.one("SELECT * FROM servers WHERE id = ?", (server["id"],))
    body = server_json(backend.db, row)
    backend.hub.broadcast(f"server:{server['id']}", "server_updated", {"server": body})
    return web.json_response({"server": body})


async def delete_server(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    if server["owner_id"] != user["id"]:
        raise forbidden("Only the owner can delete this server")
    topics = server_channel_topics(backend, server["id"])
    files = files_of_messages(backend.db, "m.channel_id IN (SELECT id FROM channels WHERE server_id = ?)",
                              (server["id"],))
    files.update(FILE_LINK_RE.findall(server["icon_url"] or ""))
    backend.hub.broadcast(f"server:{server['id']}", "server_deleted", {"id": server["id"]})
    backend.db.run("DELETE FROM servers WHERE id = ?", (server["id"],))
    drop_unreferenced_files(backend, files)
    for topic in topics:
        backend.hub.drop_topic(topic)
    return web.json_response({"ok": True})


# ---- channels -----------------------------------------------------------------------------------

async def channel_tree(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    categories = backend.db.all("SELECT * FROM categories WHERE server_id = ? ORDER BY position, rowid",
                                (server["id"],))
    channels = backend.db.all("SELECT * FROM channels WHERE server_id = ? ORDER BY position, created_at, rowid",
                              (server["id"],))
    body = []
    for category in categories:
        body.append({
            "id": category["id"], "server_id": server["id"], "name": category["name"],
            "position": category["position"],
            "channels": [full_channel_json(backend, ch, user["id"]) for ch in channels
                         if ch["category_id"] == category["id"]],
        })
    loose = [ch for ch in channels if ch["category_id"] is None]
    if loose:
        # Channels outside any category are still reachable: the client only draws categories.
        body.append({"id": f"uncategorized-{server['id']}", "server_id": server["id"], "name": "Other",
                     "position": len(body), "channels": [full_channel_json(backend, ch, user["id"]) for ch in loose]})
    return web.json_response({"server_id": server["id"], "categories": body})


async def create_channel(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    if not has_permission(backend.db, server["id"], user["id"], MANAGE_CHANNELS):
        raise forbidden("You need the Manage channels permission to create channels")
    fields = Fields(await json_body(request))
    name = fields.text("name", max_len=100)
    code = fields.integer("type", required=False, choices=tuple(TYPE_CODES))
    category_id = fields.text("category_id", required=False, nullable=True)
    topic = fields.text("topic", required=False, nullable=True, max_len=1024)
    fields.check()
    if category_id:
        if backend.db.one("SELECT 1 FROM categories WHERE id = ? AND server_id = ?",
                          (category_id, server["id"])) is None:
            raise invalid({"category_id": ["No such category in this server"]})
    else:
        category_id = backend.db.scalar("SELECT id FROM categories WHERE server_id = ? ORDER BY position LIMIT 1",
                                        (server["id"],))
    channel_id = community.create_channel(backend.db, server["id"], category_id, name,
                                          TYPE_CODES[code if code is not None else 0], topic or None)
    row = backend.db.one("SELECT * FROM channels WHERE id = ?", (channel_id,))
    body = channel_json(row)
    backend.hub.broadcast(f"server:{server['id']}", "channel_created", {"channel": body})
    return web.json_response({"channel": body}, status=201)


def _managed_channel(backend: Backend, request: web.Request, user: sqlite3.Row) -> sqlite3.Row:
    channel = readable_channel(backend, request.match_info["channel_id"], user["id"])
    if not has_permission(backend.db, channel["server_id"], user["id"], MANAGE_CHANNELS):
        raise forbidden("You need the Manage channels permission to change channels")
    return channel


async def update_channel(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    channel = _managed_channel(backend, request, user)
    fields = Fields(await json_body(request))
    name = fields.text("name", max_len=100) if fields.has("name") else channel["name"]
    topic = channel["topic"]
    if fields.has("topic"):
        topic = fields.text("topic", required=False, nullable=True, max_len=1024) or None
    position = fields.integer("position", minimum=0, maximum=10000) if fields.has("position") else channel["position"]
    fields.check()
    backend.db.run("UPDATE channels SET name = ?, topic = ?, position = ? WHERE id = ?",
                   (name, topic, position, channel["id"]))
    body = full_channel_json(backend, backend.db.one("SELECT * FROM channels WHERE id = ?", (channel["id"],)), user["id"])
    backend.hub.broadcast(f"server:{channel['server_id']}", "channel_updated", {"channel": body})
    return web.json_response({"channel": body})


async def delete_channel(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    channel = _managed_channel(backend, request, user)
    files = files_of_messages(backend.db, "m.channel_id = ?", (channel["id"],))
    backend.db.run("DELETE FROM channels WHERE id = ?", (channel["id"],))
    drop_unreferenced_files(backend, files)
    backend.hub.drop_topic(f"channel:{channel['id']}")
    backend.hub.broadcast(f"server:{channel['server_id']}", "channel_deleted",
                          {"id": channel["id"], "channel_id": channel["id"], "server_id": channel["server_id"]})
    return web.json_response({"ok": True})


async def unread(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    raw = request.query.get("channel_ids", "")
    ids = [part.strip() for part in raw.split(",") if part.strip()][:500]
    counts = {}
    for channel_id in dict.fromkeys(ids):
        # Channels the user cannot read are left out rather than refused: the list may be stale.
        if backend.can_read_channel(user["id"], channel_id):
            counts[channel_id] = unread_count(backend, channel_id, user["id"])
    return web.json_response({"unread": counts})


# ---- members ------------------------------------------------------------------------------------

async def list_members(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    rows = backend.db.all("SELECT u.*, m.nickname, m.role_id FROM server_members m JOIN users u ON u.id = m.user_id "
                          "WHERE m.server_id = ? ORDER BY m.joined_at, u.username", (server["id"],))
    return web.json_response({"server_id": server["id"],
                              "members": [member_json(backend, r, user["id"]) for r in rows]})


def setup(app: web.Application) -> None:
    r = app.router
    r.add_get("/api/servers", list_servers)
    r.add_post("/api/servers", create_server)
    r.add_post("/api/servers/join", join_server)
    r.add_get("/api/servers/{server_id}", get_server)
    r.add_patch("/api/servers/{server_id}", update_server)
    r.add_delete("/api/servers/{server_id}", delete_server)
    r.add_delete("/api/servers/{server_id}/leave", leave_server)
    r.add_get("/api/servers/{server_id}/channels", channel_tree)
    r.add_post("/api/servers/{server_id}/channels", create_channel)
    r.add_get("/api/servers/{server_id}/members", list_members)
    r.add_patch("/api/channels/{channel_id}", update_channel)
    r.add_delete("/api/channels/{channel_id}", delete_channel)
    r.add_get("/api/channels/unread", unread)


__all__ = ["setup", "visible_server", "readable_channel", "unread_count", "mark_channels_read", "member_json",
           "server_channel_topics", "ApiError"]
