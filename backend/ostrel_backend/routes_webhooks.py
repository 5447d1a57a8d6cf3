"""Webhooks: secret addresses that post into one channel under the webhook's own name.

The address is /api/webhooks/<id>/<token>. Only the token's SHA-256 is stored, so the address is
shown once, in the answer to its creation. Each webhook writes as a bot account of its own
(community.create_webhook), which keeps message authorship the same as for every other message.
"""

from __future__ import annotations

import hmac
import sqlite3

from aiohttp import web

from .community import MANAGE_WEBHOOKS, create_webhook, has_permission, insert_message
from .context import Backend, backend_of, require_user
from .errors import ApiError, forbidden, invalid, not_found, unauthorized
from .routes_messages import MAX_CONTENT, publish_new_message
from .routes_servers import visible_server
from .util import sha256_hex
from .validation import Fields, json_body, parse_body

WEBHOOK_CHANNEL_TYPES = ("text", "announcement")
MAX_BODY_BYTES = 64 * 1024  # room for 4000 characters written as JSON escapes, not for more
DEFAULT_NAME = "Webhook"


def webhook_json(row: sqlite3.Row) -> dict:
    return {
        "id": row["id"],
        "server_id": row["server_id"],
        "channel_id": row["channel_id"],
        "name": row["name"],
        "created_by": row["created_by"],
        "created_at": row["created_at"],
    }


def webhook_url(backend: Backend, webhook_id: str, token: str) -> str:
    return f"{backend.base_url}/api/webhooks/{webhook_id}/{token}"


def _require_manage(backend: Backend, server_id: str, user_id: str) -> None:
    if not has_permission(backend.db, server_id, user_id, MANAGE_WEBHOOKS):
        raise forbidden("You don't have permission to manage webhooks")


async def list_webhooks(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    _require_manage(backend, server["id"], user["id"])
    rows = backend.db.all("SELECT * FROM webhooks WHERE server_id = ? ORDER BY created_at, id", (server["id"],))
    return web.json_response({"webhooks": [webhook_json(r) for r in rows]})


async def add_webhook(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    _require_manage(backend, server["id"], user["id"])
    fields = Fields(await json_body(request))
    channel_id = fields.text("channel_id", max_len=100)
    name = fields.text("name", required=False, nullable=True, max_len=80) or DEFAULT_NAME
    fields.check()
    channel = backend.db.one("SELECT * FROM channels WHERE id = ? AND server_id = ?", (channel_id, server["id"]))
    if channel is None:
        raise invalid({"channel_id": ["No such channel in this server"]})
    if channel["type"] not in WEBHOOK_CHANNEL_TYPES:
        raise invalid({"channel_id": ["Webhooks post into text channels"]})
    row, token = create_webhook(backend.db, server["id"], channel["id"], name, user["id"])
    return web.json_response({"webhook": {**webhook_json(row), "token": token,
                                          "url": webhook_url(backend, row["id"], token)}}, status=201)


async def delete_webhook(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    row = backend.db.one("SELECT * FROM webhooks WHERE id = ?", (request.match_info["webhook_id"],))
    if row is None or not backend.is_member(user["id"], row["server_id"]):
        raise not_found("Webhook not found")
    _require_manage(backend, row["server_id"], user["id"])
    # The bot account stays: the messages it wrote keep their author.
    backend.db.run("DELETE FROM webhooks WHERE id = ?", (row["id"],))
    return web.json_response({"ok": True})


async def _bounded_body(request: web.Request, limit: int) -> dict:
    if request.content_length is not None and request.content_length > limit:
        raise ApiError(413, "Request body too large")
    chunks, size = [], 0
    while True:
        chunk = await request.content.readany()
        if not chunk:
            break
        size += len(chunk)
        if size > limit:
            raise ApiError(413, "Request body too large")
        chunks.append(chunk)
    return parse_body(b"".join(chunks))


async def execute(request: web.Request) -> web.Response:
    """No bearer: the token in the address is the credential."""
    backend = backend_of(request)
    row = backend.db.one("SELECT * FROM webhooks WHERE id = ?", (request.match_info["webhook_id"],))
    if row is None:
        raise not_found("Unknown webhook")
    if not hmac.compare_digest(row["token_hash"], sha256_hex(request.match_info["token"])):
        raise unauthorized("Invalid webhook token")
    fields = Fields(await _bounded_body(request, MAX_BODY_BYTES))
    content = fields.data.get("content")
    if not isinstance(content, str) or not content.strip():
        fields.fail("content", "Message can't be empty")
    elif len(content) > MAX_CONTENT:
        fields.fail("content", f"Messages are at most {MAX_CONTENT} characters")
    username = fields.text("username", required=False, nullable=True, max_len=80)
    fields.check()
    metadata = {"webhook_id": row["id"]}
    if username:
        metadata["webhook_username"] = username
    message = insert_message(backend.db, row["channel_id"], row["user_id"], content.strip(), metadata=metadata)
    return web.json_response(publish_new_message(backend, message), status=201)


def setup(app: web.Application) -> None:
    r = app.router
    r.add_get("/api/servers/{server_id}/webhooks", list_webhooks)
    r.add_post("/api/servers/{server_id}/webhooks", add_webhook)
    r.add_delete("/api/webhooks/{webhook_id}", delete_webhook)
    r.add_post("/api/webhooks/{webhook_id}/{token}", execute)


__all__ = ["setup", "webhook_url"]
