"""The game room: roster and player detail in the shapes the client reads, and who may read them."""

from __future__ import annotations

import pytest

from ostrel_backend import game_stats
from ostrel_backend.community import add_member, create_server
from ostrel_backend.game_room import GAME_ROOM_KEY, link_account
from ostrel_backend.game_stats import Answer, LocalFaceit, player_for

ALICE, BOB, CAROL, DAVE, MIRA, KESTREL, JONAS, YUKI, RAVI, LENA, OSKAR = (
    "76561198041830117", "76561198052247781", "76561198063912004", "76561198074450236", "76561198085529812",
    "76561198096603458", "76561198107318770", "76561198129774605", "76561198130862217", "76561198141950378",
    "76561198152038640")


@pytest.fixture
async def room(api):
    """A server whose members linked catalogue accounts, one member without a link, an outsider."""
    owner = await api.register("owner")
    db = api.backend.db
    server = create_server(db, owner["user"]["id"], "Squad", "gaming")
    members = {"owner": owner}
    links = {"owner": ALICE, "mira": MIRA, "yuki": YUKI, "lena": LENA, "dave": DAVE, "ravi": RAVI,
             "kestrel": KESTREL, "jonas": JONAS, "oskar": OSKAR}
    for name in [*links, "unlinked"]:
        if name != "owner":
            members[name] = await api.register(name)
            add_member(db, server, members[name]["user"]["id"])
    steam = api.client.server.app[GAME_ROOM_KEY].sources.steam
    for name, steam_id in links.items():
        link_account(db, members[name]["user"]["id"], steam_id, "profile", await steam.summary(steam_id))
    outsider = await api.register("outsider")
    return {"server": server, "members": members, "outsider": outsider, "token": owner["access_token"],
            "ids": {name: body["user"]["id"] for name, body in members.items()}}


def is_text_or_none(value) -> bool:
    return value is None or (isinstance(value, str) and value != "")


def is_number_or_none(value) -> bool:
    return value is None or (isinstance(value, (int, float)) and not isinstance(value, bool))


def check_player_shape(p: dict) -> None:
    """Every key the roster row and the detail hero read, with the type the client expects."""
    assert isinstance(p["user_id"], str) and p["user_id"] and isinstance(p["username"], str)
    for key in ("persona_name", "avatar_url", "profile_url", "steam_url", "csrep_url", "leetify_url", "faceit_url",
                "game"):
        assert is_text_or_none(p[key]), key
    assert p["status"] in ("in_cs2", "in_game", "online", "offline")
    assert p["premier"] is None or isinstance(p["premier"], int)
    assert is_number_or_none(p["leetify_rating"])
    if p["faceit"] is not None:
        assert 1 <= int(p["faceit"]["level"]) <= 10 and p["faceit"]["via"] in ("faceit", "leetify")
    headline = p["headline"]
    for key in ("kd", "hs_pct", "winrate_pct"):
        assert is_number_or_none(headline[key]), key
        source = headline[key.split("_")[0] + "_source" if key != "hs_pct" else "hs_source"]
        assert source in ("faceit", "leetify", "steam", "none")
        assert (source == "none") == (headline[key] is None)
    assert set(p["sources"]) == {"steam", "leetify", "faceit"}
    assert all(isinstance(v, str) for v in p["sources"].values())
    assert game_stats.is_steam_id64(p["steam_id64"]) and isinstance(p["profile_private"], bool)


async def test_roster_lists_linked_members_in_status_then_premier_order(api, room):
    status, body = await api.call("GET", f"/api/servers/{room['server']}/game-room", room["token"])
    assert status == 200
    assert body["member_count"] == 10 and body["linked_count"] == 9
    assert body["sources_available"] == {"steam": True, "leetify": True, "faceit": True}
    for player in body["players"]:
        check_player_shape(player)
    order = [(p["username"], p["status"], p["premier"]) for p in body["players"]]
    # In CS2 first, then another game, then online (the owner's Steam says online), then the rest by
    # Premier, highest first; nobody is connected, so Steam-less players read offline.
    assert order[:4] == [("mira", "in_cs2", 31250), ("yuki", "in_game", 22105), ("kestrel", "online", 27740),
                         ("owner", "online", 18543)]
    rest = order[4:]
    assert {s for _, s, _ in rest} == {"offline"}
    assert [premier or 0 for _, _, premier in rest] == sorted((premier or 0 for _, _, premier in rest), reverse=True)
    assert "unlinked" not in [name for name, _, _ in order]
    yuki = next(p for p in body["players"] if p["username"] == "yuki")
    assert yuki["game"] == "Dota 2"


@pytest.mark.parametrize("name,sources,badge,premier,private", [
    # every source answered
    ("owner", {"steam": "ok", "leetify": "ok", "faceit": "ok"}, (8, "faceit"), 18543, False),
    # FACEIT did not answer: Leetify relays the level
    ("kestrel", {"steam": "ok", "leetify": "ok", "faceit": "timeout"}, (7, "leetify"), 27740, False),
    # a private profile: Leetify cannot see it, FACEIT knows no account
    ("dave", {"steam": "private", "leetify": "private", "faceit": "not_found"}, None, None, True),
    # never on Leetify: no Premier rating
    ("ravi", {"steam": "ok", "leetify": "not_found", "faceit": "ok"}, (1, "faceit"), None, False),
    # nothing answered at all
    ("oskar", {"steam": "unavailable", "leetify": "unavailable", "faceit": "unavailable"}, None, None, False),
])
async def test_roster_player_per_source_outcome(api, room, name, sources, badge, premier, private):
    body = (await api.call("GET", f"/api/servers/{room['server']}/game-room", room["token"]))[1]
    player = next(p for p in body["players"] if p["username"] == name)
    assert player["sources"] == sources
    assert (None if player["faceit"] is None else (player["faceit"]["level"], player["faceit"]["via"])) == badge
    assert player["premier"] == premier and player["profile_private"] is private
    if all(status != "ok" for status in sources.values()):
        assert player["headline"] == {"kd": None, "kd_source": "none", "hs_pct": None, "hs_source": "none",
                                      "winrate_pct": None, "winrate_source": "none"}
    if sources["faceit"] == "ok":
        assert player["headline"]["kd_source"] == "faceit" and player["faceit_url"].startswith("https://")
    elif sources["leetify"] == "ok":
        assert player["headline"]["kd_source"] == "leetify"


async def test_detail_of_a_full_and_of_a_sparse_player(api, room):
    base = f"/api/servers/{room['server']}/game-room/players"
    status, full = await api.call("GET", f"{base}/{room['ids']['owner']}", room["token"])
    assert status == 200
    check_player_shape(full["player"])
    assert full["player"]["persona_name"] == "alice-ct" and isinstance(full["fetched_at"], str)

    steam = full["steam"]
    for key in ("kd", "headshot_pct", "accuracy_pct", "match_winrate_pct", "matches_played", "hours_played"):
        assert is_number_or_none(steam[key]) and steam[key] is not None, key

    leetify = full["leetify"]
    assert isinstance(leetify["rating"], dict) and {"aim", "positioning", "utility"} <= set(leetify["rating"])
    assert len(leetify["stats"]) == 10 and leetify["wingman"] == 14
    assert all(set(r) == {"map_name", "rank"} for r in leetify["competitive"])
    finished = [m["finished_at"] for m in leetify["recent_matches"]]
    assert len(finished) >= 2 and finished == sorted(finished, reverse=True)  # newest first
    for match in leetify["recent_matches"]:
        assert match["outcome"] in ("win", "loss") and len(match["score"]) == 2
        assert -0.2 < match["leetify_rating"] < 0.2  # a fraction; the client shows it times 100

    faceit = full["faceit"]
    assert faceit["level"] == 8 and faceit["sections"] == {"stats": "ok", "matches": "ok"}
    lifetime = faceit["lifetime"]
    assert float(lifetime["adr"]) > 0 and int(lifetime["matches"]) > 0  # FACEIT relays numbers as text
    assert set(lifetime["recent_results"]) <= {"0", "1"}
    assert faceit["maps"] and all(m["map"].startswith(("de_", "cs_")) for m in faceit["maps"])
    started = [m["started_at"] for m in faceit["matches"]]
    assert len(started) >= 2 and started == sorted(started, reverse=True) and all(isinstance(t, int) for t in started)
    assert all(m["result"] in ("win", "loss") and "kd" in m for m in faceit["matches"])

    status, sparse = await api.call("GET", f"{base}/{room['ids']['dave']}", room["token"])
    assert status == 200
    assert sparse["steam"] is None and sparse["leetify"] is None and sparse["faceit"] is None
    assert sparse["player"]["persona_name"] == "okafor" and sparse["player"]["leetify_url"] is None


async def test_detail_variants_the_client_handles(api, room):
    base = f"/api/servers/{room['server']}/game-room/players"
    jonas = (await api.call("GET", f"{base}/{room['ids']['jonas']}", room["token"]))[1]
    assert jonas["faceit"]["sections"]["matches"] == "unavailable" and jonas["faceit"]["matches"] == []
    lena = (await api.call("GET", f"{base}/{room['ids']['lena']}", room["token"]))[1]
    assert any("kd" not in m for m in lena["faceit"]["matches"])  # a gap in the sparkline
    assert "aim" not in lena["leetify"] and "aim" in lena["leetify"]["rating"]  # skills only nested
    assert lena["player"]["leetify_rating"] == 0.0 and lena["player"]["premier"] == 9999
    kestrel = (await api.call("GET", f"{base}/{room['ids']['kestrel']}", room["token"]))[1]
    assert isinstance(kestrel["leetify"]["stats"]["preaim"], str)  # a number relayed as text
    assert kestrel["faceit"] is None and kestrel["player"]["faceit"]["via"] == "leetify"


async def test_only_members_read_the_room(api, room):
    server, ids = room["server"], room["ids"]
    outsider = room["outsider"]["access_token"]
    cases = [
        (outsider, f"/api/servers/{server}/game-room", 404, "Server not found"),
        (outsider, f"/api/servers/{server}/game-room/players/{ids['owner']}", 404, "Server not found"),
        (room["token"], f"/api/servers/{server}/game-room/players/{ids['unlinked']}", 404, "Player not found"),
        (room["token"], f"/api/servers/{server}/game-room/players/{room['outsider']['user']['id']}", 404,
         "Player not found"),
        (room["token"], "/api/servers/no-such-server/game-room", 404, "Server not found"),
        (None, f"/api/servers/{server}/game-room", 401, None),
    ]
    for token, path, expected, error in cases:
        status, body = await api.call("GET", path, token)
        assert status == expected, path
        assert body["error"] and (error is None or body["error"] == error)


async def test_a_source_without_a_key_says_so(api, room):
    app_room = api.client.server.app[GAME_ROOM_KEY]
    app_room.sources.faceit = LocalFaceit(configured=False)
    body = (await api.call("GET", f"/api/servers/{room['server']}/game-room", room["token"]))[1]
    assert body["sources_available"]["faceit"] is False
    assert {p["sources"]["faceit"] for p in body["players"]} == {"no_key"}
    owner = next(p for p in body["players"] if p["username"] == "owner")
    assert owner["faceit"]["via"] == "leetify" and owner["headline"]["kd_source"] == "leetify"


async def test_a_failing_source_reads_as_not_answering(api, room):
    class Broken:
        configured = True

        async def profile(self, steam_id64):
            raise ConnectionError("leetify is down")

    api.client.server.app[GAME_ROOM_KEY].sources.leetify = Broken()
    status, body = await api.call("GET", f"/api/servers/{room['server']}/game-room", room["token"])
    assert status == 200 and {p["sources"]["leetify"] for p in body["players"]} == {"unavailable"}


def test_sample_players_span_every_colour_band_and_stay_the_same():
    premier_floors = [0, 5000, 10000, 15000, 20000, 25000, 30000]
    premiers = [p.premier for p in game_stats.CATALOGUE if p.premier is not None]
    assert {sum(rating >= floor for floor in premier_floors) for rating in premiers} == set(range(1, 8))
    faceit_bands = {1: 0, 2: 1, 3: 1, 4: 2, 5: 2, 6: 2, 7: 2, 8: 3, 9: 3, 10: 4}
    levels = [p.faceit_level or p.extras.get("faceit_level") for p in game_stats.CATALOGUE]
    assert {faceit_bands[level] for level in levels if level} == set(range(5))
    assert None in levels and any(p.steam == "private" for p in game_stats.CATALOGUE)
    assert max(len(p.persona or "") for p in game_stats.CATALOGUE) >= 30
    assert all(game_stats.is_steam_id64(p.steam_id64) for p in game_stats.CATALOGUE)
    # Any other account gets numbers of its own, the same every time.
    stranger = "76561198999999999"
    assert player_for(stranger) == player_for(stranger) and player_for(stranger) != player_for("76561198999999998")


async def test_local_sources_are_deterministic_apart_from_the_clock():
    fixed = lambda: 1_700_000_000.0  # noqa: E731
    first = await game_stats.LocalLeetify(fixed).profile(ALICE)
    again = await game_stats.LocalLeetify(fixed).profile(ALICE)
    assert first == again and first.ok
    assert await game_stats.LocalFaceit(fixed).player(CAROL) == Answer("not_found")


def test_demo_squad_room_is_populated(live):
    server = live("--demo")
    token = server.request("POST", "/api/auth/login", body={"email": "bob@demo.ostrel.test",
                                                             "password": "ostrel-demo"})[1]["access_token"]
    squad = next(s for s in server.request("GET", "/api/servers", token)[1]["servers"] if s["name"] == "Frag Squad")
    status, roster = server.request("GET", f"/api/servers/{squad['id']}/game-room", token)
    assert status == 200 and roster["member_count"] == 12 and roster["linked_count"] == 11
    names = [p["username"] for p in roster["players"]]
    assert "bob" not in names and {"alice", "carol", "dave"} <= set(names)  # bob links during the demo
    assert roster["players"][0]["status"] == "in_cs2"
    assert len({p["faceit"]["level"] for p in roster["players"] if p["faceit"]}) >= 5
    dave = next(p for p in roster["players"] if p["username"] == "dave")
    status, detail = server.request("GET", f"/api/servers/{squad['id']}/game-room/players/{dave['user_id']}", token)
    assert status == 200 and detail["player"]["sources"]["steam"] == "private"
    hq = next(s for s in server.request("GET", "/api/servers", token)[1]["servers"] if s["name"] == "Ostrel HQ")
    assert server.request("GET", f"/api/servers/{hq['id']}/game-room", token)[1]["linked_count"] == 3
