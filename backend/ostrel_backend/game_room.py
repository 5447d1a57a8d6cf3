"""The game room: a server's linked members with what Steam, Leetify and FACEIT say about them, and
who is in a Counter-Strike 2 match right now (reported by the game itself, see routes_steam).

One GameRoom lives per application. It reads the outside services only through game_stats.Sources;
the roster and the player detail are assembled here, in the shapes the client reads.
"""

from __future__ import annotations

import asyncio
import logging
import sqlite3
import time
from dataclasses import dataclass

from aiohttp import web

from . import social
from .context import BACKEND_KEY, Backend
from .game_stats import CS2_NAME, Answer, Sources, local_sources
from .match_cards import MatchCards
from .util import iso

log = logging.getLogger("ostrel.game")

GAME_ROOM_KEY = "ostrel.game_room"
LIVE_TIMEOUT = 90.0      # the game heartbeats every 30 s while it runs; three missed means it is gone
SWEEP_INTERVAL = 5.0
REPUTATION_SITE = "https://csrep.gg"


@dataclass
class Live:
    game: str
    seen: float  # monotonic time of the last post


class GameRoom:
    def __init__(self, backend: Backend, sources: Sources | None = None):
        self.backend = backend
        self.sources = sources or local_sources(lambda: backend.base_url)
        self.live: dict[str, Live] = {}
        self.cards = MatchCards(backend)

    # ---- live activity ------------------------------------------------------------------------

    def set_activity(self, user_id: str, game: str | None) -> None:
        """Records what the user plays (None: nothing) and tells the user's servers and the user,
        only when it changed, so a game posting twice a second sends one event per change."""
        if game:
            current = self.live.get(user_id)
            self.live[user_id] = Live(game, time.monotonic())
            if current is not None and current.game == game:
                return
        elif self.live.pop(user_id, None) is None:
            return
        self._publish_activity(user_id, game or "")

    def _publish_activity(self, user_id: str, game: str) -> None:
        db, hub = self.backend.db, self.backend.hub
        payload = {"user_id": user_id, "game": game}
        # Like presence: people this user blocked see nothing being played.
        hidden = social.blocked_ids(db, user_id)
        masked = {"user_id": user_id, "game": ""}
        hub.broadcast(f"user:{user_id}", "game_activity", payload)
        for row in db.all("SELECT server_id FROM server_members WHERE user_id = ?", (user_id,)):
            hub.broadcast(f"server:{row['server_id']}", "game_activity", payload, masked_for=hidden, masked=masked)

    def sweep(self, now: float | None = None) -> None:
        """Ends the activity of games that stopped posting (quit or crashed without a last state)."""
        now = time.monotonic() if now is None else now
        for user_id, live in list(self.live.items()):
            if now - live.seen > LIVE_TIMEOUT:
                self.cards.abandon_user(user_id)
                self.set_activity(user_id, None)

    async def sweeper(self) -> None:
        while True:
            await asyncio.sleep(SWEEP_INTERVAL)
            try:
                self.sweep()
            except Exception:  # keep sweeping; the failure is in the log
                log.exception("game activity sweep failed")

    # ---- roster and detail --------------------------------------------------------------------

    def sources_available(self) -> dict:
        s = self.sources
        return {"steam": s.steam.configured, "leetify": s.leetify.configured, "faceit": s.faceit.configured}

    async def _gather(self, steam_id64: str, detail: bool) -> dict[str, Answer]:
        s = self.sources
        calls = {"summary": s.steam.summary(steam_id64), "leetify": s.leetify.profile(steam_id64),
                 "faceit": s.faceit.player(steam_id64)}
        if detail:
            calls["lifetime"] = s.steam.lifetime(steam_id64)
        answers = await asyncio.gather(*calls.values(), return_exceptions=True)
        result = {}
        for key, answer in zip(calls, answers):
            if isinstance(answer, BaseException):
                log.warning("game statistics source failed (%s): %r", key, answer)
                answer = Answer("unavailable")
            result[key] = answer
        return result

    def _status(self, row: sqlite3.Row, summary: Answer, viewer_id: str) -> tuple[str, str | None]:
        if row["id"] != viewer_id and social.has_blocked(self.backend.db, row["id"], viewer_id):
            return "offline", None
        live = self.live.get(row["id"])
        if live is not None:
            return ("in_cs2", None) if live.game == CS2_NAME else ("in_game", live.game)
        if summary.ok and summary.data.get("presence"):
            presence = summary.data["presence"]
            return presence, summary.data.get("game") if presence == "in_game" else None
        # Steam tells nothing (private, not answering): what Ostrel itself knows.
        return ("online" if social.visible_status(self.backend, viewer_id, row) else "offline"), None

    def _player(self, row: sqlite3.Row, answers: dict[str, Answer], viewer_id: str,
                lifetime: Answer | None = None) -> dict:
        summary, leetify, faceit = answers["summary"], answers["leetify"], answers["faceit"]
        steam_id = row["steam_id64"]
        sdata = summary.data or {}
        ldata = leetify.data if leetify.ok else {}
        fdata = faceit.data if faceit.ok else {}
        status, game = self._status(row, summary, viewer_id)

        badge = None
        if fdata.get("level") is not None:
            badge = {"level": fdata["level"], "elo": fdata.get("elo"), "via": "faceit",
                     "nickname": fdata.get("nickname")}
        elif ldata.get("faceit_level") is not None:
            badge = {"level": ldata["faceit_level"], "elo": ldata.get("faceit_elo"), "via": "leetify", "nickname": None}

        lifetime_data = fdata.get("lifetime") or {}
        steam_data = lifetime.data if lifetime is not None and lifetime.ok else {}

        def pick(*options: tuple[str, object]) -> tuple[object, str]:
            for source, value in options:
                if value is not None:
                    return _number(value), source
            return None, "none"

        kd, kd_source = pick(("faceit", lifetime_data.get("avg_kd")), ("leetify", ldata.get("kd")),
                             ("steam", steam_data.get("kd")))
        hs, hs_source = pick(("faceit", lifetime_data.get("avg_hs_pct")), ("leetify", ldata.get("hs_pct")),
                             ("steam", steam_data.get("headshot_pct")))
        win, win_source = pick(("faceit", lifetime_data.get("winrate_pct")), ("leetify", ldata.get("winrate_pct")),
                               ("steam", steam_data.get("match_winrate_pct")))
        profile_url = sdata.get("profile_url") or row["profile_url"]
        return {
            "user_id": row["id"],
            "username": row["username"],
            "persona_name": sdata.get("persona_name") or row["persona_name"],
            "avatar_url": sdata.get("avatar_url") or row["avatar_url"],
            "profile_url": profile_url,
            "steam_url": profile_url,
            "csrep_url": f"{REPUTATION_SITE}/player/{steam_id}",
            "leetify_url": f"https://leetify.com/app/profile/{steam_id}" if leetify.ok else None,
            "faceit_url": fdata.get("faceit_url"),
            "status": status,
            "game": game,
            "premier": ldata.get("premier"),
            "leetify_rating": ldata.get("leetify_rating"),
            "faceit": badge,
            "headline": {"kd": kd, "kd_source": kd_source, "hs_pct": hs, "hs_source": hs_source,
                         "winrate_pct": win, "winrate_source": win_source},
            "sources": {"steam": summary.status, "leetify": leetify.status, "faceit": faceit.status},
            "steam_id64": steam_id,
            "profile_private": bool(sdata.get("private")) or summary.status == "private",
        }

    def _linked_members(self, server_id: str, user_id: str | None = None) -> list[sqlite3.Row]:
        sql = ("SELECT u.id, u.username, u.chosen_status, l.steam_id64, l.persona_name, l.avatar_url, l.profile_url "
               "FROM server_members m JOIN users u ON u.id = m.user_id JOIN steam_links l ON l.user_id = u.id "
               "WHERE m.server_id = ?")
        if user_id is None:
            return self.backend.db.all(sql + " ORDER BY u.username", (server_id,))
        return self.backend.db.all(sql + " AND u.id = ?", (server_id, user_id))

    async def roster(self, server_id: str, viewer_id: str) -> dict:
        rows = self._linked_members(server_id)
        gathered = await asyncio.gather(*(self._gather(row["steam_id64"], detail=False) for row in rows))
        players = [self._player(row, answers, viewer_id) for row, answers in zip(rows, gathered)]
        rank = {"in_cs2": 0, "in_game": 1, "online": 2}
        players.sort(key=lambda p: (rank.get(p["status"], 3), -(p["premier"] or 0)))
        member_count = self.backend.db.scalar(
            "SELECT COUNT(*) FROM server_members m JOIN users u ON u.id = m.user_id WHERE m.server_id = ? "
            "AND u.is_bot = 0", (server_id,))
        return {"players": players, "member_count": member_count, "linked_count": len(rows),
                "sources_available": self.sources_available(), "fetched_at": iso()}

    async def detail(self, server_id: str, user_id: str, viewer_id: str) -> dict | None:
        rows = self._linked_members(server_id, user_id)
        if not rows:
            return None
        row = rows[0]
        answers = await self._gather(row["steam_id64"], detail=True)
        lifetime = answers["lifetime"]
        return {
            "player": self._player(row, answers, viewer_id, lifetime),
            "steam": lifetime.data if lifetime.ok else None,
            "leetify": answers["leetify"].data if answers["leetify"].ok else None,
            "faceit": answers["faceit"].data if answers["faceit"].ok else None,
            "fetched_at": iso(),
        }


def _number(value):
    """Headline numbers go out as numbers whatever the service sent."""
    if isinstance(value, str):
        try:
            return float(value)
        except ValueError:
            return None
    return value


def install(app: web.Application) -> GameRoom:
    """The application's game room, created once, and the task that ends silent games."""
    if GAME_ROOM_KEY not in app:
        room = GameRoom(app[BACKEND_KEY])
        app[GAME_ROOM_KEY] = room

        async def start(_app: web.Application) -> None:
            _app["ostrel.game_sweeper"] = asyncio.create_task(room.sweeper())

        async def stop(_app: web.Application) -> None:
            _app["ostrel.game_sweeper"].cancel()

        app.on_startup.append(start)
        app.on_shutdown.append(stop)
    return app[GAME_ROOM_KEY]


def room_of(request: web.Request) -> GameRoom:
    return request.app[GAME_ROOM_KEY]


# ---- links, shared by the routes and the demo -------------------------------------------------------

def link_account(db, user_id: str, steam_id64: str, via: str, summary: Answer) -> None:
    data = summary.data or {}
    with db.tx():
        if db.scalar("SELECT steam_id64 FROM steam_links WHERE user_id = ?", (user_id,)) != steam_id64:
            # Live tracking configs speak for the Steam account they were made for.
            db.run("DELETE FROM gsi_configs WHERE user_id = ?", (user_id,))
        db.run("INSERT INTO steam_links(user_id, steam_id64, persona_name, avatar_url, profile_url, linked_via, "
               "linked_at) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT(user_id) DO UPDATE SET "
               "steam_id64 = excluded.steam_id64, persona_name = excluded.persona_name, "
               "avatar_url = excluded.avatar_url, profile_url = excluded.profile_url, "
               "linked_via = excluded.linked_via, linked_at = excluded.linked_at",
               (user_id, steam_id64, data.get("persona_name"), data.get("avatar_url"), data.get("profile_url"),
                via, iso()))


# Demo: the Frag Squad players and the catalogue accounts they linked. bob is left unlinked, so
# signing in as him shows the link button and the stand-in Steam sign-in.
DEMO_LINKS = {"alice": "76561198041830117", "carol": "76561198063912004", "dave": "76561198074450236"}
DEMO_PLAYERS = [
    # (username, display name, SteamID64)
    ("mira", "Mira Haddad", "76561198085529812"),
    ("kestrel", "Kestrel Vance", "76561198096603458"),
    ("jonas", "Jonas de Vries", "76561198107318770"),
    ("tomasz", "Tomasz Wójcik", "76561198118001943"),
    ("yuki", "Yuki Tanaka", "76561198129774605"),
    ("ravi", "Ravi Menon", "76561198130862217"),
    ("lena", "Lena Berg", "76561198141950378"),
    ("oskar", "Oskar Lind", "76561198152038640"),
]


async def seed_demo(backend: Backend, ids: dict[str, str], server_id: str, password_hash: str,
                    email_domain: str, created_at: str) -> None:
    from .community import add_member
    from .util import new_id

    db = backend.db
    steam = local_sources(lambda: backend.base_url).steam
    for username, display_name, _ in DEMO_PLAYERS:
        ids[username] = new_id()
        db.run("INSERT INTO users(id, email, username, display_name, password_hash, created_at) "
               "VALUES (?, ?, ?, ?, ?, ?)",
               (ids[username], f"{username}@{email_domain}", username, display_name, password_hash, created_at))
        add_member(db, server_id, ids[username])
    links = {**DEMO_LINKS, **{username: steam_id for username, _, steam_id in DEMO_PLAYERS}}
    for username, steam_id in links.items():
        link_account(db, ids[username], steam_id, "profile", await steam.summary(steam_id))
