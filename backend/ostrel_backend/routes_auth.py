"""Accounts: sign-up, sign-in, token renewal, sign-out and password reset."""

from __future__ import annotations

import logging
import re
import time
from collections import deque

from aiohttp import web

from .context import BACKEND_KEY, Backend, backend_of, require_user
from .errors import ApiError, conflict, unauthorized
from .records import user_json
from .util import iso, new_id, now, random_token, redact, sha256_hex
from .validation import Fields, json_body

log = logging.getLogger("ostrel.auth")

EMAIL_RE = re.compile(r"[^@\s]+@[^@\s]+")
USERNAME_RE = re.compile(r"[A-Za-z0-9_]+")
PASSWORD_MIN = 8
PASSWORD_MAX = 1024
RESET_TTL = 3600


class Attempts:
    """Sliding window of password attempts per key. An attempt counts from before its password is
    checked, so guesses sent all at once cannot all pass a check made before any of them failed;
    an attempt that succeeds is taken back, so only failures (and attempts still running) count."""

    def __init__(self, limit: int, window: float):
        self.limit = limit
        self.window = window
        self._entries: dict[str, deque[list[float]]] = {}

    def _trim(self, key: str) -> deque[list[float]]:
        entries = self._entries.get(key)
        if entries is None:
            return deque()
        cutoff = time.monotonic() - self.window
        while entries and entries[0][0] < cutoff:
            entries.popleft()
        if not entries:
            del self._entries[key]
        return entries

    def blocked(self, key: str) -> bool:
        return len(self._trim(key)) >= self.limit

    def add(self, key: str) -> list[float]:
        if len(self._entries) > 10_000:  # keys of long-past attempts would otherwise pile up
            for stale in list(self._entries):
                self._trim(stale)
        entry = [time.monotonic()]  # a list, so that this very entry can be taken back
        self._entries.setdefault(key, deque()).append(entry)
        return entry

    def take_back(self, key: str, entry: list[float]) -> None:
        entries = self._entries.get(key)
        if entries is not None:
            for i, candidate in enumerate(entries):
                if candidate is entry:
                    del entries[i]
                    break


class PasswordChecks:
    """Every check of a password against an account: sign-in and the current-password confirmations.
    Limited per account and per client address (across accounts, against spraying one password
    over many e-mails)."""

    def __init__(self, settings):
        self.accounts = Attempts(settings.signin_account_limit, settings.signin_window)
        self.addresses = Attempts(settings.signin_address_limit, settings.signin_window)

    async def check(self, backend: Backend, request: web.Request, account: str, stored_hash: str | None,
                    password: str, refusal: str = "Too many sign-in attempts — try again in a few minutes") -> bool:
        address = request.remote or ""
        account = account.lower()
        if self.accounts.blocked(account) or self.addresses.blocked(address):
            raise ApiError(429, refusal)
        by_account = self.accounts.add(account)
        by_address = self.addresses.add(address)
        ok = await backend.passwords.verify(stored_hash, password, client=address)
        if ok:
            self.accounts.take_back(account, by_account)
            self.addresses.take_back(address, by_address)
        return ok


def password_checks(request: web.Request) -> PasswordChecks:
    return request.app["ostrel.password_checks"]


def issue_tokens(backend: Backend, user_id: str, session_id: str | None = None) -> dict:
    """Start a session (or continue one after a refresh) and hand out a fresh token pair."""
    db = backend.db
    settings = backend.settings
    t = now()
    refresh = random_token("rt_")
    with db.tx():
        if session_id is None:
            session_id = new_id()
            db.run("INSERT INTO sessions(id, user_id, created_at) VALUES (?, ?, ?)", (session_id, user_id, t))
        db.run("INSERT INTO refresh_tokens(token_hash, session_id, created_at, expires_at) VALUES (?, ?, ?, ?)",
               (sha256_hex(refresh), session_id, t, t + settings.refresh_ttl))
    return {
        "access_token": backend.signer.access_token(user_id, session_id, settings.access_ttl),
        "refresh_token": refresh,
        "token_type": "Bearer",
        "expires_in": settings.access_ttl,
    }


def revoke_session(backend: Backend, session_id: str) -> None:
    backend.db.run("UPDATE sessions SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL", (now(), session_id))
    backend.hub.close_session(session_id)


def revoke_all_sessions(backend: Backend, user_id: str, keep: str | None = None) -> None:
    rows = backend.db.all("SELECT id FROM sessions WHERE user_id = ? AND revoked_at IS NULL", (user_id,))
    for row in rows:
        if row["id"] != keep:
            revoke_session(backend, row["id"])


def end_reset_links(backend: Backend, user_id: str) -> None:
    """Links sent before the password (or the address they went to) changed must not work after."""
    backend.db.run("UPDATE password_resets SET used_at = ? WHERE user_id = ? AND used_at IS NULL", (now(), user_id))


def _me(backend: Backend, user_id: str) -> dict:
    row = backend.db.one("SELECT * FROM users WHERE id = ?", (user_id,))
    return user_json(row, status=int(row["chosen_status"]), include_private=True)


def password_field(fields: Fields, key: str = "password", label: str = "Password") -> str | None:
    value = fields.data.get(key)
    if value is None or value == "":
        fields.fail(key, f"{label} is required")
        return None
    if not isinstance(value, str):
        fields.fail(key, f"{label} must be text")
        return None
    if len(value) < PASSWORD_MIN:
        fields.fail(key, f"{label} must be at least {PASSWORD_MIN} characters")
        return None
    if len(value) > PASSWORD_MAX:
        fields.fail(key, f"{label} must be at most {PASSWORD_MAX} characters")
        return None
    return value


def email_field(fields: Fields) -> str | None:
    return fields.text("email", max_len=254, pattern=EMAIL_RE, pattern_message="Enter a valid email")


async def register(request: web.Request) -> web.Response:
    backend = backend_of(request)
    fields = Fields(await json_body(request))
    email = email_field(fields)
    username = fields.text("username", min_len=3, max_len=32, pattern=USERNAME_RE,
                           pattern_message="Letters, numbers, and underscores only")
    password = password_field(fields)
    display_name = fields.text("display_name", required=False, max_len=64)
    fields.check()

    db = backend.db
    taken: dict[str, list[str]] = {}
    if db.one("SELECT 1 FROM users WHERE email = ?", (email,)):
        taken["email"] = ["This email is already registered"]
    if db.one("SELECT 1 FROM users WHERE username = ?", (username,)):
        taken["username"] = ["This username is taken"]
    if taken:
        raise conflict(next(iter(taken.values()))[0], taken)

    password_hash = await backend.passwords.hash(password, client=request.remote or "")
    user_id = new_id()
    try:
        db.run("INSERT INTO users(id, email, username, display_name, password_hash, created_at) "
               "VALUES (?, ?, ?, ?, ?, ?)",
               (user_id, email, username, display_name or username, password_hash, iso()))
    except Exception as exc:  # a concurrent sign-up won the race for the same name
        if "UNIQUE" in str(exc):
            raise conflict("This email or username is already registered") from None
        raise
    log.info("account created user=%s", user_id)
    body = issue_tokens(backend, user_id)
    body["user"] = _me(backend, user_id)
    return web.json_response(body, status=201)


async def login(request: web.Request) -> web.Response:
    backend = backend_of(request)
    fields = Fields(await json_body(request))
    email = fields.text("email", max_len=254)
    password = fields.data.get("password")
    if not isinstance(password, str) or not password:
        fields.fail("password", "Password is required")
    fields.check()

    row = backend.db.one("SELECT id, password_hash FROM users WHERE email = ?", (email,))
    if not await password_checks(request).check(backend, request, email, row["password_hash"] if row else None,
                                                password):
        raise unauthorized("Invalid email or password")
    body = issue_tokens(backend, row["id"])
    body["user"] = _me(backend, row["id"])
    return web.json_response(body)


async def refresh(request: web.Request) -> web.Response:
    backend = backend_of(request)
    db = backend.db
    fields = Fields(await json_body(request))
    token = fields.text("refresh_token", max_len=512)
    fields.check()

    t = now()
    row = db.one(
        "SELECT r.*, s.user_id, s.revoked_at FROM refresh_tokens r JOIN sessions s ON s.id = r.session_id "
        "WHERE r.token_hash = ?", (sha256_hex(token),))
    if row is None or row["revoked_at"] is not None:
        raise unauthorized("Invalid refresh token")
    if row["used_at"] is not None:
        # A rotated token came back: someone holds a copy. End the whole session for safety.
        log.warning("refresh token reuse; ending session=%s token=%s", row["session_id"], redact(token))
        revoke_session(backend, row["session_id"])
        raise unauthorized("Refresh token already used")
    if row["expires_at"] <= t:
        raise unauthorized("Refresh token expired")
    claimed = db.run("UPDATE refresh_tokens SET used_at = ? WHERE token_hash = ? AND used_at IS NULL",
                     (t, row["token_hash"]))
    if claimed.rowcount != 1:
        raise unauthorized("Refresh token already used")
    body = issue_tokens(backend, row["user_id"], row["session_id"])
    body["user"] = _me(backend, row["user_id"])
    return web.json_response(body)


async def logout(request: web.Request) -> web.Response:
    backend = backend_of(request)
    data = await json_body(request, optional=True)
    ended = False
    header = request.headers.get("Authorization", "")
    if header.lower().startswith("bearer "):
        user = backend.authenticate(header[7:].strip())
        if user is not None:
            revoke_session(backend, user["session_id"])
            ended = True
    token = data.get("refresh_token")
    if isinstance(token, str) and token:
        row = backend.db.one("SELECT session_id FROM refresh_tokens WHERE token_hash = ?", (sha256_hex(token),))
        if row is not None:
            revoke_session(backend, row["session_id"])
            ended = True
    if not ended:
        raise unauthorized("No session to sign out of")
    return web.json_response({"ok": True})


async def forgot_password(request: web.Request) -> web.Response:
    backend = backend_of(request)
    fields = Fields(await json_body(request))
    email = email_field(fields)
    fields.check()
    row = backend.db.one("SELECT id FROM users WHERE email = ? AND password_hash IS NOT NULL", (email,))
    if row is not None:
        token = random_token()
        backend.db.run("INSERT INTO password_resets(token_hash, user_id, expires_at) VALUES (?, ?, ?)",
                       (sha256_hex(token), row["id"], now() + RESET_TTL))
        # No mail can leave this machine: the operator's log is the delivery channel for this link.
        link = f"{backend.base_url}/reset-password?token={token}"
        log.warning("password reset requested user=%s; deliver this link to the account owner: %s",
                    row["id"], link)
    # The same answer either way, so the endpoint does not reveal which addresses have accounts.
    return web.json_response(
        {"ok": True, "message": "If that address has an account, a reset link is on its way."}, status=202)


async def reset_password(request: web.Request) -> web.Response:
    backend = backend_of(request)
    fields = Fields(await json_body(request))
    token = fields.text("token", max_len=512)
    password = password_field(fields)
    fields.check()
    db = backend.db
    t = now()
    # Claimed in one statement before the hash is awaited: of several uses at once, one wins.
    claimed = db.run("UPDATE password_resets SET used_at = ? WHERE token_hash = ? AND used_at IS NULL "
                     "AND expires_at > ?", (t, sha256_hex(token), t))
    if claimed.rowcount != 1:
        raise ApiError(400, "This reset link is invalid or has expired")
    row = db.one("SELECT user_id FROM password_resets WHERE token_hash = ?", (sha256_hex(token),))
    password_hash = await backend.passwords.hash(password, client=request.remote or "")
    with db.tx():
        db.run("UPDATE users SET password_hash = ? WHERE id = ?", (password_hash, row["user_id"]))
        end_reset_links(backend, row["user_id"])
    revoke_all_sessions(backend, row["user_id"])
    log.info("password reset completed user=%s", row["user_id"])
    return web.json_response({"ok": True})


def setup(app: web.Application) -> None:
    app["ostrel.password_checks"] = PasswordChecks(app[BACKEND_KEY].settings)
    app.router.add_post("/api/auth/register", register)
    app.router.add_post("/api/auth/login", login)
    app.router.add_post("/api/auth/refresh", refresh)
    app.router.add_post("/api/auth/logout", logout)
    app.router.add_post("/api/auth/forgot-password", forgot_password)
    app.router.add_post("/api/auth/reset-password", reset_password)


__all__ = ["setup", "issue_tokens", "revoke_session", "revoke_all_sessions", "password_field",
           "email_field", "password_checks", "end_reset_links", "require_user"]
