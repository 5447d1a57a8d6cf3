"""Who is in which voice channel, and the access tokens of the media server that carries the audio.

Voice presence lives only in memory: it describes connections that are open right now, so a restart
rightly forgets it. A user is in at most one voice channel. Every change is told on the channel's
topic as "voice_state_update", which only sockets that may read the channel can join.
"""

from __future__ import annotations

import asyncio
import base64
import hashlib
import hmac
import itertools
import json
import logging
from dataclasses import dataclass, field
from typing import TYPE_CHECKING

from .util import iso, now

if TYPE_CHECKING:
    from .context import Backend

log = logging.getLogger("ostrel.voice")

FLAGS = ("muted", "deafened", "streaming")


def _b64url(raw: bytes) -> str:
    return base64.urlsafe_b64encode(raw).rstrip(b"=").decode("ascii")


def media_token(api_key: str, api_secret: str, *, identity: str, name: str, room: str, ttl: int,
                issued_at: float | None = None) -> str:
    """An access token in the form LiveKit servers read: a JWT signed with HS256, the API key as
    issuer, the identity as subject (and id), and a video grant for one room."""
    t = int(now() if issued_at is None else issued_at)
    header = {"alg": "HS256", "typ": "JWT"}
    claims = {
        "iss": api_key,
        "sub": identity,
        "jti": identity,
        "name": name,
        "nbf": t,
        "iat": t,
        "exp": t + ttl,
        "video": {
            "room": room,
            "roomJoin": True,
            "canPublish": True,
            "canSubscribe": True,
            "canPublishData": True,
        },
    }
    signing_input = ".".join(_b64url(json.dumps(part, separators=(",", ":")).encode()) for part in (header, claims))
    signature = hmac.new(api_secret.encode(), signing_input.encode("ascii"), hashlib.sha256).digest()
    return f"{signing_input}.{_b64url(signature)}"


@dataclass
class VoiceState:
    user_id: str
    channel_id: str
    session_id: str
    joined_at: str
    muted: bool = False
    deafened: bool = False
    streaming: bool = False
    # The order of arrival: two joins within one millisecond carry the same timestamp.
    arrival: int = 0
    # Armed when the realtime socket of the joining session drops; the user leaves when it fires.
    grace: asyncio.TimerHandle | None = field(default=None, repr=False)

    def cancel_grace(self) -> None:
        if self.grace is not None:
            self.grace.cancel()
            self.grace = None


class VoiceRooms:
    def __init__(self, backend: "Backend"):
        self.backend = backend
        self.states: dict[str, VoiceState] = {}
        self._arrivals = itertools.count(1)

    # ---- queries ---------------------------------------------------------------------------

    def state_of(self, user_id: str) -> VoiceState | None:
        return self.states.get(user_id)

    def users_in(self, channel_id: str) -> list[dict]:
        present = sorted((s for s in self.states.values() if s.channel_id == channel_id),
                         key=lambda s: s.arrival)
        return [entry for entry in (self._entry(s) for s in present) if entry is not None]

    def _entry(self, state: VoiceState) -> dict | None:
        user = self.backend.db.one("SELECT id, username, display_name, avatar_url FROM users WHERE id = ?",
                                   (state.user_id,))
        if user is None:
            return None
        return {
            "user_id": user["id"],
            "username": user["username"],
            "display_name": user["display_name"],
            "avatar_url": user["avatar_url"],
            "channel_id": state.channel_id,
            "muted": state.muted,
            "deafened": state.deafened,
            "streaming": state.streaming,
            "joined_at": state.joined_at,
        }

    # ---- changes ---------------------------------------------------------------------------

    def join(self, user_id: str, channel_id: str, session_id: str) -> None:
        """Enters the channel with every flag off. A join into the channel the user is already in
        is a re-announce after a reconnect: it keeps the place, resets the flags (the client sends
        them again) and ends a pending grace period."""
        current = self.states.get(user_id)
        if current is not None and current.channel_id != channel_id:
            self.leave(user_id)
            current = None
        if current is None:
            current = VoiceState(user_id, channel_id, session_id, iso(), arrival=next(self._arrivals))
            self.states[user_id] = current
        else:
            current.cancel_grace()
            current.session_id = session_id
            current.muted = current.deafened = current.streaming = False
        self._announce(current, "joined")

    def leave(self, user_id: str) -> bool:
        state = self.states.pop(user_id, None)
        if state is None:
            return False
        state.cancel_grace()
        self._announce(state, "left")
        return True

    def update(self, user_id: str, flags: dict[str, bool]) -> VoiceState | None:
        state = self.states.get(user_id)
        if state is None:
            return None
        changed = False
        for key in FLAGS:
            if key in flags and getattr(state, key) != flags[key]:
                setattr(state, key, flags[key])
                changed = True
        if changed:
            self._announce(state, "updated")
        return state

    # ---- the realtime side -----------------------------------------------------------------

    def socket_closed(self, user_id: str, session_id: str, session_still_connected: bool) -> None:
        """The last socket of the session that joined has gone: leave after the grace period unless
        the client comes back and joins again."""
        state = self.states.get(user_id)
        if state is None or state.session_id != session_id or session_still_connected or state.grace:
            return
        delay = self.backend.settings.voice_disconnect_grace
        log.info("voice: socket of user=%s dropped; leaving %s in %.1fs unless it re-joins",
                 user_id, state.channel_id, delay)

        def expire() -> None:
            if self.states.get(user_id) is state:
                state.grace = None
                self.leave(user_id)

        state.grace = asyncio.get_running_loop().call_later(delay, expire)

    def access_lost(self, user_id: str, topics: set[str]) -> None:
        state = self.states.get(user_id)
        if state is not None and f"channel:{state.channel_id}" in topics:
            self.leave(user_id)

    def channel_gone(self, channel_id: str) -> None:
        for user_id in [s.user_id for s in self.states.values() if s.channel_id == channel_id]:
            self.states.pop(user_id).cancel_grace()

    def stop(self) -> None:
        for state in self.states.values():
            state.cancel_grace()

    def _announce(self, state: VoiceState, action: str) -> None:
        body = self._entry(state) or {"user_id": state.user_id, "channel_id": state.channel_id}
        body["action"] = action
        body["connected"] = action != "left"
        self.backend.hub.broadcast(f"channel:{state.channel_id}", "voice_state_update", body)
