"""The long-lived objects of one backend process, shared by every request handler."""

from __future__ import annotations

import logging
import sqlite3

from aiohttp import web

from .config import Settings
from .db import Database
from .errors import unauthorized
from .security import Passwords, Signer, load_or_create_key
from .util import now

log = logging.getLogger("ostrel")

BACKEND_KEY = "ostrel.backend"


class Backend:
    def __init__(self, settings: Settings):
        from .realtime import Hub  # the hub needs this module's Backend type only at run time
        from .voice import VoiceRooms

        self.settings = settings
        settings.data_dir.mkdir(parents=True, exist_ok=True)
        self.db = Database(settings.data_dir / "ostrel.sqlite3")
        self.db.migrate()
        self.signer = Signer(load_or_create_key(settings.data_dir / "signing.key"))
        self.passwords = Passwords(settings.argon2_time_cost, settings.argon2_memory_kib,
                                   settings.argon2_concurrency)
        self.hub = Hub(self)
        self.voice = VoiceRooms(self)
        self.started_at = now()
        self.bound_port: int | None = None
        self.demo_webhook: tuple[str, str] | None = None  # (id, token) when the demo was seeded by this start

    @property
    def base_url(self) -> str:
        return self.settings.base_url(self.bound_port)

    def user_status(self, row: sqlite3.Row) -> int:
        """What others see: the chosen status while connected (invisible reads as offline)."""
        if not self.hub.is_connected(row["id"]):
            return 0
        return int(row["chosen_status"])

    def is_member(self, user_id: str, server_id: str) -> bool:
        return self.db.one("SELECT 1 FROM server_members WHERE server_id = ? AND user_id = ?",
                           (server_id, user_id)) is not None

    def can_read_channel(self, user_id: str, channel_id: str) -> bool:
        channel = self.db.one("SELECT server_id FROM channels WHERE id = ?", (channel_id,))
        if channel is None:
            return False
        if channel["server_id"] is None:  # a direct conversation: its members only
            return self.db.one("SELECT 1 FROM dm_members WHERE channel_id = ? AND user_id = ?",
                               (channel_id, user_id)) is not None
        return self.is_member(user_id, channel["server_id"])

    def authenticate(self, token: str | None) -> sqlite3.Row | None:
        claims = self.signer.read_access(token)
        if claims is None:
            return None
        row = self.db.one(
            "SELECT u.*, s.id AS session_id FROM sessions s JOIN users u ON u.id = s.user_id "
            "WHERE s.id = ? AND s.user_id = ? AND s.revoked_at IS NULL",
            (claims.session_id, claims.user_id))
        return row


def backend_of(request: web.Request) -> Backend:
    return request.app[BACKEND_KEY]


def require_user(request: web.Request) -> sqlite3.Row:
    header = request.headers.get("Authorization", "")
    scheme, _, token = header.partition(" ")
    if scheme.lower() != "bearer" or not token.strip():
        raise unauthorized("Missing bearer token")
    user = backend_of(request).authenticate(token.strip())
    if user is None:
        raise unauthorized("Invalid or expired access token")
    return user
