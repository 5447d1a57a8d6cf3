"""The demo community, seeded once into a data dir when the server starts with --demo."""

from __future__ import annotations

import json

from . import game_room, social
from .community import (ADMINISTRATOR, KICK_MEMBERS, MANAGE_CHANNELS, MANAGE_MESSAGES, MANAGE_WEBHOOKS, SEND_MESSAGES,
                        add_member, create_server, create_webhook, insert_message, toggle_reaction)
from .context import Backend
from .util import iso, new_id, now

DEMO_DOMAIN = "demo.ostrel.test"

DEMO_USERS = [
    ("alice", "Alice Moreau", "Shipping the desktop client"),
    ("bob", "Bob Lindqvist", "AWP or nothing"),
    ("carol", "Carol Nakamura", None),
    ("dave", "Dave Okafor", "reviewing PRs"),
]

BOTS = [
    # (username, display name, e-mail): accounts without a password, so nobody can sign in as them
    ("ostrel", "Ostrel", "bot@ostrel.invalid"),
    ("ostrel_ai", "Ostrel AI", "ai@ostrel.invalid"),
]


def ensure_bots(backend: Backend) -> None:
    db = backend.db
    for username, display_name, email in BOTS:
        if db.one("SELECT 1 FROM users WHERE username = ?", (username,)) is None:
            db.run("INSERT INTO users(id, email, username, display_name, is_bot, created_at) VALUES (?, ?, ?, ?, 1, ?)",
                   (new_id(), email, username, display_name, iso()))


def bot_id(backend: Backend, username: str) -> str:
    return backend.db.scalar("SELECT id FROM users WHERE username = ? AND is_bot = 1", (username,))


def demo_logins(backend: Backend) -> list[tuple[str, str]]:
    return [(f"{name}@{DEMO_DOMAIN}", backend.settings.demo_password) for name, _, _ in DEMO_USERS]


def _channel(db, server_id: str, name: str) -> str:
    return db.scalar("SELECT id FROM channels WHERE server_id = ? AND name = ?", (server_id, name))


async def seed(backend: Backend) -> bool:
    """Returns False when this data dir was seeded before (restarts keep what users changed)."""
    db = backend.db
    if db.meta_get("demo_seeded"):
        return False
    ensure_bots(backend)
    password_hash = await backend.passwords.hash(backend.settings.demo_password)
    ids: dict[str, str] = {}
    for username, display_name, status_text in DEMO_USERS:
        user_id = new_id()
        ids[username] = user_id
        db.run("INSERT INTO users(id, email, username, display_name, password_hash, status_text, created_at) "
               "VALUES (?, ?, ?, ?, ?, ?, ?)",
               (user_id, f"{username}@{DEMO_DOMAIN}", username, display_name, password_hash, status_text,
                iso(now() - 90 * 86400)))
    ids["ostrel"] = bot_id(backend, "ostrel")
    ids["ostrel_ai"] = bot_id(backend, "ostrel_ai")

    t0 = now() - 2 * 86400

    def at(minutes: float) -> str:
        return iso(t0 + minutes * 60)

    def post(channel: str, who: str, content: str, minutes: float, reply_to: str | None = None,
             metadata: dict | None = None, reactions: dict[str, list[str]] | None = None,
             type_: str | None = None) -> str:
        row = insert_message(db, channel, ids[who], content, reply_to_id=reply_to, metadata=metadata,
                             created_at=at(minutes), type_=type_ or ("reply" if reply_to else "defaultMsg"))
        for emoji, users in (reactions or {}).items():
            for user in users:
                toggle_reaction(db, row["id"], ids[user], emoji)
        return row["id"]

    # --- Ostrel HQ: a developer community with a GitHub feed ---------------------------------
    hq = create_server(db, ids["alice"], "Ostrel HQ", "dev", "ostrel/desktop", created_at=at(0))
    for name in ("bob", "carol", "dave"):
        add_member(db, hq, ids[name])
    db.run("UPDATE channels SET topic = ? WHERE id = ?", ("Everything about building Ostrel", _channel(db, hq, "general")))
    general = _channel(db, hq, "general")
    review = _channel(db, hq, "code-review")
    welcome = post(general, "alice", "Welcome to **Ostrel HQ**! 👋\n\nHouse rules:\n1. Be kind\n2. Ship small PRs\n"
                   "3. Use `#code-review` for reviews", 10, reactions={"👋": ["bob", "carol", "dave"], "🎉": ["bob"]})
    post(general, "bob", "Glad to be here. Is the realtime socket stable yet?", 14, reply_to=welcome)
    q = post(general, "carol", "It reconnects with back-off now: 1, 2, 4, 8, 16, then 30 s.", 16)
    post(general, "dave", "Nice. Here's the heartbeat frame for reference:\n\n```json\n"
         "[null, \"42\", \"phoenix\", \"heartbeat\", {}]\n```", 18, reply_to=q, reactions={"🚀": ["alice"]})
    post(general, "alice", "> Ship small PRs\n\nThis one is _important_. Also see the [design notes](https://example.com/design).",
         600, reactions={"💯": ["carol", "dave"]})
    post(general, "bob", "Who's around for the standup later? @alice @carol", 2700)
    post(general, "carol", "I'll be there — bringing the ~~old~~ new reconnect numbers.", 2705)

    announcements = _channel(db, hq, "announcements")
    post(announcements, "alice", "## Release 1.14.0\n\n- Message search\n- Faster channel switching\n- Game room",
         120, reactions={"🎉": ["bob", "carol", "dave"]})

    feed = _channel(db, hq, "github-feed")
    repo = "ostrel/desktop"
    post(feed, "ostrel", "dave pushed 3 commits to main", 300, metadata={
        "kind": "event", "event": "push", "repo": repo, "branch": "main", "actor": "dave", "count": 3,
        "url": "https://github.com/ostrel/desktop/compare/1a2b3c...4d5e6f"})
    post(feed, "ostrel", "Pull request #128 opened", 320, metadata={
        "kind": "event", "event": "pull_request", "repo": repo, "branch": "feature/search", "action": "opened",
        "actor": "carol", "number": 128, "title": "Add channel message search",
        "url": "https://github.com/ostrel/desktop/pull/128"})
    post(feed, "ostrel", "CI running", 322, metadata={
        "kind": "event", "event": "check_run", "repo": repo, "branch": "feature/search", "name": "CI"})
    post(feed, "ostrel", "CI passed", 330, metadata={
        "kind": "event", "event": "check_run", "repo": repo, "branch": "feature/search", "name": "CI",
        "conclusion": "success", "duration_ms": 125000, "url": "https://github.com/ostrel/desktop/actions/runs/1"})
    post(feed, "ostrel", "lint failure", 331, metadata={
        "kind": "event", "event": "check_run", "repo": repo, "branch": "feature/search", "name": "lint",
        "conclusion": "failure", "duration_ms": 3723000})

    from . import forge_demo  # it reaches the message routes, which need this module first
    forge_demo.seed(backend, ids, hq, feed)

    post(review, "carol", "Could someone look at #128? The search query escapes `%` and `_` now.", 340)
    post(review, "dave", "Looking. One nit:\n\n```cpp\nif (query.trimmed().isEmpty()) return;\n```", 360,
         reactions={"👀": ["carol"]})
    post(review, "ostrel_ai", "> summarise #128\n\nAdds a search dialog over one channel; queries are trimmed and "
         "`%`/`_` are matched literally.", 365, metadata={"kind": "ai_answer", "prompt": "summarise #128"})

    # --- Frag Squad: a gaming community with a CS2 game room --------------------------------
    squad = create_server(db, ids["bob"], "Frag Squad", "gaming", created_at=at(5))
    for name in ("alice", "carol", "dave"):
        add_member(db, squad, ids[name])
    sg = _channel(db, squad, "general")
    post(sg, "ostrel", "Match finished on Mirage", 1190, metadata={
        "kind": "cs2_match", "status": "over", "result": "win", "map": "de_mirage", "mode": "Premier",
        "team": "CT", "round": 23, "score_ct": 13, "score_t": 10, "kills": 24, "deaths": 15, "assists": 6,
        "mvps": 4, "player_name": "bob",
        "round_wins": ["ct_elimination", "t_bomb", "ct_defuse", "ct_elimination", "t_elimination", "ct_time",
                       "ct_elimination", "t_bomb", "ct_elimination", "ct_elimination"]})
    gg = post(sg, "bob", "GG last night! That B retake was *clean*.", 1200, reactions={"🔥": ["alice", "dave"]})
    post(sg, "alice", "Still thinking about that 1v3 clutch 😅", 1203, reply_to=gg)
    post(sg, "ostrel", "Live on Inferno", 2800, metadata={
        "kind": "cs2_match", "status": "live", "map": "de_inferno", "mode": "Competitive", "team": "T",
        "round": 7, "score_ct": 3, "score_t": 4, "kills": 6, "deaths": 4, "assists": 1, "player_name": "dave",
        "round_wins": ["t_bomb", "ct_elimination", "t_elimination", "ct_defuse", "t_bomb", "ct_time", "t_elimination"]})
    await game_room.seed_demo(backend, ids, squad, password_hash, DEMO_DOMAIN, iso(now() - 60 * 86400))
    lfg = _channel(db, squad, "lfg")
    post(lfg, "dave", "LFG: Premier tonight, need 2 — 20:00 CET", 2600, reactions={"🙋": ["carol"]})

    # --- Roles: a ranked pair in each server --------------------------------------------------
    def role(server: str, name: str, color: str, bits: int, position: int, holders: list[str]) -> None:
        role_id = new_id()
        db.run("INSERT INTO roles(id, server_id, name, color, permissions, position) VALUES (?, ?, ?, ?, ?, ?)",
               (role_id, server, name, color, bits, position))
        for holder in holders:
            db.run("UPDATE server_members SET role_id = ? WHERE server_id = ? AND user_id = ?",
                   (role_id, server, ids[holder]))

    role(hq, "Maintainer", "#7C5CFC",
         MANAGE_CHANNELS | MANAGE_MESSAGES | KICK_MEMBERS | MANAGE_WEBHOOKS | SEND_MESSAGES, 2, ["carol"])
    role(hq, "Reviewer", "#10B981", MANAGE_MESSAGES | SEND_MESSAGES, 1, ["dave"])
    role(squad, "Captain", "#EC4899", ADMINISTRATOR, 2, ["alice"])
    role(squad, "Rifler", "#06B6D4", SEND_MESSAGES, 1, ["carol", "dave"])

    # --- A webhook with one delivery; its address is printed once, at this first start -------
    webhook, token = create_webhook(db, hq, feed, "CI", ids["alice"])
    insert_message(db, feed, webhook["user_id"], "✅ Build #42 passed on `main` in 2m 05s", created_at=at(2750),
                   metadata={"webhook_id": webhook["id"]})
    backend.demo_webhook = (webhook["id"], token)

    # --- Friends, a pending request, conversations ---------------------------------------------
    for a, b in (("alice", "bob"), ("alice", "carol"), ("bob", "dave")):
        social.add_friendship(db, ids[a], ids[b], accepted=True, created_at=at(30))
    social.add_friendship(db, ids["dave"], ids["alice"], accepted=False, created_at=at(2500))
    crew = social.create_group(db, ids["alice"], [ids["carol"], ids["dave"]], "Release crew", created_at=at(400))
    post(crew, "carol", "Release notes draft is in the doc, can you two skim it?", 410)
    post(crew, "dave", "Reading now. The search section needs a screenshot.", 415)
    direct, _ = social.open_direct(db, ids["alice"], ids["bob"], created_at=at(1300))
    post(direct, "alice", "Are you around for a quick scrim after standup?", 1300)
    post(direct, "bob", "Sure — Mirage or Inferno?", 1302)
    post(direct, "alice", "Inferno. I still owe you for that B retake 😄", 1304, reactions={"😂": ["bob"]})
    post(direct, "bob", "Deal. I'll ping carol and dave too.", 2790)

    # Everyone has read everything except the newest two messages of Ostrel HQ #general, so the
    # unread badges have something to show on first sign-in.
    for username, _, _ in DEMO_USERS:
        db.run("INSERT OR REPLACE INTO channel_reads(user_id, channel_id, last_read_seq) "
               "SELECT ?, channel_id, MAX(seq) FROM messages GROUP BY channel_id", (ids[username],))
    cutoff = db.scalar("SELECT seq FROM messages WHERE channel_id = ? ORDER BY seq DESC LIMIT 1 OFFSET 2", (general,))
    db.run("UPDATE channel_reads SET last_read_seq = ? WHERE channel_id = ? AND user_id <> ?",
           (cutoff, general, ids["bob"]))
    # ... and bob's last direct message to alice.
    db.run("UPDATE channel_reads SET last_read_seq = last_read_seq - 1 WHERE channel_id = ? AND user_id = ?",
           (direct, ids["alice"]))

    db.meta_set("demo_seeded", json.dumps({"at": iso(), "servers": [hq, squad], "dms": [direct, crew]}))
    return True
