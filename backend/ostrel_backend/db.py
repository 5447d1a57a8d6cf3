"""SQLite storage and its schema history.

The whole server runs on one event loop, so one connection is enough; every statement is short and
no transaction spans an await.
"""

from __future__ import annotations

import contextlib
import json
import sqlite3
from pathlib import Path

# Each entry moves the schema one version forward; PRAGMA user_version records how far a database
# has come. Never edit an entry that has shipped: append a new one.
MIGRATIONS: list[str] = [
    # 1: accounts, sessions, servers, channels, messages
    """
    CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);

    CREATE TABLE users (
        id TEXT PRIMARY KEY,
        email TEXT NOT NULL UNIQUE COLLATE NOCASE,
        username TEXT NOT NULL UNIQUE COLLATE NOCASE,
        display_name TEXT NOT NULL,
        password_hash TEXT,                      -- NULL for bots, which cannot sign in
        avatar_url TEXT,
        banner_url TEXT,
        bio TEXT,
        status_text TEXT,
        chosen_status INTEGER NOT NULL DEFAULT 1, -- 0 invisible, 1 online, 2 idle, 3 dnd
        is_bot INTEGER NOT NULL DEFAULT 0,
        last_seen_at TEXT,
        created_at TEXT NOT NULL
    );

    CREATE TABLE sessions (
        id TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        created_at REAL NOT NULL,
        revoked_at REAL
    );
    CREATE INDEX sessions_user ON sessions(user_id);

    CREATE TABLE refresh_tokens (
        token_hash TEXT PRIMARY KEY,
        session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
        created_at REAL NOT NULL,
        expires_at REAL NOT NULL,
        used_at REAL
    );
    CREATE INDEX refresh_tokens_session ON refresh_tokens(session_id);

    CREATE TABLE password_resets (
        token_hash TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        expires_at REAL NOT NULL,
        used_at REAL
    );

    CREATE TABLE servers (
        id TEXT PRIMARY KEY,
        name TEXT NOT NULL,
        icon_url TEXT,
        owner_id TEXT NOT NULL REFERENCES users(id),
        invite_code TEXT NOT NULL UNIQUE,
        template TEXT,
        github_repo TEXT,
        created_at TEXT NOT NULL
    );

    CREATE TABLE roles (
        id TEXT PRIMARY KEY,
        server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
        name TEXT NOT NULL,
        color TEXT,
        permissions INTEGER NOT NULL DEFAULT 0,
        position INTEGER NOT NULL DEFAULT 0,
        is_default INTEGER NOT NULL DEFAULT 0
    );
    CREATE INDEX roles_server ON roles(server_id);

    CREATE TABLE server_members (
        server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        nickname TEXT,
        role_id TEXT REFERENCES roles(id) ON DELETE SET NULL,
        joined_at TEXT NOT NULL,
        PRIMARY KEY (server_id, user_id)
    );
    CREATE INDEX server_members_user ON server_members(user_id);

    CREATE TABLE categories (
        id TEXT PRIMARY KEY,
        server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
        name TEXT NOT NULL,
        position INTEGER NOT NULL DEFAULT 0
    );
    CREATE INDEX categories_server ON categories(server_id);

    CREATE TABLE channels (
        id TEXT PRIMARY KEY,
        server_id TEXT REFERENCES servers(id) ON DELETE CASCADE,
        category_id TEXT REFERENCES categories(id) ON DELETE SET NULL,
        name TEXT NOT NULL,
        type TEXT NOT NULL DEFAULT 'text',
        topic TEXT,
        position INTEGER NOT NULL DEFAULT 0,
        created_at TEXT NOT NULL
    );
    CREATE INDEX channels_server ON channels(server_id);

    CREATE TABLE messages (
        seq INTEGER PRIMARY KEY AUTOINCREMENT,   -- order of arrival; ids stay opaque
        id TEXT NOT NULL UNIQUE,
        channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
        author_id TEXT NOT NULL REFERENCES users(id),
        content TEXT NOT NULL,
        type TEXT NOT NULL DEFAULT 'defaultMsg',
        reply_to_id TEXT REFERENCES messages(id) ON DELETE SET NULL,
        nonce TEXT,
        pinned INTEGER NOT NULL DEFAULT 0,
        metadata TEXT,
        edited_at TEXT,
        created_at TEXT NOT NULL
    );
    CREATE INDEX messages_channel ON messages(channel_id, seq);

    CREATE TABLE reactions (
        message_id TEXT NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
        emoji TEXT NOT NULL,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        created_seq INTEGER NOT NULL,
        PRIMARY KEY (message_id, emoji, user_id)
    );

    CREATE TABLE attachments (
        id TEXT PRIMARY KEY,
        message_id TEXT NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
        filename TEXT NOT NULL,
        content_type TEXT NOT NULL,
        size_bytes INTEGER NOT NULL,
        url TEXT NOT NULL,
        width INTEGER,
        height INTEGER
    );
    CREATE INDEX attachments_message ON attachments(message_id);

    CREATE TABLE channel_reads (
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
        last_read_seq INTEGER NOT NULL DEFAULT 0,
        PRIMARY KEY (user_id, channel_id)
    );
    """,
    # 2: uploaded files; the key names the stored file, the client's file name is only recorded
    """
    CREATE TABLE uploads (
        key TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        filename TEXT NOT NULL,
        content_type TEXT NOT NULL,
        size_bytes INTEGER,
        created_at REAL NOT NULL,
        expires_at REAL NOT NULL,
        completed_at REAL
    );
    CREATE INDEX uploads_user ON uploads(user_id);
    """,
    # 3: reminders set with the /remind command, delivered by a background task
    """
    CREATE TABLE reminders (
        id TEXT PRIMARY KEY,
        channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
        author_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        target_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        text TEXT NOT NULL,
        due_at REAL NOT NULL,
        delivered_at REAL
    );
    CREATE INDEX reminders_due ON reminders(delivered_at, due_at);
    """,
    # 4: a resent message is found by its author's nonce (not unique: older databases may hold repeats)
    """
    CREATE INDEX messages_nonce ON messages(channel_id, author_id, nonce) WHERE nonce IS NOT NULL;
    """,
    # 5: friendships and blocks, direct conversations, bans, webhooks
    """
    -- One row per pair of people, whoever asked first; the expression index keeps it that way.
    CREATE TABLE friendships (
        id TEXT PRIMARY KEY,
        requester_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        addressee_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        status TEXT NOT NULL,                    -- 'pending' or 'accepted'
        created_at TEXT NOT NULL,
        accepted_at TEXT
    );
    CREATE UNIQUE INDEX friendships_pair ON friendships(MIN(requester_id, addressee_id),
                                                        MAX(requester_id, addressee_id));
    CREATE INDEX friendships_addressee ON friendships(addressee_id);
    CREATE INDEX friendships_requester ON friendships(requester_id);

    CREATE TABLE blocks (
        blocker_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        blocked_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        created_at TEXT NOT NULL,
        PRIMARY KEY (blocker_id, blocked_id)
    );
    CREATE INDEX blocks_blocked ON blocks(blocked_id);

    -- A direct conversation is a channel without a server; these are the people in it.
    CREATE TABLE dm_members (
        channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        joined_at TEXT NOT NULL,
        PRIMARY KEY (channel_id, user_id)
    );
    CREATE INDEX dm_members_user ON dm_members(user_id);
    -- The two member ids of a one-to-one conversation, sorted: opening it again finds the same one.
    ALTER TABLE channels ADD COLUMN dm_pair TEXT;
    CREATE UNIQUE INDEX channels_dm_pair ON channels(dm_pair) WHERE dm_pair IS NOT NULL;

    CREATE TABLE bans (
        server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        reason TEXT,
        banned_by TEXT REFERENCES users(id) ON DELETE SET NULL,
        created_at TEXT NOT NULL,
        PRIMARY KEY (server_id, user_id)
    );

    -- The secret part of a webhook's address is kept only as its SHA-256; user_id is the bot
    -- account its messages are written under.
    CREATE TABLE webhooks (
        id TEXT PRIMARY KEY,
        server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
        channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
        user_id TEXT NOT NULL REFERENCES users(id),
        name TEXT NOT NULL,
        token_hash TEXT NOT NULL,
        created_by TEXT REFERENCES users(id) ON DELETE SET NULL,
        created_at TEXT NOT NULL
    );
    CREATE INDEX webhooks_server ON webhooks(server_id);
    """,
    # 6: Steam accounts linked to users, pending browser sign-ins, live match tracking configs
    """
    CREATE TABLE steam_links (
        user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
        steam_id64 TEXT NOT NULL UNIQUE,
        persona_name TEXT,
        avatar_url TEXT,
        profile_url TEXT,
        linked_via TEXT NOT NULL,                -- 'openid' or 'profile'
        linked_at TEXT NOT NULL
    );

    -- A browser sign-in carries no bearer: the state in its return address says whose it is.
    -- Only the state's SHA-256 is kept; each is used once.
    CREATE TABLE steam_signins (
        state_hash TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        expires_at REAL NOT NULL,
        used_at REAL
    );
    CREATE INDEX steam_signins_user ON steam_signins(user_id);

    -- The secret inside a game-state config is derived from the signing key and these columns,
    -- so it is never stored; bumping generation retires it.
    CREATE TABLE gsi_configs (
        id TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
        generation INTEGER NOT NULL DEFAULT 1,
        created_at TEXT NOT NULL,
        last_post_at REAL,
        UNIQUE (user_id, channel_id)
    );
    """,
]


# Entries reserved out of line: engineers working in parallel take numbers before the list reaches
# them. A database records which numbers it has applied (meta "applied_migrations"), so an entry that
# lands later below a number already applied still runs.
NUMBERED_MIGRATIONS: dict[int, str] = {
    # 7: the local forge (repositories, pull requests, reviews), GitHub links and repository
    # bindings, sign-in states, and dev agent sessions
    7: """
    CREATE TABLE forge_repos (
        id TEXT PRIMARY KEY,
        owner TEXT NOT NULL,
        name TEXT NOT NULL,
        default_branch TEXT NOT NULL DEFAULT 'main',
        hook_secret TEXT NOT NULL,               -- signs the post-receive hook's deliveries
        created_at TEXT NOT NULL,
        UNIQUE (owner, name)
    );

    -- A token of the local forge, kept only as its SHA-256.
    CREATE TABLE forge_tokens (
        token_hash TEXT PRIMARY KEY,
        login TEXT NOT NULL,
        scopes TEXT NOT NULL,
        description TEXT,
        created_at TEXT NOT NULL,
        revoked_at TEXT
    );

    -- One-use codes of the stand-in authorisation page, exchanged for a token.
    CREATE TABLE forge_oauth_codes (
        code_hash TEXT PRIMARY KEY,
        login TEXT NOT NULL,
        expires_at REAL NOT NULL,
        used_at REAL
    );

    CREATE TABLE forge_pulls (
        id TEXT PRIMARY KEY,
        repo_id TEXT NOT NULL REFERENCES forge_repos(id) ON DELETE CASCADE,
        number INTEGER NOT NULL,
        title TEXT NOT NULL,
        body TEXT,
        head TEXT NOT NULL,
        base TEXT NOT NULL,
        author_login TEXT NOT NULL,
        state TEXT NOT NULL DEFAULT 'open',      -- 'open' or 'closed'
        draft INTEGER NOT NULL DEFAULT 0,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL,
        UNIQUE (repo_id, number)
    );

    CREATE TABLE forge_reviews (
        id TEXT PRIMARY KEY,
        pull_id TEXT NOT NULL REFERENCES forge_pulls(id) ON DELETE CASCADE,
        login TEXT NOT NULL,
        state TEXT NOT NULL,                     -- APPROVED, CHANGES_REQUESTED, COMMENTED
        body TEXT,
        commit_id TEXT,
        submitted_at TEXT NOT NULL
    );
    CREATE INDEX forge_reviews_pull ON forge_reviews(pull_id);

    -- The user's link to the forge. The token is needed to act for the user, so it is kept
    -- here on the server and never answered or logged.
    CREATE TABLE github_accounts (
        user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
        login TEXT NOT NULL UNIQUE,
        token TEXT NOT NULL,
        connected_at TEXT NOT NULL
    );

    CREATE TABLE github_oauth_states (
        state_hash TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        expires_at REAL NOT NULL
    );

    CREATE TABLE github_bindings (
        id TEXT PRIMARY KEY,
        server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
        channel_id TEXT REFERENCES channels(id) ON DELETE SET NULL,
        owner TEXT NOT NULL,
        name TEXT NOT NULL,
        events TEXT NOT NULL,                    -- JSON list of event names
        created_by TEXT REFERENCES users(id) ON DELETE SET NULL,
        created_at TEXT NOT NULL,
        UNIQUE (server_id, owner, name)
    );
    CREATE INDEX github_bindings_repo ON github_bindings(owner, name);

    CREATE TABLE agent_sessions (
        id TEXT PRIMARY KEY,
        server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
        channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
        requester_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        owner TEXT NOT NULL,
        name TEXT NOT NULL,
        prompt TEXT NOT NULL,
        state TEXT NOT NULL,
        data TEXT NOT NULL,                      -- JSON: plan, changes, message ids, log, checks
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL
    );
    """,
}


def all_migrations() -> dict[int, str]:
    numbered = {number: script for number, script in enumerate(MIGRATIONS, start=1)}
    numbered.update(NUMBERED_MIGRATIONS)
    return numbered


class Database:
    def __init__(self, path: Path):
        self.path = path
        self.conn = sqlite3.connect(str(path), isolation_level=None, check_same_thread=False)
        self.conn.row_factory = sqlite3.Row
        self.conn.execute("PRAGMA foreign_keys = ON")
        self.conn.execute("PRAGMA journal_mode = WAL")
        self.conn.execute("PRAGMA busy_timeout = 5000")

    @property
    def version(self) -> int:
        return self.conn.execute("PRAGMA user_version").fetchone()[0]

    def applied_migrations(self) -> set[int]:
        current = self.version
        if current and self.one("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'meta'"):
            recorded = self.meta_get("applied_migrations")
            if recorded:
                return set(json.loads(recorded))
        return set(range(1, current + 1))

    def migrate(self) -> int:
        known = all_migrations()
        applied = self.applied_migrations()
        if applied - set(known):
            raise RuntimeError(
                f"database schema version {max(applied)} is newer than this server ({max(known)})")
        for number in sorted(set(known) - applied):
            applied.add(number)
            record = json.dumps(sorted(applied))
            # executescript() would commit on its own; wrapping the script in our own BEGIN/COMMIT
            # keeps each step all-or-nothing, user_version and the record included.
            try:
                self.conn.executescript(
                    f"BEGIN IMMEDIATE;\n{known[number]}\n"
                    f"PRAGMA user_version = {max(applied)};\n"
                    f"INSERT INTO meta(key, value) VALUES ('applied_migrations', '{record}') "
                    f"ON CONFLICT(key) DO UPDATE SET value = excluded.value;\nCOMMIT;")
            except Exception:
                if self.conn.in_transaction:
                    self.conn.execute("ROLLBACK")
                raise
        return self.version

    @contextlib.contextmanager
    def tx(self):
        self.conn.execute("BEGIN IMMEDIATE")
        try:
            yield self.conn
        except BaseException:
            self.conn.execute("ROLLBACK")
            raise
        else:
            self.conn.execute("COMMIT")

    def one(self, sql: str, params: tuple | dict = ()) -> sqlite3.Row | None:
        return self.conn.execute(sql, params).fetchone()

    def all(self, sql: str, params: tuple | dict = ()) -> list[sqlite3.Row]:
        return self.conn.execute(sql, params).fetchall()

    def run(self, sql: str, params: tuple | dict = ()) -> sqlite3.Cursor:
        return self.conn.execute(sql, params)

    def scalar(self, sql: str, params: tuple | dict = ()):
        row = self.conn.execute(sql, params).fetchone()
        return None if row is None else row[0]

    def meta_get(self, key: str) -> str | None:
        return self.scalar("SELECT value FROM meta WHERE key = ?", (key,))

    def meta_set(self, key: str, value: str) -> None:
        self.run("INSERT INTO meta(key, value) VALUES (?, ?) "
                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value", (key, value))

    def close(self) -> None:
        self.conn.close()
