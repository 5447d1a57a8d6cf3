"""Where game statistics come from: one interface per outside source (Steam, Leetify, FACEIT).

The game room reads the three services only through these interfaces. This machine cannot reach
them, so the server runs the local sources below: a fixed catalogue of realistic players (every
Premier and FACEIT colour band, private profiles, missing accounts, a service that does not
answer, long names) and, for any other SteamID64, numbers derived from the id itself. Everything
is deterministic: the same id always gives the same player, only times follow the clock.

Each call answers with a status ("ok", "private", "not_found", "no_key", or anything else for a
service that did not answer) and, where the service gave some, data; a private Steam profile
still has a persona name.
"""

from __future__ import annotations

import base64
import hashlib
import hmac
import random
import re
import secrets
import time
from dataclasses import dataclass, field
from typing import Callable, Protocol
from urllib.parse import urlencode

OPENID_NS = "http://specs.openid.net/auth/2.0"
OPENID_IDENTIFIER_SELECT = "http://specs.openid.net/auth/2.0/identifier_select"
STEAM_CLAIMED_ID_RE = re.compile(r"https://steamcommunity\.com/openid/id/([0-9]{17})")
# What an OpenID answer must sign for the claimed id to be believed.
OPENID_REQUIRED_SIGNED = ("op_endpoint", "claimed_id", "identity", "return_to", "response_nonce", "assoc_handle")
COMMUNITY = "https://steamcommunity.com"
CS2_APP_ID = 730
CS2_NAME = "Counter-Strike 2"


@dataclass(frozen=True)
class Answer:
    status: str
    data: dict | None = None

    @property
    def ok(self) -> bool:
        return self.status == "ok"


class SteamSource(Protocol):
    configured: bool  # a Steam web API key is set

    async def summary(self, steam_id64: str) -> Answer:
        """persona_name, avatar_url, profile_url, private, presence ("in_cs2", "in_game", "online",
        "offline") and game; status "private" keeps the persona but no presence."""

    async def lifetime(self, steam_id64: str) -> Answer:
        """The game's lifetime counters (kills, deaths, kd, headshot_pct, accuracy_pct, ...)."""

    async def resolve_vanity(self, name: str) -> Answer:
        """The SteamID64 behind a custom profile address: data {"steam_id64"}."""

    def sign_in_url(self, return_to: str, realm: str) -> str:
        """Where the browser goes for an OpenID 2.0 sign-in that comes back to return_to."""

    async def verify_sign_in(self, params: dict[str, str]) -> str | None:
        """The SteamID64 an OpenID positive assertion proves, or None when it proves nothing."""


class LeetifySource(Protocol):
    configured: bool

    async def profile(self, steam_id64: str) -> Answer:
        """The Leetify profile as the player detail sends it (ratings, skills, recent matches)."""


class FaceitSource(Protocol):
    configured: bool

    async def player(self, steam_id64: str) -> Answer:
        """The FACEIT profile as the player detail sends it (level, lifetime, maps, matches)."""


@dataclass
class Sources:
    steam: SteamSource
    leetify: LeetifySource
    faceit: FaceitSource


# ---- the local catalogue --------------------------------------------------------------------------

@dataclass(frozen=True)
class Player:
    steam_id64: str
    persona: str | None
    vanity: str | None = None
    premier: int | None = None
    faceit_level: int | None = None
    faceit_elo: int | None = None
    leetify_rating: float | None = None
    steam: str = "ok"            # status of each source for this player
    leetify: str = "ok"
    faceit: str = "ok"
    faceit_matches: str = "ok"   # the FACEIT match history request on its own
    presence: str = "offline"
    game: str | None = None
    wingman: int | None = None
    hours: int = 900
    text_numbers: bool = False   # relays some numbers as text, as the services sometimes do
    gaps: bool = False           # a match without K/D, a skill the service did not send
    extras: dict = field(default_factory=dict)


# SteamIDs of individual accounts: universe 1, type 1, instance 1 in the upper 32 bits.
STEAM_ID64_BASE = 0x0110000100000000

CATALOGUE: list[Player] = [
    Player("76561198041830117", "alice-ct", "alicect", premier=18543, faceit_level=8, faceit_elo=2150,
           leetify_rating=1.37, presence="online", wingman=14),
    Player("76561198052247781", "b0b // AWP or nothing", "b0bawp", premier=25210, faceit_level=9, faceit_elo=2480,
           leetify_rating=2.41, wingman=16),
    Player("76561198063912004", "nakamura", "nakamura_c", premier=4200, leetify_rating=-0.84, faceit="not_found",
           presence="in_game", game="Stardew Valley"),
    Player("76561198074450236", "okafor", None, steam="private", leetify="private", faceit="not_found"),
    Player("76561198085529812", "mira", "mira", premier=31250, faceit_level=10, faceit_elo=3420,
           leetify_rating=4.12, presence="in_cs2", wingman=18, hours=4200),
    Player("76561198096603458", "ΛΞΩ | Definitely Not Smurfing™", None, premier=27740, faceit="timeout",
           leetify_rating=3.05, presence="online", text_numbers=True,
           extras={"faceit_level": 7, "faceit_elo": 1890}),
    Player("76561198107318770", "jonas", "jonas_nl", premier=12480, faceit_level=5, faceit_elo=1320,
           leetify_rating=0.58, faceit_matches="unavailable"),
    Player("76561198118001943", "xX_tomasz_the_entry_fragger_Xx", None, premier=7350, faceit_level=3, faceit_elo=940,
           leetify_rating=-0.12, presence="online", text_numbers=True),
    Player("76561198129774605", "yuki", "yuki_k", premier=22105, faceit_level=6, faceit_elo=1610,
           leetify_rating=1.96, presence="in_game", game="Dota 2"),
    Player("76561198130862217", "ravi", None, leetify="not_found", faceit_level=1, faceit_elo=620, hours=310),
    Player("76561198141950378", "lena", "lena", premier=9999, faceit_level=2, faceit_elo=850, leetify_rating=0.0,
           gaps=True),
    Player("76561198152038640", None, None, steam="unavailable", leetify="unavailable", faceit="unavailable"),
]
BY_ID = {p.steam_id64: p for p in CATALOGUE}
BY_VANITY = {p.vanity.lower(): p for p in CATALOGUE if p.vanity}

MAPS = ["de_mirage", "de_inferno", "de_nuke", "de_ancient", "de_anubis", "de_dust2", "de_vertigo", "de_train",
        "de_overpass", "cs_office"]
FACEIT_ELO_FLOORS = [(10, 2001), (9, 1751), (8, 1531), (7, 1351), (6, 1201), (5, 1051), (4, 901), (3, 751), (2, 501)]


def is_steam_id64(text: str) -> bool:
    """Seventeen ASCII digits naming an individual account."""
    if not re.fullmatch(r"[0-9]{17}", text):
        return False
    value = int(text)
    return value >> 32 == STEAM_ID64_BASE >> 32 and value & 0xFFFFFFFF != 0


def faceit_level_for(elo: int) -> int:
    return next((level for level, floor in FACEIT_ELO_FLOORS if elo >= floor), 1)


def player_for(steam_id64: str) -> Player:
    """The catalogue's player, or one derived from the id: any real id gives a plausible player."""
    known = BY_ID.get(steam_id64)
    if known is not None:
        return known
    rng = random.Random(int(steam_id64))
    has_faceit = rng.random() < 0.7
    elo = rng.randint(500, 2600)
    return Player(
        steam_id64, f"Player {steam_id64[-4:]}",
        premier=rng.randint(1500, 28000) if rng.random() < 0.85 else None,
        faceit_level=faceit_level_for(elo) if has_faceit else None, faceit_elo=elo if has_faceit else None,
        leetify_rating=round(rng.uniform(-2.5, 3.5), 2), faceit="ok" if has_faceit else "not_found",
        presence=rng.choice(["online", "offline", "offline"]), hours=rng.randint(120, 3000))


def _rng(player: Player, purpose: str) -> random.Random:
    return random.Random(f"{player.steam_id64}:{purpose}")


def profile_url(player: Player) -> str:
    if player.vanity:
        return f"{COMMUNITY}/id/{player.vanity}/"
    return f"{COMMUNITY}/profiles/{player.steam_id64}/"


def _skill(player: Player) -> float:
    """How good the player is, 0 to 1, from whichever rank they have; drives every derived number."""
    if player.premier is not None:
        return min(1.0, player.premier / 32000)
    if player.faceit_elo is not None:
        return min(1.0, player.faceit_elo / 3500)
    return 0.3


def _as_text(player: Player, value):
    return str(value) if player.text_numbers else value


class LocalSteam:
    """Steam, answered from the catalogue; its sign-in is the stand-in page this server serves."""

    def __init__(self, base_url: Callable[[], str], configured: bool = True):
        self._base_url = base_url
        self.configured = configured
        self._key = secrets.token_bytes(32)  # signs this process's stand-in assertions
        self._seen_nonces: dict[str, float] = {}

    @property
    def endpoint(self) -> str:
        return f"{self._base_url()}/stand-in/steam/openid/login"

    async def summary(self, steam_id64: str) -> Answer:
        if not self.configured:
            return Answer("no_key")
        player = player_for(steam_id64)
        if player.steam not in ("ok", "private"):
            return Answer(player.steam)
        data = {"steam_id64": steam_id64, "persona_name": player.persona, "avatar_url": None,
                "profile_url": profile_url(player), "private": player.steam == "private"}
        if player.steam == "ok":
            data["presence"] = player.presence
            data["game"] = CS2_NAME if player.presence == "in_cs2" else player.game
        return Answer(player.steam, data)

    async def lifetime(self, steam_id64: str) -> Answer:
        if not self.configured:
            return Answer("no_key")
        player = player_for(steam_id64)
        if player.steam != "ok":
            return Answer(player.steam)
        rng, skill = _rng(player, "steam"), _skill(player)
        kills = int(player.hours * rng.uniform(11, 16) * (0.7 + skill))
        kd = round(0.75 + skill * 0.7 + rng.uniform(-0.05, 0.05), 2)
        played = max(20, player.hours // 2 + rng.randint(-40, 40))
        won = int(played * (0.42 + skill * 0.14))
        return Answer("ok", {
            "kills": kills, "deaths": int(kills / kd), "kd": kd,
            "headshot_pct": round(38 + skill * 22 + rng.uniform(-3, 3), 1),
            "accuracy_pct": round(15 + skill * 9 + rng.uniform(-2, 2), 1),
            "matches_played": played, "matches_won": won, "match_winrate_pct": round(100 * won / played, 1),
            "hours_played": player.hours,
        })

    async def resolve_vanity(self, name: str) -> Answer:
        if not self.configured:
            return Answer("no_key")
        player = BY_VANITY.get(name.lower())
        return Answer("ok", {"steam_id64": player.steam_id64}) if player else Answer("not_found")

    def sign_in_url(self, return_to: str, realm: str) -> str:
        return self.endpoint + "?" + urlencode({
            "openid.ns": OPENID_NS, "openid.mode": "checkid_setup", "openid.return_to": return_to,
            "openid.realm": realm, "openid.identity": OPENID_IDENTIFIER_SELECT,
            "openid.claimed_id": OPENID_IDENTIFIER_SELECT})

    # The stand-in page's half of the round trip: what Steam's own login page would send back.
    def positive_assertion(self, return_to: str, steam_id64: str) -> dict[str, str]:
        claimed = f"{COMMUNITY}/openid/id/{steam_id64}"
        nonce = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime()) + secrets.token_hex(6)
        params = {"openid.ns": OPENID_NS, "openid.mode": "id_res", "openid.op_endpoint": self.endpoint,
                  "openid.claimed_id": claimed, "openid.identity": claimed, "openid.return_to": return_to,
                  "openid.response_nonce": nonce, "openid.assoc_handle": "1234567890",
                  "openid.signed": ",".join(OPENID_REQUIRED_SIGNED)}
        params["openid.sig"] = self._signature(params)
        return params

    def _signature(self, params: dict[str, str]) -> str:
        # OpenID 2.0 signs "key:value\n" lines of the fields listed in openid.signed, in that order.
        signed = params.get("openid.signed", "").split(",")
        text = "".join(f"{name}:{params.get('openid.' + name, '')}\n" for name in signed)
        return base64.b64encode(hmac.new(self._key, text.encode(), hashlib.sha256).digest()).decode()

    async def verify_sign_in(self, params: dict[str, str]) -> str | None:
        if params.get("openid.mode") != "id_res" or params.get("openid.op_endpoint") != self.endpoint:
            return None
        signed = params.get("openid.signed", "").split(",")
        if any(name not in signed for name in OPENID_REQUIRED_SIGNED):
            return None
        if not hmac.compare_digest(params.get("openid.sig", ""), self._signature(params)):
            return None
        match = STEAM_CLAIMED_ID_RE.fullmatch(params.get("openid.claimed_id", ""))
        if match is None or params.get("openid.identity") != params["openid.claimed_id"]:
            return None
        nonce = params.get("openid.response_nonce", "")
        now = time.time()
        self._seen_nonces = {n: t for n, t in self._seen_nonces.items() if now - t < 600}
        if not nonce or nonce in self._seen_nonces:
            return None  # an assertion is good once
        self._seen_nonces[nonce] = now
        return match.group(1) if is_steam_id64(match.group(1)) else None


class LocalLeetify:
    def __init__(self, clock: Callable[[], float] = time.time, configured: bool = True):
        self._clock = clock
        self.configured = configured

    async def profile(self, steam_id64: str) -> Answer:
        if not self.configured:
            return Answer("no_key")
        player = player_for(steam_id64)
        if player.leetify != "ok":
            return Answer(player.leetify)
        rng, skill = _rng(player, "leetify"), _skill(player)
        aim = round(min(99.0, 35 + skill * 55 + rng.uniform(-6, 6)), 1)
        positioning = round(min(99.0, 40 + skill * 45 + rng.uniform(-8, 8)), 1)
        utility = round(min(99.0, 30 + skill * 50 + rng.uniform(-10, 10)), 1)
        stats = {
            "reaction_time_ms": round(690 - skill * 220 + rng.uniform(-25, 25)),
            "preaim": round(14 - skill * 7 + rng.uniform(-0.8, 0.8), 1),
            "spray_accuracy": round(30 + skill * 28 + rng.uniform(-3, 3), 1),
            "counter_strafing_good_shots_ratio": round(55 + skill * 35 + rng.uniform(-4, 4), 1),
            "accuracy_enemy_spotted": round(24 + skill * 20 + rng.uniform(-3, 3), 1),
            "trade_kills_success_percentage": round(32 + skill * 35 + rng.uniform(-5, 5), 1),
            "traded_deaths_success_percentage": round(22 + skill * 35 + rng.uniform(-5, 5), 1),
            "flashbang_hit_foe_per_flashbang": round(0.3 + skill * 0.8 + rng.uniform(-0.1, 0.1), 2),
            "flashbang_leading_to_kill": round(2 + skill * 9 + rng.uniform(-1, 1), 1),
            "he_foes_damage_avg": round(6 + skill * 17 + rng.uniform(-2, 2), 1),
        }
        if player.gaps:
            del stats["flashbang_leading_to_kill"]
        if player.text_numbers:
            stats["preaim"] = str(stats["preaim"])
        rating = {"aim": aim, "positioning": positioning, "utility": utility,
                  "clutch": round(rng.uniform(0.05, 0.2), 3), "opening": round(rng.uniform(-0.05, 0.08), 3)}
        now = self._clock()
        matches = []
        for i in range(rng.randint(5, 9)):
            won = rng.random() < 0.4 + skill * 0.2
            own, other = (13, rng.randint(3, 11)) if won else (rng.randint(3, 11), 13)
            matches.append({
                "id": f"lt-{steam_id64[-6:]}-{i}", "data_source": rng.choice(["matchmaking", "premier", "faceit"]),
                "outcome": "win" if won else "loss", "map_name": rng.choice(MAPS[:8]),
                "finished_at": _iso(now - 3600 * (5 + i * 19 + rng.randint(0, 6))),
                "leetify_rating": round((player.leetify_rating or 0) / 100 + rng.uniform(-0.04, 0.04), 4),
                "reaction_time_ms": round(stats["reaction_time_ms"] + rng.uniform(-60, 60)),
                "accuracy_head": round(rng.uniform(12, 35), 1), "score": [own, other],
                "rank": player.premier, "preaim": round(float(stats["preaim"]) + rng.uniform(-1, 1), 1),
                "spray_accuracy": round(stats["spray_accuracy"] + rng.uniform(-5, 5), 1),
            })
        wins = sum(1 for m in matches if m["outcome"] == "win")
        data = {
            "steam_id64": steam_id64, "name": player.persona,
            "total_matches": 180 + int(skill * 900) + rng.randint(0, 90),
            "premier": player.premier, "wingman": player.wingman, "leetify_rating": player.leetify_rating,
            "rating": rating, "stats": stats, "winrate_pct": round(100 * wins / len(matches), 1),
            "first_match_date": _iso(now - 86400 * (200 + rng.randint(0, 900))),
            "faceit_level": player.faceit_level or player.extras.get("faceit_level"),
            "faceit_elo": player.faceit_elo or player.extras.get("faceit_elo"),
            "competitive": [{"map_name": m, "rank": (rng.randint(3, 18) if rng.random() < 0.7 else None)}
                            for m in MAPS[:6]],
            "recent_matches": matches,
            # Numbers the game room's headline falls back to when FACEIT has none.
            "kd": round(0.8 + skill * 0.6 + rng.uniform(-0.05, 0.05), 2),
            "hs_pct": round(35 + skill * 20 + rng.uniform(-3, 3), 1),
        }
        if not player.gaps:  # some profiles carry the three skills at the top level as well
            data.update(aim=aim, positioning=positioning, utility=utility)
        return Answer("ok", data)


class LocalFaceit:
    def __init__(self, clock: Callable[[], float] = time.time, configured: bool = True):
        self._clock = clock
        self.configured = configured

    async def player(self, steam_id64: str) -> Answer:
        if not self.configured:
            return Answer("no_key")
        player = player_for(steam_id64)
        if player.faceit != "ok":
            return Answer(player.faceit)
        rng, skill = _rng(player, "faceit"), _skill(player)
        nickname = re.sub(r"[^A-Za-z0-9_-]", "", player.persona or "") or f"player{steam_id64[-5:]}"
        total = 60 + int(skill * 1400) + rng.randint(0, 120)
        kd = round(0.8 + skill * 0.65 + rng.uniform(-0.04, 0.04), 2)
        winrate = round(44 + skill * 14 + rng.uniform(-2, 2))
        hs = round(38 + skill * 18 + rng.uniform(-3, 3))
        adr = round(62 + skill * 30 + rng.uniform(-4, 4), 1)
        results = [rng.random() < winrate / 100 for _ in range(5)]
        # FACEIT's own statistics endpoint answers with text, whatever the number.
        lifetime = {"matches": str(total), "wins": str(int(total * winrate / 100)), "winrate_pct": str(winrate),
                    "avg_kd": f"{kd:.2f}", "avg_hs_pct": str(hs), "adr": f"{adr:.1f}",
                    "current_streak": str(rng.randint(0, 4)), "longest_streak": str(rng.randint(5, 14)),
                    "recent_results": ["1" if won else "0" for won in results]}
        maps = []
        for name in sorted(rng.sample(MAPS[:8], rng.randint(4, 7))):
            played = rng.randint(8, max(9, total // 5))
            map_wr = round(winrate + rng.uniform(-9, 9), 1)
            maps.append({"map": name, "mode": "5v5", "matches": played, "wins": int(played * map_wr / 100),
                         "winrate_pct": map_wr, "avg_kd": round(kd + rng.uniform(-0.15, 0.15), 2),
                         "avg_kills": round(14 + skill * 8 + rng.uniform(-2, 2), 1),
                         "avg_deaths": round(16 + rng.uniform(-2, 2), 1),
                         "avg_hs_pct": round(hs + rng.uniform(-5, 5), 1), "adr": round(adr + rng.uniform(-6, 6), 1)})
        maps.sort(key=lambda m: -m["matches"])
        matches = []
        now = self._clock()
        if player.faceit_matches == "ok":
            for i in range(rng.randint(6, 10)):
                won = rng.random() < winrate / 100
                own, other = (13, rng.randint(2, 11)) if won else (rng.randint(2, 11), 13)
                kills, deaths = rng.randint(8, 30), rng.randint(9, 24)
                match_id = f"1-{steam_id64[-8:]}-{i:04d}"
                matches.append({
                    "match_id": match_id, "started_at": int(now) - 3600 * (3 + i * 22 + rng.randint(0, 8)),
                    "map": rng.choice([m["map"] for m in maps]), "score": f"{own} / {other}",
                    "result": "win" if won else "loss", "game_mode": "5v5", "kills": kills, "deaths": deaths,
                    "assists": rng.randint(1, 9), "kd": round(kills / deaths, 2), "kr": round(kills / (own + other), 2),
                    "hs_pct": rng.randint(25, 70), "adr": round(rng.uniform(55, 115), 1), "mvps": rng.randint(0, 6),
                    "rounds": own + other, "competition": "5v5 RANKED",
                    "faceit_url": f"https://www.faceit.com/en/cs2/room/{match_id}",
                })
            if player.gaps:  # an abandoned match: no K/D or ADR were recorded
                del matches[1]["kd"], matches[1]["adr"]
        return Answer("ok", {
            "player_id": f"fc-{steam_id64[-10:]}", "nickname": nickname, "region": rng.choice(["EU", "NA", "SA"]),
            "country": rng.choice(["se", "de", "pl", "jp", "in", "ng", "nl"]), "avatar": None,
            "faceit_url": f"https://www.faceit.com/en/players/{nickname}",
            "level": player.faceit_level, "elo": _as_text(player, player.faceit_elo), "lifetime": lifetime,
            "maps": maps, "matches": matches,
            "sections": {"stats": "ok", "matches": player.faceit_matches},
        })


def _iso(ts: float) -> str:
    return time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime(ts))


def local_sources(base_url: Callable[[], str], clock: Callable[[], float] = time.time) -> Sources:
    return Sources(LocalSteam(base_url), LocalLeetify(clock), LocalFaceit(clock))
