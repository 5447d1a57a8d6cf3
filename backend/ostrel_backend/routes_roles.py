"""Roles and their permission bits, a member's role, kicks and bans.

Who may act: the owner always; anyone else needs the right bit, and acts only on people ranked
below them (rank = position of their role; the owner is above every role) and only hands out roles
and bits below and within their own. Refusals are 403 with a sentence that names the action.
"""

from __future__ import annotations

import re
import sqlite3

from aiohttp import web

from . import community, social
from .community import (ALL_PERMISSIONS, BAN_MEMBERS, KICK_MEMBERS, MANAGE_ROLES, PERMISSION_FLAGS, has_permission,
                        permissions_of, rank_of)
from .context import Backend, backend_of, require_user
from .errors import conflict, forbidden, invalid, not_found
from .routes_servers import member_json, server_channel_topics, visible_server
from .util import iso, new_id
from .validation import Fields, json_body

COLOR_RE = re.compile(r"#?(?:[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})")
MAX_POSITION = 1000


def role_json(row: sqlite3.Row) -> dict:
    return {
        "id": row["id"],
        "server_id": row["server_id"],
        "name": row["name"],
        "color": row["color"],
        "permissions": row["permissions"],
        "position": row["position"],
        "is_default": bool(row["is_default"]),
    }


def flags_json() -> list[dict]:
    return [{"key": key, "label": label, "value": value} for key, label, value in PERMISSION_FLAGS]


# ---- the rules ----------------------------------------------------------------------------------

def require_right(backend: Backend, server_id: str, actor_id: str, bit: int, verb: str) -> None:
    if not has_permission(backend.db, server_id, actor_id, bit):
        raise forbidden(f"You don't have permission to {verb} members")


def require_above(backend: Backend, server: sqlite3.Row, actor_id: str, target_id: str, verb: str) -> None:
    if target_id == server["owner_id"]:
        raise forbidden(f"You don't have permission to {verb} the server owner")
    if rank_of(backend.db, server["id"], actor_id) <= rank_of(backend.db, server["id"], target_id):
        raise forbidden(f"You don't have permission to {verb} members whose role is at or above yours")


def _require_manage_roles(backend: Backend, server_id: str, actor_id: str) -> None:
    if not has_permission(backend.db, server_id, actor_id, MANAGE_ROLES):
        raise forbidden("You don't have permission to manage roles")


def _require_role_below(backend: Backend, role: sqlite3.Row, actor_id: str) -> None:
    if role["position"] >= rank_of(backend.db, role["server_id"], actor_id):
        raise forbidden("You don't have permission to manage roles at or above your own")


def _require_grantable(backend: Backend, server_id: str, actor_id: str, bits: int) -> None:
    held = permissions_of(backend.db, server_id, actor_id)
    if held != -1 and bits & ~held:
        raise forbidden("You can't grant permissions you don't have")


def _member_row(backend: Backend, server_id: str, user_id: str) -> sqlite3.Row | None:
    return backend.db.one("SELECT u.*, m.nickname, m.role_id FROM server_members m JOIN users u ON u.id = m.user_id "
                          "WHERE m.server_id = ? AND m.user_id = ?", (server_id, user_id))


def _announce_member(backend: Backend, server_id: str, user_id: str) -> dict | None:
    row = _member_row(backend, server_id, user_id)
    if row is None:
        return None
    body = member_json(backend, row)
    backend.hub.broadcast(f"server:{server_id}", "member_updated", {"server_id": server_id, "member": body},
                          masked_for=social.blocked_ids(backend.db, user_id), masked={
                              "server_id": server_id, "member": {**body, "status": 0}})
    return body


def remove_member(backend: Backend, server_id: str, user_id: str) -> None:
    """Out of the server at once: the membership, and every topic of the server on their sockets."""
    topics = server_channel_topics(backend, server_id)
    backend.db.run("DELETE FROM server_members WHERE server_id = ? AND user_id = ?", (server_id, user_id))
    backend.hub.unsubscribe_user(user_id, topics)
    backend.hub.broadcast(f"server:{server_id}", "member_left", {"server_id": server_id, "user_id": user_id})


# ---- roles --------------------------------------------------------------------------------------

def _role_fields(fields: Fields, *, creating: bool) -> dict:
    changes: dict = {}
    if creating or fields.has("name"):
        changes["name"] = fields.text("name", max_len=100, label="Role name")
    if fields.has("color"):
        color = fields.text("color", required=False, nullable=True, pattern=COLOR_RE,
                            pattern_message="Colour must be # and 6 or 8 hexadecimal digits")
        changes["color"] = ("#" + color.lstrip("#").upper()) if color else None
    if fields.has("permissions"):
        bits = fields.integer("permissions", minimum=0, maximum=ALL_PERMISSIONS)
        if bits is not None and bits & ~ALL_PERMISSIONS:
            fields.fail("permissions", "Contains bits that are not permissions")
        changes["permissions"] = bits
    if not creating and fields.has("position"):
        changes["position"] = fields.integer("position", minimum=1, maximum=MAX_POSITION)
    fields.check()
    return changes


def _roles_changed(backend: Backend, server_id: str) -> None:
    backend.hub.broadcast(f"server:{server_id}", "roles_updated", {"server_id": server_id})


async def list_roles(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    rows = backend.db.all("SELECT * FROM roles WHERE server_id = ? ORDER BY position DESC, rowid", (server["id"],))
    return web.json_response({"server_id": server["id"], "roles": [role_json(r) for r in rows],
                              "permissions": flags_json()})


async def create_role(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    _require_manage_roles(backend, server["id"], user["id"])
    changes = _role_fields(Fields(await json_body(request)), creating=True)
    bits = changes.get("permissions")
    bits = community.DEFAULT_PERMISSIONS if bits is None else bits
    _require_grantable(backend, server["id"], user["id"], bits)
    role_id = new_id()
    db = backend.db
    with db.tx():
        # A new role starts at the bottom, just above the default role, below everyone's own.
        db.run("UPDATE roles SET position = position + 1 WHERE server_id = ? AND is_default = 0", (server["id"],))
        db.run("INSERT INTO roles(id, server_id, name, color, permissions, position, is_default) "
               "VALUES (?, ?, ?, ?, ?, 1, 0)", (role_id, server["id"], changes["name"], changes.get("color"), bits))
    _roles_changed(backend, server["id"])
    return web.json_response({"role": role_json(db.one("SELECT * FROM roles WHERE id = ?", (role_id,)))}, status=201)


def _role_of_request(backend: Backend, request: web.Request, user: sqlite3.Row) -> sqlite3.Row:
    role = backend.db.one("SELECT * FROM roles WHERE id = ?", (request.match_info["role_id"],))
    if role is None or not backend.is_member(user["id"], role["server_id"]):
        raise not_found("Role not found")
    _require_manage_roles(backend, role["server_id"], user["id"])
    _require_role_below(backend, role, user["id"])
    return role


async def update_role(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    role = _role_of_request(backend, request, user)
    changes = _role_fields(Fields(await json_body(request)), creating=False)
    if "permissions" in changes:
        # Only the bits being added must be the actor's own; existing ones may stay or go.
        _require_grantable(backend, role["server_id"], user["id"], changes["permissions"] & ~role["permissions"])
    if "position" in changes:
        if role["is_default"]:
            raise invalid({"position": ["The default role stays at the bottom"]})
        if changes["position"] >= rank_of(backend.db, role["server_id"], user["id"]):
            raise forbidden("You don't have permission to move a role to or above your own")
    if changes:
        assignments = ", ".join(f"{column} = ?" for column in changes)  # column names are ours
        backend.db.run(f"UPDATE roles SET {assignments} WHERE id = ?", (*changes.values(), role["id"]))
        _roles_changed(backend, role["server_id"])
    return web.json_response({"role": role_json(backend.db.one("SELECT * FROM roles WHERE id = ?", (role["id"],)))})


async def delete_role(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    role = _role_of_request(backend, request, user)
    if role["is_default"]:
        raise conflict("The default role can't be deleted")
    holders = [r["user_id"] for r in backend.db.all("SELECT user_id FROM server_members WHERE role_id = ?",
                                                     (role["id"],))]
    backend.db.run("DELETE FROM roles WHERE id = ?", (role["id"],))  # holders fall back to the default role
    _roles_changed(backend, role["server_id"])
    for holder in holders:
        _announce_member(backend, role["server_id"], holder)
    return web.json_response({"ok": True})


# ---- members ------------------------------------------------------------------------------------

async def set_member_role(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    target_id = request.match_info["user_id"]
    verb = "change the role of"
    require_right(backend, server["id"], user["id"], MANAGE_ROLES, verb)
    fields = Fields(await json_body(request))
    if not fields.has("role_id"):
        fields.fail("role_id", "Role id is required (null for the default role)")
    role_id = fields.text("role_id", required=False, nullable=True, max_len=100)
    fields.check()
    if _member_row(backend, server["id"], target_id) is None:
        raise not_found("Member not found")
    require_above(backend, server, user["id"], target_id, verb)
    role = None
    if role_id:
        role = backend.db.one("SELECT * FROM roles WHERE id = ? AND server_id = ?", (role_id, server["id"]))
        if role is None:
            raise invalid({"role_id": ["No such role in this server"]})
        if role["is_default"]:
            role = None
        elif role["position"] >= rank_of(backend.db, server["id"], user["id"]):
            raise forbidden("You don't have permission to give a role at or above your own")
    backend.db.run("UPDATE server_members SET role_id = ? WHERE server_id = ? AND user_id = ?",
                   (role["id"] if role else None, server["id"], target_id))
    body = _announce_member(backend, server["id"], target_id)
    return web.json_response({"member": body})


async def kick(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    target_id = request.match_info["user_id"]
    require_right(backend, server["id"], user["id"], KICK_MEMBERS, "kick")
    if not backend.is_member(target_id, server["id"]):
        raise not_found("Member not found")
    require_above(backend, server, user["id"], target_id, "kick")
    remove_member(backend, server["id"], target_id)
    return web.json_response({"ok": True})


# ---- bans ---------------------------------------------------------------------------------------

def ban_json(backend: Backend, row: sqlite3.Row, viewer_id: str) -> dict:
    banned = backend.db.one("SELECT * FROM users WHERE id = ?", (row["user_id"],))
    return {
        "server_id": row["server_id"],
        "user_id": row["user_id"],
        "user": social.public_user(backend, banned, viewer_id) if banned else None,
        "reason": row["reason"],
        "banned_by": row["banned_by"],
        "created_at": row["created_at"],
    }


async def list_bans(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    require_right(backend, server["id"], user["id"], BAN_MEMBERS, "ban")
    rows = backend.db.all("SELECT * FROM bans WHERE server_id = ? ORDER BY created_at DESC", (server["id"],))
    return web.json_response({"bans": [ban_json(backend, r, user["id"]) for r in rows]})


async def ban(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    require_right(backend, server["id"], user["id"], BAN_MEMBERS, "ban")
    fields = Fields(await json_body(request))
    target_id = fields.text("user_id", max_len=100)
    reason = fields.text("reason", required=False, nullable=True, max_len=512)
    fields.check()
    if backend.db.one("SELECT 1 FROM users WHERE id = ?", (target_id,)) is None:
        raise not_found("User not found")
    # Someone who already left can be banned too; rank only matters while they are a member.
    require_above(backend, server, user["id"], target_id, "ban")
    existed = community.is_banned(backend.db, server["id"], target_id)
    backend.db.run("INSERT INTO bans(server_id, user_id, reason, banned_by, created_at) VALUES (?, ?, ?, ?, ?) "
                   "ON CONFLICT(server_id, user_id) DO UPDATE SET reason = excluded.reason, "
                   "banned_by = excluded.banned_by",
                   (server["id"], target_id, reason or None, user["id"], iso()))
    if backend.is_member(target_id, server["id"]):
        remove_member(backend, server["id"], target_id)
    row = backend.db.one("SELECT * FROM bans WHERE server_id = ? AND user_id = ?", (server["id"], target_id))
    return web.json_response({"ban": ban_json(backend, row, user["id"])}, status=200 if existed else 201)


async def unban(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    require_right(backend, server["id"], user["id"], BAN_MEMBERS, "unban")
    removed = backend.db.run("DELETE FROM bans WHERE server_id = ? AND user_id = ?",
                             (server["id"], request.match_info["user_id"]))
    if not removed.rowcount:
        raise not_found("This user is not banned")
    return web.json_response({"ok": True})


def setup(app: web.Application) -> None:
    r = app.router
    r.add_get("/api/servers/{server_id}/roles", list_roles)
    r.add_post("/api/servers/{server_id}/roles", create_role)
    r.add_patch("/api/roles/{role_id}", update_role)
    r.add_delete("/api/roles/{role_id}", delete_role)
    r.add_patch("/api/servers/{server_id}/members/{user_id}", set_member_role)
    r.add_delete("/api/servers/{server_id}/members/{user_id}", kick)
    r.add_get("/api/servers/{server_id}/bans", list_bans)
    r.add_post("/api/servers/{server_id}/bans", ban)
    r.add_delete("/api/servers/{server_id}/bans/{user_id}", unban)


__all__ = ["setup", "remove_member", "require_right", "require_above"]
