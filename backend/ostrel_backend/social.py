"""Friendships, blocks and direct conversations as data: the rules that the routes, the socket hub
and the demo share.

Blocking is one-sided: the blocker stops existing for the blocked person's requests, conversations
and presence; the blocker still sees the blocked person (in the blocked list, among members).
"""

from __future__ import annotations

import sqlite3
from typing import TYPE_CHECKING

from .db import Database
from .records import user_json
from .util import iso, new_id

if TYPE_CHECKING:
    from .context import Backend

MAX_GROUP_MEMBERS = 10
DM_TYPE_CODES = {"dm": 1, "groupDm": 3}


# ---- blocks -------------------------------------------------------------------------------------

def has_blocked(db: Database, blocker_id: str, blocked_id: str) -> bool:
    return db.one("SELECT 1 FROM blocks WHERE blocker_id = ? AND blocked_id = ?",
                  (blocker_id, blocked_id)) is not None


def blocked_ids(db: Database, blocker_id: str) -> set[str]:
    return {r["blocked_id"] for r in db.all("SELECT blocked_id FROM blocks WHERE blocker_id = ?", (blocker_id,))}


def visible_status(backend: "Backend", viewer_id: str | None, row: sqlite3.Row) -> int:
    """The status viewer sees of row's user: nothing (offline) when that user blocked the viewer."""
    if viewer_id is not None and viewer_id != row["id"] and has_blocked(backend.db, row["id"], viewer_id):
        return 0
    return backend.user_status(row)


def public_user(backend: "Backend", row: sqlite3.Row, viewer_id: str | None) -> dict:
    data = user_json(row, status=visible_status(backend, viewer_id, row))
    if viewer_id is not None and has_blocked(backend.db, row["id"], viewer_id):
        data["status_text"] = None  # part of the activity a blocked person no longer sees
        data["last_seen_at"] = None
    return data


# ---- friendships --------------------------------------------------------------------------------

def friendship_between(db: Database, a: str, b: str) -> sqlite3.Row | None:
    return db.one("SELECT * FROM friendships WHERE (requester_id = ? AND addressee_id = ?) "
                  "OR (requester_id = ? AND addressee_id = ?)", (a, b, b, a))


def friend_ids(db: Database, user_id: str) -> list[str]:
    rows = db.all("SELECT CASE WHEN requester_id = ? THEN addressee_id ELSE requester_id END AS other "
                  "FROM friendships WHERE status = 'accepted' AND (requester_id = ? OR addressee_id = ?)",
                  (user_id, user_id, user_id))
    return [r["other"] for r in rows]


def friendship_status(db: Database, viewer_id: str, other_id: str) -> str:
    """As the user search reports it: none, friends, pending_outgoing, pending_incoming, or blocked
    (the viewer blocked the other)."""
    if has_blocked(db, viewer_id, other_id):
        return "blocked"
    row = friendship_between(db, viewer_id, other_id)
    if row is None:
        return "none"
    if row["status"] == "accepted":
        return "friends"
    return "pending_outgoing" if row["requester_id"] == viewer_id else "pending_incoming"


def mutual_servers(db: Database, a: str, b: str) -> list[sqlite3.Row]:
    return db.all("SELECT s.id, s.name, s.icon_url FROM servers s "
                  "JOIN server_members ma ON ma.server_id = s.id AND ma.user_id = ? "
                  "JOIN server_members mb ON mb.server_id = s.id AND mb.user_id = ? "
                  "ORDER BY s.created_at, s.id", (a, b))


def mutual_server_count(db: Database, a: str, b: str) -> int:
    return db.scalar("SELECT COUNT(*) FROM server_members ma JOIN server_members mb "
                     "ON mb.server_id = ma.server_id AND mb.user_id = ? WHERE ma.user_id = ?", (b, a))


def add_friendship(db: Database, requester_id: str, addressee_id: str, *, accepted: bool,
                   created_at: str | None = None) -> str:
    friendship_id = new_id()
    at = created_at or iso()
    db.run("INSERT INTO friendships(id, requester_id, addressee_id, status, created_at, accepted_at) "
           "VALUES (?, ?, ?, ?, ?, ?)",
           (friendship_id, requester_id, addressee_id, "accepted" if accepted else "pending", at,
            at if accepted else None))
    return friendship_id


def presence_audience(db: Database, user_id: str) -> set[str]:
    """People who hear this user's presence on their own topic: friends and conversation peers."""
    peers = {r["user_id"] for r in db.all(
        "SELECT DISTINCT o.user_id FROM dm_members mine JOIN dm_members o ON o.channel_id = mine.channel_id "
        "WHERE mine.user_id = ? AND o.user_id <> ?", (user_id, user_id))}
    return peers | set(friend_ids(db, user_id))


# ---- direct conversations -----------------------------------------------------------------------

def pair_key(a: str, b: str) -> str:
    return ":".join(sorted((a, b)))


def is_dm_member(db: Database, channel_id: str, user_id: str) -> bool:
    return db.one("SELECT 1 FROM dm_members WHERE channel_id = ? AND user_id = ?",
                  (channel_id, user_id)) is not None


def dm_member_rows(db: Database, channel_id: str) -> list[sqlite3.Row]:
    return db.all("SELECT u.* FROM dm_members d JOIN users u ON u.id = d.user_id WHERE d.channel_id = ? "
                  "ORDER BY d.joined_at, d.rowid", (channel_id,))


def open_direct(db: Database, a: str, b: str, created_at: str | None = None) -> tuple[str, bool]:
    """The one-to-one conversation of a and b, created when missing. Returns (id, created)."""
    key = pair_key(a, b)
    existing = db.scalar("SELECT id FROM channels WHERE dm_pair = ?", (key,))
    if existing is not None:
        return existing, False
    channel_id = new_id()
    at = created_at or iso()
    with db.tx():
        db.run("INSERT INTO channels(id, server_id, name, type, created_at, dm_pair) VALUES (?, NULL, '', 'dm', ?, ?)",
               (channel_id, at, key))
        for user_id in (a, b):
            db.run("INSERT INTO dm_members(channel_id, user_id, joined_at) VALUES (?, ?, ?)", (channel_id, user_id, at))
    return channel_id, True


def create_group(db: Database, creator_id: str, others: list[str], name: str | None,
                 created_at: str | None = None) -> str:
    channel_id = new_id()
    at = created_at or iso()
    with db.tx():
        db.run("INSERT INTO channels(id, server_id, name, type, created_at) VALUES (?, NULL, ?, 'groupDm', ?)",
               (channel_id, name or "", at))
        for user_id in [creator_id, *others]:
            db.run("INSERT INTO dm_members(channel_id, user_id, joined_at) VALUES (?, ?, ?)", (channel_id, user_id, at))
    return channel_id


def dm_json(backend: "Backend", channel: sqlite3.Row, viewer_id: str, *, unread_count: int = 0) -> dict:
    db = backend.db
    members = dm_member_rows(db, channel["id"])
    others = [m for m in members if m["id"] != viewer_id]
    is_group = channel["type"] == "groupDm"
    # A one-to-one conversation is called after the other person, as each side sees it.
    name = channel["name"] if is_group and channel["name"] else ", ".join(m["display_name"] for m in others)
    last = db.one("SELECT id, created_at FROM messages WHERE channel_id = ? ORDER BY seq DESC LIMIT 1",
                  (channel["id"],))
    return {
        "id": channel["id"],
        "name": name or "Direct Message",
        "type": DM_TYPE_CODES.get(channel["type"], 1),
        "is_group": is_group,
        "members": [{
            "user_id": m["id"], "username": m["username"], "display_name": m["display_name"],
            "avatar_url": m["avatar_url"], "status": visible_status(backend, viewer_id, m), "bot": bool(m["is_bot"]),
        } for m in members],
        "unread_count": unread_count,
        "last_message_id": last["id"] if last else None,
        "last_message_at": last["created_at"] if last else None,
        "created_at": channel["created_at"],
    }


def dm_post_refusal(db: Database, channel: sqlite3.Row, user_id: str) -> str | None:
    """Why user may not write into this conversation, or None. Only one-to-one conversations are
    closed by a block: a group stays usable for its other members."""
    if channel["type"] != "dm":
        return None
    other = db.scalar("SELECT user_id FROM dm_members WHERE channel_id = ? AND user_id <> ?", (channel["id"], user_id))
    if other is None:
        return None
    if has_blocked(db, other, user_id):
        return "You can't send messages to this user"
    if has_blocked(db, user_id, other):
        return "Unblock this user to send them messages"
    return None


def publish_dm_message(backend: "Backend", channel: sqlite3.Row, row: sqlite3.Row) -> None:
    """The notice on each other member's own topic, which raises their unread count and toast."""
    db = backend.db
    author = db.one("SELECT * FROM users WHERE id = ?", (row["author_id"],))
    snippet = row["content"] if len(row["content"]) <= 140 else row["content"][:139] + "…"
    for member in db.all("SELECT user_id FROM dm_members WHERE channel_id = ? AND user_id <> ?",
                         (channel["id"], row["author_id"])):
        if has_blocked(db, member["user_id"], row["author_id"]):
            continue
        backend.hub.broadcast(f"user:{member['user_id']}", "new_dm_message", {
            "channel_id": channel["id"], "message_id": row["id"], "author_id": row["author_id"],
            "sender": {"id": author["id"], "username": author["username"], "display_name": author["display_name"],
                       "avatar_url": author["avatar_url"]},
            "content": snippet,
        })
