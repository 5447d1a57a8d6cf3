"""The realtime hub: Phoenix Channels (v2 JSON array frames) over one WebSocket per client.

Frames are [join_ref, ref, topic, event, payload]. A socket must join a topic before it receives
the topic's events; every event pushed to a topic is written to each joined socket with that
socket's join_ref and a null ref, in the order the hub emits them.
"""

from __future__ import annotations

import asyncio
import itertools
import json
import logging
import sqlite3
import time
from typing import TYPE_CHECKING

from aiohttp import WSMsgType, web

from . import social
from .util import iso, now
from .validation import json_problem, parse_json

if TYPE_CHECKING:
    from .context import Backend

log = logging.getLogger("ostrel.ws")

OUTBOX_LIMIT = 1000        # frames queued for one slow socket before it is dropped
TYPING_MIN_INTERVAL = 0.5  # per user and channel; clients send at most one every 2 s
MAX_FRAME_BYTES = 64 * 1024

_conn_ids = itertools.count(1)


class Connection:
    def __init__(self, ws: web.WebSocketResponse, user_id: str, session_id: str, token_expires_at: float):
        self.id = next(_conn_ids)
        self.ws = ws
        self.user_id = user_id
        self.session_id = session_id
        self.token_expires_at = token_expires_at
        self.joins: dict[str, str | None] = {}
        self.outbox: asyncio.Queue[str | None] = asyncio.Queue(maxsize=OUTBOX_LIMIT)
        self.closed = False
        self.closing = False

    def send(self, frame: list) -> None:
        if self.closed or self.closing:
            return
        try:
            self.outbox.put_nowait(json.dumps(frame, separators=(",", ":")))
        except asyncio.QueueFull:
            log.warning("socket %s fell %s frames behind; closing it", self.id, OUTBOX_LIMIT)
            self.close()

    def close(self) -> None:
        if self.closed:
            return
        self.closed = True
        asyncio.ensure_future(self.ws.close())

    def close_after_queued(self) -> None:
        """Closes once the frames already queued (a last reply) are written; nothing more is queued."""
        if self.closed or self.closing:
            return
        self.closing = True
        try:
            self.outbox.put_nowait(None)
        except asyncio.QueueFull:
            self.close()

    async def write_loop(self) -> None:
        while True:
            text = await self.outbox.get()
            if text is None:
                self.close()
                return
            if self.ws.closed:
                return
            try:
                await self.ws.send_str(text)
            except (ConnectionError, RuntimeError):
                return


class Hub:
    def __init__(self, backend: "Backend"):
        self.backend = backend
        self.topics: dict[str, set[Connection]] = {}
        self.by_user: dict[str, set[Connection]] = {}
        self._typing_sent: dict[tuple[str, str], float] = {}
        self._ticker: asyncio.Task | None = None
        self.last_tick = 0.0

    # ---- lifecycle -------------------------------------------------------------------------

    async def start(self) -> None:
        self._ticker = asyncio.create_task(self._tick())

    async def _tick(self) -> None:
        # The status check reads this to tell a live hub from a wedged event loop.
        while True:
            self.last_tick = time.monotonic()
            await asyncio.sleep(1)

    def alive(self) -> bool:
        return (self._ticker is not None and not self._ticker.done()
                and time.monotonic() - self.last_tick < 5)

    async def stop(self) -> None:
        for conns in list(self.by_user.values()):
            for conn in list(conns):
                conn.closed = True
                await conn.ws.close(code=1001, message=b"server shutdown")
        if self._ticker:
            self._ticker.cancel()

    # ---- queries ---------------------------------------------------------------------------

    def is_connected(self, user_id: str) -> bool:
        return bool(self.by_user.get(user_id))

    def online_count(self) -> int:
        return len(self.by_user)

    def connection_count(self) -> int:
        return sum(len(conns) for conns in self.by_user.values())

    # ---- fan-out ---------------------------------------------------------------------------

    def broadcast(self, topic: str, event: str, payload: dict, *, exclude_user: str | None = None,
                  masked_for: set[str] = frozenset(), masked: dict | None = None) -> None:
        """masked, when given, goes instead of payload to the users in masked_for."""
        for conn in list(self.topics.get(topic, ())):
            if exclude_user is not None and conn.user_id == exclude_user:
                continue
            body = masked if masked is not None and conn.user_id in masked_for else payload
            conn.send([conn.joins.get(topic), None, topic, event, body])

    def presence_payload(self, user: sqlite3.Row) -> dict:
        return {
            "user_id": user["id"],
            "status": self.backend.user_status(user),
            "manual_status": int(user["chosen_status"]),
        }

    def presence_changed(self, user_id: str) -> None:
        db = self.backend.db
        user = db.one("SELECT * FROM users WHERE id = ?", (user_id,))
        if user is None:
            return
        own = self.presence_payload(user)
        self.broadcast(f"user:{user_id}", "presence_update", own)
        # Others learn what they may see, never the chosen status behind it: an invisible user
        # must read exactly like one who is offline. People this user blocked see them offline.
        payload = {**own, "manual_status": own["status"]}
        hidden = social.blocked_ids(db, user_id)
        masked = {**payload, "status": 0, "manual_status": 0}
        topics = [f"server:{row['server_id']}" for row in
                  db.all("SELECT server_id FROM server_members WHERE user_id = ?", (user_id,))]
        topics += [f"user:{peer}" for peer in sorted(social.presence_audience(db, user_id))]
        for topic in topics:
            self.broadcast(topic, "presence_update", payload, masked_for=hidden, masked=masked)

    def presence_to(self, viewer_id: str, subject_id: str) -> None:
        """Tells one person the subject's presence as they may see it now (after a block, an unblock
        or a new friendship), on their own topic and on the topics of servers they share."""
        db = self.backend.db
        user = db.one("SELECT * FROM users WHERE id = ?", (subject_id,))
        if user is None:
            return
        payload = self.presence_payload(user)
        payload["manual_status"] = payload["status"]
        if social.has_blocked(db, subject_id, viewer_id):
            payload = {**payload, "status": 0, "manual_status": 0}
        topics = {f"user:{viewer_id}"} | {f"server:{r['server_id']}" for r in db.all(
            "SELECT a.server_id FROM server_members a JOIN server_members b ON b.server_id = a.server_id "
            "AND b.user_id = ? WHERE a.user_id = ?", (subject_id, viewer_id))}
        for conn in list(self.by_user.get(viewer_id, ())):
            for topic in sorted(topics & set(conn.joins)):
                conn.send([conn.joins[topic], None, topic, "presence_update", payload])

    def close_session(self, session_id: str) -> None:
        for conns in list(self.by_user.values()):
            for conn in list(conns):
                if conn.session_id == session_id:
                    conn.close()

    def unsubscribe_user(self, user_id: str, topics: set[str]) -> None:
        """Called when the user loses access (left a server, channel deleted)."""
        for conn in list(self.by_user.get(user_id, ())):
            for topic in topics & set(conn.joins):
                self._leave(conn, topic)
                conn.send([None, None, topic, "phx_close", {}])
        self.backend.voice.access_lost(user_id, topics)

    def drop_topic(self, topic: str) -> None:
        for conn in list(self.topics.get(topic, ())):
            join_ref = conn.joins.get(topic)
            self._leave(conn, topic)
            conn.send([join_ref, join_ref, topic, "phx_close", {}])
        kind, _, ident = topic.partition(":")
        if kind == "channel":
            self.backend.voice.channel_gone(ident)

    # ---- joins -----------------------------------------------------------------------------

    def can_join(self, user_id: str, topic: str) -> bool:
        kind, _, ident = topic.partition(":")
        if not ident:
            return False
        db = self.backend.db
        if kind == "user":
            return ident == user_id
        if kind == "server":
            return db.one("SELECT 1 FROM server_members WHERE server_id = ? AND user_id = ?",
                          (ident, user_id)) is not None
        if kind == "channel":
            return self.backend.can_read_channel(user_id, ident)
        return False

    def _join(self, conn: Connection, topic: str, join_ref: str | None) -> None:
        conn.joins[topic] = join_ref
        self.topics.setdefault(topic, set()).add(conn)

    def _leave(self, conn: Connection, topic: str) -> None:
        conn.joins.pop(topic, None)
        members = self.topics.get(topic)
        if members is not None:
            members.discard(conn)
            if not members:
                del self.topics[topic]

    # ---- connection handling ---------------------------------------------------------------

    async def handle(self, request: web.Request) -> web.StreamResponse:
        vsn = request.query.get("vsn", "2.0.0")
        if not vsn.startswith("2."):
            return web.json_response({"error": "Unsupported protocol version; use vsn=2.0.0"}, status=400)
        token = request.query.get("token")
        user = self.backend.authenticate(token)
        if user is None:
            # Phoenix refuses a socket whose connect/3 fails with 403 before the upgrade.
            return web.json_response({"error": "Invalid or expired token"}, status=403)
        claims = self.backend.signer.read_access(token)

        ws = web.WebSocketResponse(max_msg_size=MAX_FRAME_BYTES)
        await ws.prepare(request)
        conn = Connection(ws, user["id"], user["session_id"], claims.expires_at)
        writer = asyncio.create_task(conn.write_loop())
        self._register(conn)
        try:
            while not conn.closed:
                try:
                    msg = await ws.receive(timeout=self.backend.settings.socket_idle_timeout)
                except asyncio.TimeoutError:
                    log.info("socket %s sent nothing for %.0fs; closing", conn.id,
                             self.backend.settings.socket_idle_timeout)
                    break
                if msg.type == WSMsgType.TEXT:
                    try:
                        self._on_text(conn, msg.data)
                    except Exception:  # one frame the hub cannot handle must not end the socket
                        log.exception("socket %s: a frame could not be handled; ignored", conn.id)
                elif msg.type in (WSMsgType.CLOSE, WSMsgType.CLOSING, WSMsgType.CLOSED, WSMsgType.ERROR):
                    break
        finally:
            conn.closed = True
            self._unregister(conn)
            writer.cancel()
            await ws.close()
        return ws

    def _register(self, conn: Connection) -> None:
        conns = self.by_user.setdefault(conn.user_id, set())
        first = not conns
        conns.add(conn)
        log.info("socket %s opened user=%s", conn.id, conn.user_id)
        if first:
            self.presence_changed(conn.user_id)

    def _unregister(self, conn: Connection) -> None:
        for topic in list(conn.joins):
            self._leave(conn, topic)
        conns = self.by_user.get(conn.user_id)
        if conns is None:
            return
        conns.discard(conn)
        log.info("socket %s closed user=%s", conn.id, conn.user_id)
        self.backend.voice.socket_closed(conn.user_id, conn.session_id,
                                         any(other.session_id == conn.session_id for other in conns))
        if not conns:
            del self.by_user[conn.user_id]
            self.backend.db.run("UPDATE users SET last_seen_at = ? WHERE id = ?", (iso(), conn.user_id))
            self.presence_changed(conn.user_id)

    def _on_text(self, conn: Connection, text: str) -> None:
        try:
            # Strict: a NaN or 1e999 reference would be echoed back as text no JSON parser takes.
            frame = parse_json(text)
            join_ref, ref, topic, event, payload = frame
            if not isinstance(topic, str) or not isinstance(event, str):
                raise ValueError("topic and event must be text")
            if payload is None:
                payload = {}
            if not isinstance(payload, dict):
                raise ValueError("payload must be an object")
            if json_problem(frame) is not None:
                raise ValueError("text that is not valid Unicode, or nested too deeply")
        except (ValueError, TypeError):
            log.info("socket %s sent a malformed frame; ignored", conn.id)
            return

        def reply(status: str, response: dict | None = None, join: str | None = join_ref) -> None:
            conn.send([join, ref, topic, "phx_reply", {"status": status, "response": response or {}}])

        if topic == "phoenix" and event == "heartbeat":
            reply("ok")
        elif event == "phx_join":
            if now() >= conn.token_expires_at:
                # The token only had to be valid when the socket opened. Closing makes the client
                # connect again with its renewed token and join its topics anew.
                reply("error", {"reason": "unauthorized"})
                conn.close_after_queued()
            elif self.can_join(conn.user_id, topic):
                self._join(conn, topic, join_ref)
                reply("ok")
            else:
                reply("error", {"reason": "unauthorized"})
        elif event == "phx_leave":
            self._leave(conn, topic)
            reply("ok")
        elif topic not in conn.joins:
            reply("error", {"reason": "unmatched topic"})
        elif event == "typing" and topic.startswith("channel:"):
            self._typing(conn, topic)
            reply("ok")
        else:
            reply("error", {"reason": "unhandled event"})

    def _typing(self, conn: Connection, topic: str) -> None:
        key = (conn.user_id, topic)
        t = time.monotonic()
        if t - self._typing_sent.get(key, 0.0) < TYPING_MIN_INTERVAL:
            return
        self._typing_sent[key] = t
        if len(self._typing_sent) > 10000:
            self._typing_sent = {k: v for k, v in self._typing_sent.items() if t - v < 10}
        user = self.backend.db.one("SELECT username, display_name FROM users WHERE id = ?", (conn.user_id,))
        if user is None:
            return
        channel = self.backend.db.one("SELECT * FROM channels WHERE id = ?", (topic.partition(":")[2],))
        if channel is not None and channel["server_id"] is None and \
                social.dm_post_refusal(self.backend.db, channel, conn.user_id) is not None:
            return  # whoever may not write into a conversation is not shown typing there either
        payload = {
            "user_id": conn.user_id,
            "username": user["username"],
            "display_name": user["display_name"],
            "channel_id": topic.partition(":")[2],
        }
        self.broadcast(topic, "typing", payload, exclude_user=conn.user_id)
