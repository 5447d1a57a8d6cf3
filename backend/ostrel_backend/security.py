"""Passwords, signed tokens and the key material behind them."""

from __future__ import annotations

import asyncio
import base64
import hashlib
import hmac
import json
import os
import secrets
from collections import OrderedDict, deque
from dataclasses import dataclass
from pathlib import Path

import argon2
from argon2.low_level import Type

from .util import now


def load_or_create_key(path: Path) -> bytes:
    """The signing key lives in the data dir, created on first start and readable only by us."""
    if path.exists():
        key = path.read_bytes()
        if len(key) < 32:
            raise RuntimeError(f"signing key {path} is too short; delete it to generate a new one")
        return key
    key = secrets.token_bytes(64)
    fd = os.open(str(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "wb") as handle:
        handle.write(key)
    return key


class FairGate:
    """At most `slots` holders at a time; waiters are served round-robin by client address, so a
    burst from one address makes other addresses wait for one free slot, not for the whole burst."""

    def __init__(self, slots: int):
        self._free = max(1, slots)
        self._waiting: OrderedDict[str, deque[asyncio.Future]] = OrderedDict()

    async def acquire(self, client: str) -> None:
        if self._free > 0 and not self._waiting:
            self._free -= 1
            return
        ticket = asyncio.get_running_loop().create_future()
        self._waiting.setdefault(client, deque()).append(ticket)
        try:
            await ticket
        except asyncio.CancelledError:
            if ticket.done() and not ticket.cancelled():
                self.release()  # the slot was handed over just as the request went away
            else:
                queue = self._waiting.get(client)
                if queue is not None and ticket in queue:
                    queue.remove(ticket)
                    if not queue:
                        del self._waiting[client]
            raise

    def release(self) -> None:
        while self._waiting:
            client, queue = next(iter(self._waiting.items()))
            ticket = queue.popleft()
            if queue:
                self._waiting.move_to_end(client)
            else:
                del self._waiting[client]
            if not ticket.done():
                ticket.set_result(None)
                return
        self._free += 1


class Passwords:
    def __init__(self, time_cost: int, memory_kib: int, concurrency: int = 2):
        self._hasher = argon2.PasswordHasher(
            time_cost=time_cost, memory_cost=memory_kib, parallelism=1, type=Type.ID)
        # Each hash holds memory_kib for its whole run: the gate bounds memory and CPU however many
        # sign-ins arrive at once.
        self._gate = FairGate(concurrency)
        # Verifying against this when the account does not exist keeps the answer time the same
        # whether or not an e-mail is registered.
        self._decoy = self._hasher.hash(secrets.token_urlsafe(16))

    async def _run(self, client: str, work, *args):
        await self._gate.acquire(client)
        job = asyncio.ensure_future(asyncio.to_thread(work, *args))

        def finished(done: asyncio.Future) -> None:
            # The slot is free when the hash has ended, not when its request went away: a thread
            # cannot be stopped, so aborted sign-ins must not let more hashes start than allowed.
            self._gate.release()
            if not done.cancelled():
                done.exception()  # retrieved here when nobody waits for it any more

        job.add_done_callback(finished)
        return await asyncio.shield(job)

    async def hash(self, password: str, client: str = "") -> str:
        return await self._run(client, self._hasher.hash, password)

    async def verify(self, stored_hash: str | None, password: str, client: str = "") -> bool:
        target = stored_hash or self._decoy
        try:
            ok = await self._run(client, self._hasher.verify, target, password)
        except (argon2.exceptions.VerificationError, argon2.exceptions.InvalidHash):
            return False
        return ok and stored_hash is not None


def _b64(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")


def _unb64(text: str) -> bytes:
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


@dataclass(frozen=True)
class AccessClaims:
    user_id: str
    session_id: str
    expires_at: float


class Signer:
    """HMAC-SHA256 over compact JSON claims. Tokens only use URL-safe characters, because the
    realtime client appends the access token to the socket address without encoding it."""

    def __init__(self, key: bytes):
        self._key = key

    def _mac(self, purpose: str, body: bytes) -> bytes:
        return hmac.new(self._key, purpose.encode() + b"\x00" + body, hashlib.sha256).digest()

    def sign(self, purpose: str, claims: dict) -> str:
        body = json.dumps(claims, separators=(",", ":"), sort_keys=True).encode()
        return f"{_b64(body)}.{_b64(self._mac(purpose, body))}"

    def verify(self, purpose: str, token: str | None) -> dict | None:
        if not token or token.count(".") != 1:
            return None
        body_part, mac_part = token.split(".")
        try:
            body = _unb64(body_part)
            mac = _unb64(mac_part)
        except (ValueError, TypeError):
            return None
        if not hmac.compare_digest(mac, self._mac(purpose, body)):
            return None
        try:
            claims = json.loads(body)
        except ValueError:
            return None
        if not isinstance(claims, dict) or not isinstance(claims.get("exp"), (int, float)):
            return None
        if claims["exp"] <= now():
            return None
        return claims

    def access_token(self, user_id: str, session_id: str, ttl: int) -> str:
        return self.sign("access", {"sub": user_id, "sid": session_id, "exp": round(now() + ttl, 3)})

    def read_access(self, token: str | None) -> AccessClaims | None:
        claims = self.verify("access", token)
        if claims is None or not isinstance(claims.get("sub"), str) or not isinstance(claims.get("sid"), str):
            return None
        return AccessClaims(claims["sub"], claims["sid"], claims["exp"])
