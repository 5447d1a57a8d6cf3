"""JSON shapes of the records the client reads (snake_case keys, ISO-8601 times)."""

from __future__ import annotations

import json
import sqlite3

from .db import Database

CHANNEL_TYPES = ("text", "voice", "announcement", "forum", "dm", "groupDm", "game")


def user_json(row: sqlite3.Row, *, status: int, include_private: bool = False) -> dict:
    data = {
        "id": row["id"],
        "username": row["username"],
        "display_name": row["display_name"],
        "avatar_url": row["avatar_url"],
        "status_text": row["status_text"],
        "status": status,
        "last_seen_at": row["last_seen_at"],
        "created_at": row["created_at"],
        "bot": bool(row["is_bot"]),
    }
    if include_private:
        data["email"] = row["email"]
        data["bio"] = row["bio"]
        data["banner_url"] = row["banner_url"]
    return data


def server_json(db: Database, row: sqlite3.Row, *, is_member: bool = True) -> dict:
    count = db.scalar("SELECT COUNT(*) FROM server_members WHERE server_id = ?", (row["id"],))
    return {
        "id": row["id"],
        "name": row["name"],
        "icon_url": row["icon_url"],
        "owner_id": row["owner_id"],
        "invite_code": row["invite_code"],
        "is_member": is_member,
        "member_count": count,
        "github_repo": row["github_repo"],
        "template": row["template"],
        "created_at": row["created_at"],
    }


def channel_json(row: sqlite3.Row, *, unread_count: int = 0, last_message: sqlite3.Row | None = None) -> dict:
    return {
        "id": row["id"],
        "server_id": row["server_id"],
        "name": row["name"],
        "type": row["type"],
        "category_id": row["category_id"],
        "topic": row["topic"],
        "position": row["position"],
        "unread_count": unread_count,
        "last_message_id": last_message["id"] if last_message else None,
        "last_message_at": last_message["created_at"] if last_message else None,
        "created_at": row["created_at"],
    }


def reactions_json(db: Database, message_id: str, viewer_id: str | None) -> list[dict]:
    rows = db.all(
        "SELECT emoji, user_id FROM reactions WHERE message_id = ? ORDER BY created_seq", (message_id,))
    grouped: dict[str, list[str]] = {}
    for row in rows:
        grouped.setdefault(row["emoji"], []).append(row["user_id"])
    return [
        {"emoji": emoji, "count": len(users), "reacted": viewer_id in users, "user_ids": users}
        for emoji, users in grouped.items()
    ]


def attachments_json(db: Database, message_id: str) -> list[dict]:
    rows = db.all("SELECT * FROM attachments WHERE message_id = ? ORDER BY rowid", (message_id,))
    return [
        {
            "id": r["id"], "filename": r["filename"], "content_type": r["content_type"],
            "size_bytes": r["size_bytes"], "url": r["url"], "width": r["width"], "height": r["height"],
        }
        for r in rows
    ]


def message_json(db: Database, row: sqlite3.Row, *, viewer_id: str | None = None, with_reply: bool = True) -> dict:
    author = db.one("SELECT username, display_name, avatar_url FROM users WHERE id = ?", (row["author_id"],))
    metadata = json.loads(row["metadata"]) if row["metadata"] else None
    display_name = author["display_name"] if author else None
    if isinstance(metadata, dict) and isinstance(metadata.get("webhook_username"), str):
        display_name = metadata["webhook_username"]  # a webhook may sign each message differently
    data = {
        "id": row["id"],
        "channel_id": row["channel_id"],
        "author_id": row["author_id"],
        "content": row["content"],
        "type": row["type"],
        "reply_to_id": row["reply_to_id"],
        "attachments": attachments_json(db, row["id"]),
        "reactions": reactions_json(db, row["id"], viewer_id),
        "pinned": bool(row["pinned"]),
        "edited_at": row["edited_at"],
        "created_at": row["created_at"],
        "author_username": author["username"] if author else None,
        "author_display_name": display_name,
        "author_avatar_url": author["avatar_url"] if author else None,
        "nonce": row["nonce"],
        "metadata": metadata,
    }
    if with_reply and row["reply_to_id"]:
        quoted = db.one("SELECT * FROM messages WHERE id = ?", (row["reply_to_id"],))
        if quoted is not None:
            data["reply_to"] = message_json(db, quoted, viewer_id=viewer_id, with_reply=False)
    return data
