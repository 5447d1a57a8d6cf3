"""Servers, channels and messages as data: the operations that routes and demo seeding share."""

from __future__ import annotations

import json
import secrets
import sqlite3
import string

from .db import Database
from .util import iso, new_id, random_token, sha256_hex

# Permission bits of roles. The owner holds every right regardless of roles.
ADMINISTRATOR = 1 << 0
MANAGE_SERVER = 1 << 1
MANAGE_CHANNELS = 1 << 2
MANAGE_ROLES = 1 << 3
KICK_MEMBERS = 1 << 4
BAN_MEMBERS = 1 << 5
SEND_MESSAGES = 1 << 6
MANAGE_MESSAGES = 1 << 7
MANAGE_WEBHOOKS = 1 << 8

PERMISSION_FLAGS = [
    ("administrator", "Administrator", ADMINISTRATOR),
    ("manage_server", "Manage server", MANAGE_SERVER),
    ("manage_channels", "Manage channels", MANAGE_CHANNELS),
    ("manage_roles", "Manage roles", MANAGE_ROLES),
    ("kick_members", "Kick members", KICK_MEMBERS),
    ("ban_members", "Ban members", BAN_MEMBERS),
    ("send_messages", "Send messages", SEND_MESSAGES),
    ("manage_messages", "Manage messages", MANAGE_MESSAGES),
    ("manage_webhooks", "Manage webhooks", MANAGE_WEBHOOKS),
]
ALL_PERMISSIONS = sum(bit for _key, _label, bit in PERMISSION_FLAGS)  # distinct bits
DEFAULT_PERMISSIONS = SEND_MESSAGES

# Channel type as sent by the create-channel form, and as stored and answered.
TYPE_CODES = {0: "text", 1: "voice", 2: "announcement", 5: "game"}

TEMPLATES: dict[str | None, list[tuple[str, list[tuple[str, str]]]]] = {
    None: [
        ("Text Channels", [("general", "text")]),
        ("Voice Channels", [("General", "voice")]),
    ],
    "dev": [
        ("Information", [("announcements", "announcement")]),
        ("Development", [("general", "text"), ("github-feed", "text"), ("code-review", "text")]),
        ("Voice", [("Standup", "voice")]),
    ],
    "gaming": [
        ("Text Channels", [("general", "text"), ("lfg", "text"), ("clips", "text")]),
        ("Game", [("cs2", "game")]),
        ("Voice", [("Lobby", "voice"), ("Squad", "voice")]),
    ],
    "community": [
        ("Welcome", [("welcome", "announcement"), ("rules", "text")]),
        ("Community", [("general", "text"), ("events", "text"), ("off-topic", "text")]),
        ("Voice", [("Hangout", "voice")]),
    ],
}

_INVITE_ALPHABET = string.ascii_letters + string.digits + "_"


def new_invite_code(db: Database) -> str:
    while True:
        code = "".join(secrets.choice(_INVITE_ALPHABET) for _ in range(8))
        if db.one("SELECT 1 FROM servers WHERE invite_code = ?", (code,)) is None:
            return code


def create_server(db: Database, owner_id: str, name: str, template: str | None = None,
                  github_repo: str | None = None, created_at: str | None = None) -> str:
    server_id = new_id()
    with db.tx():
        db.run("INSERT INTO servers(id, name, owner_id, invite_code, template, github_repo, created_at) "
               "VALUES (?, ?, ?, ?, ?, ?, ?)",
               (server_id, name, owner_id, new_invite_code(db), template, github_repo, created_at or iso()))
        db.run("INSERT INTO roles(id, server_id, name, permissions, position, is_default) VALUES (?, ?, ?, ?, 0, 1)",
               (new_id(), server_id, "@everyone", DEFAULT_PERMISSIONS))
        db.run("INSERT INTO server_members(server_id, user_id, joined_at) VALUES (?, ?, ?)",
               (server_id, owner_id, iso()))
        for cat_pos, (cat_name, channels) in enumerate(TEMPLATES[template]):
            category_id = new_id()
            db.run("INSERT INTO categories(id, server_id, name, position) VALUES (?, ?, ?, ?)",
                   (category_id, server_id, cat_name, cat_pos))
            for pos, (channel_name, channel_type) in enumerate(channels):
                db.run("INSERT INTO channels(id, server_id, category_id, name, type, position, created_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)",
                       (new_id(), server_id, category_id, channel_name, channel_type, pos, iso()))
    return server_id


def add_member(db: Database, server_id: str, user_id: str) -> None:
    db.run("INSERT OR IGNORE INTO server_members(server_id, user_id, joined_at) VALUES (?, ?, ?)",
           (server_id, user_id, iso()))


def create_channel(db: Database, server_id: str, category_id: str | None, name: str, channel_type: str,
                   topic: str | None = None) -> str:
    channel_id = new_id()
    position = db.scalar("SELECT COALESCE(MAX(position) + 1, 0) FROM channels WHERE server_id = ? "
                         "AND category_id IS ?", (server_id, category_id))
    db.run("INSERT INTO channels(id, server_id, category_id, name, type, topic, position, created_at) "
           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
           (channel_id, server_id, category_id, name, channel_type, topic, position, iso()))
    return channel_id


def permissions_of(db: Database, server_id: str, user_id: str) -> int:
    """Rights of a member: the owner has all; others have the default role plus their own role."""
    server = db.one("SELECT owner_id FROM servers WHERE id = ?", (server_id,))
    if server is None:
        return 0
    if server["owner_id"] == user_id:
        return -1
    member = db.one("SELECT role_id FROM server_members WHERE server_id = ? AND user_id = ?", (server_id, user_id))
    if member is None:
        return 0
    bits = db.scalar("SELECT COALESCE(SUM(permissions), 0) FROM roles WHERE server_id = ? AND is_default = 1",
                     (server_id,)) or 0
    if member["role_id"]:
        bits |= db.scalar("SELECT permissions FROM roles WHERE id = ?", (member["role_id"],)) or 0
    if bits & ADMINISTRATOR:
        return -1
    return bits


def has_permission(db: Database, server_id: str, user_id: str, bit: int) -> bool:
    return bool(permissions_of(db, server_id, user_id) & bit)


OWNER_RANK = 1 << 62


def rank_of(db: Database, server_id: str, user_id: str) -> int:
    """Place in the server's hierarchy: the owner above everyone, else the position of the member's
    role (the default role, and no role, are 0). Administrator does not lift anyone in it."""
    server = db.one("SELECT owner_id FROM servers WHERE id = ?", (server_id,))
    if server is not None and server["owner_id"] == user_id:
        return OWNER_RANK
    position = db.scalar("SELECT r.position FROM server_members m JOIN roles r ON r.id = m.role_id "
                         "WHERE m.server_id = ? AND m.user_id = ?", (server_id, user_id))
    return max(0, position or 0)


def is_banned(db: Database, server_id: str, user_id: str) -> bool:
    return db.one("SELECT 1 FROM bans WHERE server_id = ? AND user_id = ?", (server_id, user_id)) is not None


def insert_message(db: Database, channel_id: str, author_id: str, content: str, *, type_: str = "defaultMsg",
                   reply_to_id: str | None = None, nonce: str | None = None, metadata: dict | None = None,
                   created_at: str | None = None) -> sqlite3.Row:
    message_id = new_id()
    db.run("INSERT INTO messages(id, channel_id, author_id, content, type, reply_to_id, nonce, metadata, created_at) "
           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
           (message_id, channel_id, author_id, content, type_, reply_to_id, nonce,
            json.dumps(metadata) if metadata is not None else None, created_at or iso()))
    return db.one("SELECT * FROM messages WHERE id = ?", (message_id,))


def toggle_reaction(db: Database, message_id: str, user_id: str, emoji: str) -> bool:
    """Adds the user's reaction, or removes it when present. Returns whether it is now present."""
    removed = db.run("DELETE FROM reactions WHERE message_id = ? AND emoji = ? AND user_id = ?",
                     (message_id, emoji, user_id))
    if removed.rowcount:
        return False
    seq = db.scalar("SELECT COALESCE(MAX(created_seq), 0) + 1 FROM reactions")
    db.run("INSERT INTO reactions(message_id, emoji, user_id, created_seq) VALUES (?, ?, ?, ?)",
           (message_id, emoji, user_id, seq))
    return True


def create_webhook(db: Database, server_id: str, channel_id: str, name: str,
                   created_by: str | None) -> tuple[sqlite3.Row, str]:
    """Stores a webhook and its bot account; returns the row and the one copy of its token."""
    webhook_id, bot_id, token = new_id(), new_id(), random_token()
    with db.tx():
        # A dash keeps the name out of what people can register, so it never collides with one.
        db.run("INSERT INTO users(id, email, username, display_name, is_bot, chosen_status, created_at) "
               "VALUES (?, ?, ?, ?, 1, 0, ?)",
               (bot_id, f"webhook-{webhook_id}@ostrel.invalid", f"webhook-{webhook_id[:8]}-{bot_id[:4]}", name, iso()))
        db.run("INSERT INTO webhooks(id, server_id, channel_id, user_id, name, token_hash, created_by, created_at) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               (webhook_id, server_id, channel_id, bot_id, name, sha256_hex(token), created_by, iso()))
    return db.one("SELECT * FROM webhooks WHERE id = ?", (webhook_id,)), token
