"""Channel messages: history, sending with nonce echo, edits, deletions, reactions, read markers,
search, and the messages that bots write (server commands, the AI answer, reminders)."""

from __future__ import annotations

import json
import re
import sqlite3

from aiohttp import web

from . import social
from .community import MANAGE_MESSAGES, SEND_MESSAGES, has_permission, insert_message, toggle_reaction
from .context import Backend, backend_of, require_user
from .demo import bot_id
from .emoji import is_emoji
from .errors import ApiError, forbidden, invalid, not_found
from .records import message_json, reactions_json
from .routes_servers import mark_channels_read, readable_channel, unread_count, visible_server
from .routes_uploads import drop_unreferenced_files, files_of_messages
from .util import iso, new_id, now
from .validation import Fields, json_body, query_int

MAX_CONTENT = 4000
MAX_REACTIONS = 20  # different emoji on one message
MENTION_RE = re.compile(r"(?<![\w@])@([A-Za-z0-9_]{3,32})\b")


# ---- fan-out ------------------------------------------------------------------------------------

def publish_new_message(backend: Backend, row: sqlite3.Row) -> dict:
    """Everything that follows a stored message: the echo on the channel topic (nonce included, so
    the sender's optimistic copy is replaced), activity for unread counters, and mentions."""
    db = backend.db
    channel = db.one("SELECT * FROM channels WHERE id = ?", (row["channel_id"],))
    body = message_json(db, row)
    backend.hub.broadcast(f"channel:{channel['id']}", "new_message", body)
    if channel["server_id"] is None:
        social.publish_dm_message(backend, channel, row)
        return body
    backend.hub.broadcast(f"server:{channel['server_id']}", "channel_activity", {
        "channel_id": channel["id"], "server_id": channel["server_id"],
        "author_id": row["author_id"], "message_id": row["id"]})

    author = db.one("SELECT username, display_name FROM users WHERE id = ?", (row["author_id"],))
    snippet = row["content"] if len(row["content"]) <= 140 else row["content"][:139] + "…"
    notified: set[str] = set()
    # A command's message names the member who ran it ("Poll by @alice"); that is no mention of them.
    metadata = json.loads(row["metadata"]) if row["metadata"] else None
    on_behalf_of = metadata.get("created_by") if isinstance(metadata, dict) else None
    for name in MENTION_RE.findall(row["content"]):
        target = db.one("SELECT u.id FROM users u JOIN server_members m ON m.user_id = u.id "
                        "WHERE u.username = ? AND m.server_id = ?", (name, channel["server_id"]))
        if target is None or target["id"] in notified or target["id"] in (row["author_id"], on_behalf_of):
            continue
        notified.add(target["id"])
        backend.hub.broadcast(f"user:{target['id']}", "mention", {
            "message": f"{author['display_name']} mentioned you in #{channel['name']}: {snippet}",
            "message_id": row["id"], "channel_id": channel["id"], "server_id": channel["server_id"],
            "author_id": row["author_id"], "author_username": author["username"], "content": row["content"]})
    return body


def post_as_bot(backend: Backend, bot: str, channel_id: str, content: str, *, metadata: dict | None = None,
                type_: str = "defaultMsg") -> dict:
    row = insert_message(backend.db, channel_id, bot_id(backend, bot), content, metadata=metadata, type_=type_)
    return publish_new_message(backend, row)


# ---- history and sending ------------------------------------------------------------------------

async def history(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    channel = readable_channel(backend, request.match_info["channel_id"], user["id"])
    limit = query_int(request, "limit", 50, 1, 100)
    before = request.query.get("before")
    before_seq = None
    if before:
        before_seq = backend.db.scalar("SELECT seq FROM messages WHERE id = ? AND channel_id = ?",
                                       (before, channel["id"]))
        if before_seq is None:
            raise invalid({"before": ["No such message in this channel"]})
    rows = backend.db.all(
        "SELECT * FROM messages WHERE channel_id = ? AND (? IS NULL OR seq < ?) ORDER BY seq DESC LIMIT ?",
        (channel["id"], before_seq, before_seq, limit + 1))
    return web.json_response({
        "messages": [message_json(backend.db, r, viewer_id=user["id"]) for r in rows[:limit]],
        "has_more": len(rows) > limit,
    })


async def search(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    channel = readable_channel(backend, request.match_info["channel_id"], user["id"])
    query = request.query.get("q", "").strip()
    if not query:
        raise invalid({"q": ["Enter a search term"]})
    if len(query) > 200:
        raise invalid({"q": ["Search terms are at most 200 characters"]})
    pattern = "%" + query.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_") + "%"
    rows = backend.db.all("SELECT * FROM messages WHERE channel_id = ? AND content LIKE ? ESCAPE '\\' "
                          "ORDER BY seq DESC LIMIT 50", (channel["id"], pattern))
    return web.json_response({"messages": [message_json(backend.db, r, viewer_id=user["id"]) for r in rows]})


def _content(fields: Fields, required: bool = True) -> str | None:
    value = fields.data.get("content")
    if value is None and not required:
        return None
    if not isinstance(value, str) or not value.strip():
        fields.fail("content", "Message can't be empty")
        return None
    if len(value) > MAX_CONTENT:
        fields.fail("content", f"Messages are at most {MAX_CONTENT} characters")
        return None
    return value.strip()


async def send(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    channel = readable_channel(backend, request.match_info["channel_id"], user["id"])
    if channel["server_id"] is None:
        refusal = social.dm_post_refusal(backend.db, channel, user["id"])
        if refusal is not None:
            raise forbidden(refusal)
    elif not has_permission(backend.db, channel["server_id"], user["id"], SEND_MESSAGES):
        raise forbidden("You can't send messages in this channel")
    fields = Fields(await json_body(request))
    content = _content(fields)
    nonce = fields.text("nonce", required=False, nullable=True, max_len=100)
    reply_to = fields.text("reply_to_id", required=False, nullable=True, max_len=100)
    keys = fields.data.get("attachment_keys") or []
    if not isinstance(keys, list) or not all(isinstance(k, str) for k in keys) or len(keys) > 10:
        fields.fail("attachment_keys", "Must be a list of at most 10 upload keys")
        keys = []
    fields.check()
    if nonce:
        # A resend after a lost answer: the first message stands, posted and announced once.
        # Nothing below awaits before the insert, so two sends of one nonce cannot both get here.
        earlier = backend.db.one("SELECT * FROM messages WHERE channel_id = ? AND author_id = ? AND nonce = ? "
                                 "ORDER BY seq LIMIT 1", (channel["id"], user["id"], nonce))
        if earlier is not None:
            return web.json_response(message_json(backend.db, earlier, viewer_id=user["id"]))
    if reply_to and backend.db.one("SELECT 1 FROM messages WHERE id = ? AND channel_id = ?",
                                   (reply_to, channel["id"])) is None:
        raise invalid({"reply_to_id": ["The replied-to message is not in this channel"]})
    uploads = []
    for key in keys:
        upload = backend.db.one("SELECT * FROM uploads WHERE key = ? AND user_id = ? AND completed_at IS NOT NULL",
                                (key, user["id"]))
        if upload is None:
            raise invalid({"attachment_keys": [f"Unknown upload {key}"]})
        uploads.append(upload)

    with backend.db.tx():
        row = insert_message(backend.db, channel["id"], user["id"], content, nonce=nonce, reply_to_id=reply_to,
                             type_="reply" if reply_to else "defaultMsg")
        for upload in uploads:
            backend.db.run("INSERT INTO attachments(id, message_id, filename, content_type, size_bytes, url) "
                           "VALUES (?, ?, ?, ?, ?, ?)",
                           (new_id(), row["id"], upload["filename"], upload["content_type"], upload["size_bytes"],
                            f"{backend.base_url}/files/{upload['key']}"))
    mark_channels_read(backend, user["id"], [channel["id"]])
    body = publish_new_message(backend, row)
    return web.json_response(body, status=201)


def _own_message(backend: Backend, request: web.Request, user: sqlite3.Row) -> sqlite3.Row:
    row = backend.db.one("SELECT * FROM messages WHERE id = ?", (request.match_info["message_id"],))
    if row is None or not backend.can_read_channel(user["id"], row["channel_id"]):
        raise not_found("Message not found")
    return row


def _check_dm_writable(backend: Backend, channel_id: str, user: sqlite3.Row) -> None:
    """Edits and reactions write into a conversation as much as a new message does."""
    channel = backend.db.one("SELECT * FROM channels WHERE id = ?", (channel_id,))
    if channel is not None and channel["server_id"] is None:
        refusal = social.dm_post_refusal(backend.db, channel, user["id"])
        if refusal is not None:
            raise forbidden(refusal)


async def edit(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    row = _own_message(backend, request, user)
    if row["author_id"] != user["id"]:
        raise forbidden("You can only edit your own messages")
    _check_dm_writable(backend, row["channel_id"], user)
    fields = Fields(await json_body(request))
    content = _content(fields)
    fields.check()
    backend.db.run("UPDATE messages SET content = ?, edited_at = ? WHERE id = ?", (content, iso(), row["id"]))
    updated = backend.db.one("SELECT * FROM messages WHERE id = ?", (row["id"],))
    backend.hub.broadcast(f"channel:{row['channel_id']}", "message_updated", message_json(backend.db, updated))
    return web.json_response(message_json(backend.db, updated, viewer_id=user["id"]))


async def delete(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    row = _own_message(backend, request, user)
    server_id = backend.db.scalar("SELECT server_id FROM channels WHERE id = ?", (row["channel_id"],))
    if row["author_id"] != user["id"] and not has_permission(backend.db, server_id, user["id"], MANAGE_MESSAGES):
        raise forbidden("You can only delete your own messages")
    files = files_of_messages(backend.db, "m.id = ?", (row["id"],))
    backend.db.run("DELETE FROM messages WHERE id = ?", (row["id"],))
    drop_unreferenced_files(backend, files)
    backend.hub.broadcast(f"channel:{row['channel_id']}", "message_deleted",
                          {"id": row["id"], "channel_id": row["channel_id"]})
    return web.json_response({"ok": True})


async def react(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    row = _own_message(backend, request, user)
    _check_dm_writable(backend, row["channel_id"], user)
    fields = Fields(await json_body(request))
    emoji = fields.text("emoji", max_len=32)
    if emoji is not None and not is_emoji(emoji):
        fields.fail("emoji", "Choose one emoji")
    fields.check()
    db = backend.db
    present = db.all("SELECT DISTINCT emoji FROM reactions WHERE message_id = ?", (row["id"],))
    if emoji not in {r["emoji"] for r in present} and len(present) >= MAX_REACTIONS:
        raise invalid({"emoji": [f"A message can have at most {MAX_REACTIONS} different reactions"]})
    toggle_reaction(db, row["id"], user["id"], emoji)
    backend.hub.broadcast(f"channel:{row['channel_id']}", "reaction_updated", {
        "message_id": row["id"], "channel_id": row["channel_id"],
        "reactions": reactions_json(backend.db, row["id"], None)})
    return web.json_response({"message_id": row["id"], "reactions": reactions_json(backend.db, row["id"], user["id"])})


async def ack(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    channel = readable_channel(backend, request.match_info["channel_id"], user["id"])
    fields = Fields(await json_body(request, optional=True))
    last_id = fields.text("last_message_id", required=False, nullable=True, max_len=100)
    fields.check()
    if last_id:
        seq = backend.db.scalar("SELECT seq FROM messages WHERE id = ? AND channel_id = ?", (last_id, channel["id"]))
        if seq is None:
            raise invalid({"last_message_id": ["No such message in this channel"]})
    else:
        seq = backend.db.scalar("SELECT COALESCE(MAX(seq), 0) FROM messages WHERE channel_id = ?", (channel["id"],))
    backend.db.run("INSERT INTO channel_reads(user_id, channel_id, last_read_seq) VALUES (?, ?, ?) "
                   "ON CONFLICT(user_id, channel_id) DO UPDATE SET last_read_seq = "
                   "MAX(last_read_seq, excluded.last_read_seq)", (user["id"], channel["id"], seq))
    return web.json_response({"ok": True, "channel_id": channel["id"],
                              "unread_count": unread_count(backend, channel["id"], user["id"])})


# ---- server commands, AI, agent -----------------------------------------------------------------

DURATION_RE = re.compile(r"([0-9]{1,5})([smhd])")
UNIT_SECONDS = {"s": 1, "m": 60, "h": 3600, "d": 86400}


def _bot_text(content: str) -> str:
    """A command's message obeys the limit of every message; refused before anything is stored."""
    if len(content) > MAX_CONTENT:
        raise invalid({"args": [f"That would make a message longer than {MAX_CONTENT} characters"]})
    return content


def _quoted(args: list[str]) -> list[str]:
    return [part.strip() for part in re.findall(r'"([^"]*)"', " ".join(args)) if part.strip()]


def _command_poll(backend, user, channel, args) -> dict:
    parts = _quoted(args)
    if len(parts) < 3:
        raise invalid({"args": ['Usage: /poll "Question" "Option 1" "Option 2"']})
    question, options = parts[0], parts[1:11]
    numerals = ["1️⃣", "2️⃣", "3️⃣", "4️⃣", "5️⃣", "6️⃣", "7️⃣", "8️⃣", "9️⃣", "🔟"]
    lines = [f"📊 **Poll by @{user['username']}:** {question}", ""]
    lines += [f"{numerals[i]} {option}" for i, option in enumerate(options)]
    lines += ["", "_React with a number to vote._"]
    return post_as_bot(backend, "ostrel", channel["id"], _bot_text("\n".join(lines)),
                       metadata={"kind": "poll", "question": question, "options": options, "created_by": user["id"]})


def _command_lfg(backend, user, channel, args) -> dict:
    parts = _quoted(args)
    game = parts[0] if parts else " ".join(a for a in args if not a.isdigit()).strip('" ')
    if not game:
        raise invalid({"args": ['Usage: /lfg "Game" [slots]']})
    # Digits of any script count as the attempt at a number; only a short ASCII one is read.
    count = next((a for a in reversed(args) if a.isdigit()), "4")
    slots = int(count) if count.isascii() and len(count) <= 3 else 0
    if not 1 <= slots <= 99:
        raise invalid({"args": ["Slots must be between 1 and 99"]})
    content = _bot_text(f"🎮 **@{user['username']} is looking for a group** — {game} · {slots} "
                        f"slot{'s' if slots != 1 else ''} open\n\nReact with 🙋 to join!")
    return post_as_bot(backend, "ostrel", channel["id"], content,
                       metadata={"kind": "lfg", "game": game, "slots": slots, "created_by": user["id"]})


def _command_remind(backend, user, channel, args) -> dict:
    usage = {"args": ['Usage: /remind @user 30m "message"']}
    if len(args) < 3:
        raise invalid(usage)
    who, when = args[0], args[1]
    match = DURATION_RE.fullmatch(when)
    if not who.startswith("@") or match is None:
        raise invalid(usage)
    delay = int(match.group(1)) * UNIT_SECONDS[match.group(2)]
    if not 1 <= delay <= 30 * 86400:
        raise invalid({"args": ["Reminders can be set from 1 second to 30 days ahead"]})
    name = who[1:]
    target = user if name in ("me", user["username"]) else backend.db.one(
        "SELECT u.* FROM users u JOIN server_members m ON m.user_id = u.id WHERE u.username = ? AND m.server_id = ?",
        (name, channel["server_id"]))
    if target is None:
        raise invalid({"args": [f"@{name} is not a member of this server"]})
    text = " ".join(_quoted(args[2:])) or " ".join(args[2:])
    confirmation = _bot_text(f"⏰ Reminder set: I'll remind @{target['username']} in {when} — {text}")
    _bot_text(reminder_text(target["username"], text))  # the later message must fit as well
    backend.db.run("INSERT INTO reminders(id, channel_id, author_id, target_id, text, due_at) VALUES (?, ?, ?, ?, ?, ?)",
                   (new_id(), channel["id"], user["id"], target["id"], text, now() + delay))
    return post_as_bot(backend, "ostrel", channel["id"], confirmation,
                       metadata={"kind": "reminder_set", "target_id": target["id"], "in": when})


COMMANDS = {"poll": _command_poll, "lfg": _command_lfg, "remind": _command_remind}


def reminder_text(username: str, text: str) -> str:
    return f"⏰ Reminder for @{username}: {text}"


def deliver_due_reminders(backend: Backend, at: float | None = None) -> int:
    rows = backend.db.all("SELECT r.*, u.username FROM reminders r JOIN users u ON u.id = r.target_id "
                          "WHERE r.delivered_at IS NULL AND r.due_at <= ?", (now() if at is None else at,))
    for row in rows:
        backend.db.run("UPDATE reminders SET delivered_at = ? WHERE id = ?", (now(), row["id"]))
        # Written as @username, so the target also gets a mention on their own topic.
        post_as_bot(backend, "ostrel", row["channel_id"], reminder_text(row["username"], row["text"]),
                    type_="system", metadata={"kind": "reminder", "target_id": row["target_id"]})
    return len(rows)


async def server_command(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    fields = Fields(await json_body(request))
    command = fields.text("command", required=False, max_len=32) or ""
    channel_id = fields.text("channel_id", max_len=100)
    args = fields.data.get("args") or []
    if not isinstance(args, list) or not all(isinstance(a, str) for a in args) or len(args) > 100:
        fields.fail("args", "Must be a list of words")
    fields.check()
    channel = readable_channel(backend, channel_id, user["id"])
    if channel["server_id"] != server["id"]:
        raise invalid({"channel_id": ["The channel is not in this server"]})
    handler = COMMANDS.get(command.lower())
    if handler is None:
        raise ApiError(404, f"Unknown command /{command}" if command else "Type a command after the slash")
    return web.json_response({"ok": True, "message": handler(backend, user, channel, args)})


def ai_answer(backend: Backend, channel: sqlite3.Row, prompt: str) -> str:
    """A fixed, explainable answer: this server has no language model, and says so."""
    db = backend.db
    count = db.scalar("SELECT COUNT(*) FROM messages WHERE channel_id = ?", (channel["id"],))
    top = db.one("SELECT u.display_name, COUNT(*) AS n FROM messages m JOIN users u ON u.id = m.author_id "
                 "WHERE m.channel_id = ? AND u.is_bot = 0 GROUP BY m.author_id ORDER BY n DESC, u.display_name "
                 "LIMIT 1", (channel["id"],))
    quoted = prompt if len(prompt) <= 300 else prompt[:299] + "…"
    lines = [f"> {line}" for line in quoted.splitlines() or [""]]
    lines += ["", "No language model is connected to this server, so I can't answer that for real.",
              f"What I can tell you: #{channel['name']} has {count} message{'s' if count != 1 else ''}"]
    if top is not None:
        lines[-1] += f", and {top['display_name']} has written the most of them."
    else:
        lines[-1] += "."
    return "\n".join(lines)


async def ai_ask(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    fields = Fields(await json_body(request))
    prompt = fields.text("prompt", max_len=MAX_CONTENT)
    channel_id = fields.text("channel_id", max_len=100)
    fields.check()
    channel = readable_channel(backend, channel_id, user["id"])
    message = post_as_bot(backend, "ostrel_ai", channel["id"], ai_answer(backend, channel, prompt),
                          metadata={"kind": "ai_answer", "prompt": prompt, "asked_by": user["id"]})
    return web.json_response({"message": message})


def setup(app: web.Application) -> None:
    r = app.router
    r.add_get("/api/channels/{channel_id}/messages", history)
    r.add_post("/api/channels/{channel_id}/messages", send)
    r.add_get("/api/channels/{channel_id}/messages/search", search)
    r.add_post("/api/channels/{channel_id}/ack", ack)
    r.add_patch("/api/messages/{message_id}", edit)
    r.add_delete("/api/messages/{message_id}", delete)
    r.add_post("/api/messages/{message_id}/reactions", react)
    r.add_post("/api/servers/{server_id}/commands", server_command)
    r.add_post("/api/ai/ask", ai_ask)


__all__ = ["setup", "publish_new_message", "deliver_due_reminders"]
