"""Friends, friend requests, blocking, the user search and the profile card."""

from __future__ import annotations

import sqlite3

from aiohttp import web

from . import social
from .context import Backend, backend_of, require_user
from .errors import ApiError, conflict, forbidden, invalid, not_found
from .util import iso
from .validation import Fields, json_body

SEARCH_LIMIT = 25


def _user(backend: Backend, user_id: str) -> sqlite3.Row | None:
    return backend.db.one("SELECT * FROM users WHERE id = ?", (user_id,))


def _target(backend: Backend, fields: Fields) -> sqlite3.Row:
    """The person a body names, by "user_id" or by "username" (a leading @ is allowed)."""
    user_id = fields.text("user_id", required=False, max_len=100)
    username = None if user_id else fields.text("username", required=False, max_len=64)
    if not user_id and not username:
        fields.fail("username", "Username is required")
    fields.check()
    if user_id:
        row = _user(backend, user_id)
    else:
        row = backend.db.one("SELECT * FROM users WHERE username = ?", (username.removeprefix("@"),))
    if row is None:
        raise not_found("User not found")
    return row


def friend_entry(backend: Backend, viewer_id: str, friendship: sqlite3.Row) -> dict:
    other_id = friendship["addressee_id"] if friendship["requester_id"] == viewer_id else friendship["requester_id"]
    other = _user(backend, other_id)
    return {
        "friendship_id": friendship["id"],
        "user": social.public_user(backend, other, viewer_id),
        "since": friendship["accepted_at"],
        "mutual_servers": social.mutual_server_count(backend.db, viewer_id, other_id),
    }


def pending_entry(backend: Backend, viewer_id: str, friendship: sqlite3.Row) -> dict:
    incoming = friendship["addressee_id"] == viewer_id
    other = _user(backend, friendship["requester_id"] if incoming else friendship["addressee_id"])
    return {
        "friendship_id": friendship["id"],
        "user": social.public_user(backend, other, viewer_id),
        "direction": "incoming" if incoming else "outgoing",
        "sent_at": friendship["created_at"],
    }


def _announce_removed(backend: Backend, friendship: sqlite3.Row, actor_id: str) -> None:
    """Tells the other side that a request or friendship is gone, so open lists can reload."""
    other = friendship["addressee_id"] if friendship["requester_id"] == actor_id else friendship["requester_id"]
    backend.hub.broadcast(f"user:{other}", "friendship_removed",
                          {"friendship_id": friendship["id"], "user_id": actor_id})


def _accept(backend: Backend, friendship: sqlite3.Row) -> sqlite3.Row:
    backend.db.run("UPDATE friendships SET status = 'accepted', accepted_at = ? WHERE id = ?",
                   (iso(), friendship["id"]))
    accepted = backend.db.one("SELECT * FROM friendships WHERE id = ?", (friendship["id"],))
    accepter = _user(backend, accepted["addressee_id"])
    backend.hub.broadcast(f"user:{accepted['requester_id']}", "friend_accepted", {
        "friendship_id": accepted["id"], "since": accepted["accepted_at"],
        "by": social.public_user(backend, accepter, accepted["requester_id"])})
    # Friends hear each other's presence from now on; start both off with the current one.
    backend.hub.presence_to(accepted["requester_id"], accepted["addressee_id"])
    backend.hub.presence_to(accepted["addressee_id"], accepted["requester_id"])
    return accepted


# ---- lists --------------------------------------------------------------------------------------

async def list_friends(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    rows = backend.db.all("SELECT * FROM friendships WHERE status = 'accepted' AND (requester_id = ? OR "
                          "addressee_id = ?) ORDER BY accepted_at, id", (user["id"], user["id"]))
    return web.json_response({"friends": [friend_entry(backend, user["id"], r) for r in rows]})


async def list_pending(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    rows = backend.db.all("SELECT * FROM friendships WHERE status = 'pending' AND (requester_id = ? OR "
                          "addressee_id = ?) ORDER BY created_at DESC, id", (user["id"], user["id"]))
    return web.json_response({"requests": [pending_entry(backend, user["id"], r) for r in rows]})


async def list_blocked(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    rows = backend.db.all("SELECT u.*, b.created_at AS blocked_at FROM blocks b JOIN users u ON u.id = b.blocked_id "
                          "WHERE b.blocker_id = ? ORDER BY b.created_at, u.username", (user["id"],))
    return web.json_response({"blocked": [{
        "user": social.public_user(backend, r, user["id"]),
        "since": r["blocked_at"],
        "mutual_servers": social.mutual_server_count(backend.db, user["id"], r["id"]),
    } for r in rows]})


# ---- requests -----------------------------------------------------------------------------------

async def send_request(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    target = _target(backend, Fields(await json_body(request)))
    db = backend.db
    if target["id"] == user["id"]:
        raise invalid({"username": ["You can't send a friend request to yourself"]})
    if target["is_bot"]:
        raise invalid({"username": ["Bots can't be added as friends"]})
    if social.has_blocked(db, user["id"], target["id"]):
        raise forbidden("Unblock this user before sending a friend request")
    if social.has_blocked(db, target["id"], user["id"]):
        raise forbidden("You can't send a friend request to this user")
    existing = social.friendship_between(db, user["id"], target["id"])
    if existing is not None:
        if existing["status"] == "accepted":
            raise conflict("You are already friends with this user")
        if existing["requester_id"] == user["id"]:
            raise conflict("Friend request already sent")
        # They asked first: asking back is saying yes.
        accepted = _accept(backend, existing)
        return web.json_response({**friend_entry(backend, user["id"], accepted), "status": "accepted"})
    friendship_id = social.add_friendship(db, user["id"], target["id"], accepted=False)
    row = db.one("SELECT * FROM friendships WHERE id = ?", (friendship_id,))
    backend.hub.broadcast(f"user:{target['id']}", "friend_request", {
        "friendship_id": friendship_id, "sent_at": row["created_at"], "direction": "incoming",
        "from": social.public_user(backend, user, target["id"])})
    return web.json_response({**pending_entry(backend, user["id"], row), "status": "pending"}, status=201)


def _request_for(backend: Backend, request: web.Request, user: sqlite3.Row) -> sqlite3.Row:
    row = backend.db.one("SELECT * FROM friendships WHERE id = ? AND status = 'pending' AND "
                         "(requester_id = ? OR addressee_id = ?)",
                         (request.match_info["friendship_id"], user["id"], user["id"]))
    if row is None:
        raise not_found("Friend request not found")
    return row


async def accept_request(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    row = _request_for(backend, request, user)
    if row["addressee_id"] != user["id"]:
        raise forbidden("Only the person who received this request can accept it")
    accepted = _accept(backend, row)
    return web.json_response(friend_entry(backend, user["id"], accepted))


async def reject_request(request: web.Request) -> web.Response:
    """Declines an incoming request or cancels one the user sent."""
    backend = backend_of(request)
    user = require_user(request)
    row = _request_for(backend, request, user)
    backend.db.run("DELETE FROM friendships WHERE id = ?", (row["id"],))
    _announce_removed(backend, row, user["id"])
    return web.json_response({"ok": True})


async def remove_friend(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    row = social.friendship_between(backend.db, user["id"], request.match_info["user_id"])
    if row is None or row["status"] != "accepted":
        raise not_found("You are not friends with this user")
    backend.db.run("DELETE FROM friendships WHERE id = ?", (row["id"],))
    _announce_removed(backend, row, user["id"])
    return web.json_response({"ok": True})


# ---- blocking -----------------------------------------------------------------------------------

async def block(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    fields = Fields(await json_body(request))
    user_id = fields.text("user_id", max_len=100)
    fields.check()
    target = _user(backend, user_id)
    if target is None:
        raise not_found("User not found")
    if target["id"] == user["id"]:
        raise invalid({"user_id": ["You can't block yourself"]})
    db = backend.db
    db.run("INSERT OR IGNORE INTO blocks(blocker_id, blocked_id, created_at) VALUES (?, ?, ?)",
           (user["id"], target["id"], iso()))
    friendship = social.friendship_between(db, user["id"], target["id"])
    if friendship is not None:
        db.run("DELETE FROM friendships WHERE id = ?", (friendship["id"],))
        _announce_removed(backend, friendship, user["id"])
    backend.hub.presence_to(target["id"], user["id"])  # from now on they see the blocker offline
    since = db.scalar("SELECT created_at FROM blocks WHERE blocker_id = ? AND blocked_id = ?",
                      (user["id"], target["id"]))
    return web.json_response({"ok": True, "blocked": {
        "user": social.public_user(backend, target, user["id"]), "since": since,
        "mutual_servers": social.mutual_server_count(db, user["id"], target["id"])}})


async def unblock(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    target_id = request.match_info["user_id"]
    removed = backend.db.run("DELETE FROM blocks WHERE blocker_id = ? AND blocked_id = ?", (user["id"], target_id))
    if not removed.rowcount:
        raise not_found("This user is not blocked")
    backend.hub.presence_to(target_id, user["id"])
    return web.json_response({"ok": True})


# ---- search and profiles ------------------------------------------------------------------------

async def search_users(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    query = request.query.get("q", "").strip().removeprefix("@")
    if not query:
        raise invalid({"q": ["Enter a username to search for"]})
    if len(query) > 64:
        raise invalid({"q": ["Search terms are at most 64 characters"]})
    pattern = "%" + query.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_") + "%"
    # Bots cannot be befriended or messaged, and whoever blocked the searcher cannot be found by them.
    rows = backend.db.all(
        "SELECT * FROM users u WHERE u.is_bot = 0 AND u.id <> :me "
        "AND (u.username LIKE :p ESCAPE '\\' OR u.display_name LIKE :p ESCAPE '\\') "
        "AND NOT EXISTS (SELECT 1 FROM blocks b WHERE b.blocker_id = u.id AND b.blocked_id = :me) "
        "ORDER BY (u.username = :q COLLATE NOCASE) DESC, (u.username LIKE :prefix ESCAPE '\\') DESC, "
        "u.username COLLATE NOCASE LIMIT :limit",
        {"me": user["id"], "p": pattern, "q": query, "prefix": pattern[1:], "limit": SEARCH_LIMIT})
    return web.json_response({"users": [{
        "id": r["id"], "username": r["username"], "display_name": r["display_name"], "avatar_url": r["avatar_url"],
        "friendship_status": social.friendship_status(backend.db, user["id"], r["id"]),
    } for r in rows]})


async def profile(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    target = _user(backend, request.match_info["user_id"])
    if target is None:
        raise not_found("User not found")
    servers = social.mutual_servers(backend.db, user["id"], target["id"])
    body = social.public_user(backend, target, user["id"])
    body.update({
        "banner_url": target["banner_url"],
        "bio": target["bio"],
        "mutual_servers": len(servers),
        "mutual_server_list": [{"id": s["id"], "name": s["name"], "icon_url": s["icon_url"]} for s in servers],
        "friendship_status": ("self" if target["id"] == user["id"]
                              else social.friendship_status(backend.db, user["id"], target["id"])),
    })
    return web.json_response(body)


def setup(app: web.Application) -> None:
    r = app.router
    r.add_get("/api/friends", list_friends)
    r.add_get("/api/friends/pending", list_pending)
    r.add_get("/api/friends/blocked", list_blocked)
    r.add_post("/api/friends/request", send_request)
    r.add_post("/api/friends/block", block)
    r.add_delete("/api/friends/block/{user_id}", unblock)
    r.add_post("/api/friends/{friendship_id}/accept", accept_request)
    r.add_delete("/api/friends/{friendship_id}/reject", reject_request)
    r.add_delete("/api/friends/{user_id}/remove", remove_friend)
    r.add_get("/api/users/search", search_users)
    r.add_get("/api/users/{user_id}/profile", profile)


__all__ = ["setup", "ApiError"]
