"""Linking Steam (browser sign-in round trip, pasted profile) and the game's live match reports."""

from __future__ import annotations

import html
import re
from urllib.parse import parse_qsl, urlsplit

import pytest

from ostrel_backend.community import add_member, create_server
from ostrel_backend.game_room import GAME_ROOM_KEY, LIVE_TIMEOUT
from ostrel_backend.routes_steam import parse_profile

ALICE_STEAM, BOB_STEAM, MIRA_STEAM = "76561198041830117", "76561198052247781", "76561198085529812"


@pytest.mark.parametrize("text,expected", [
    # accepted: a bare id, profile and custom addresses with or without scheme, www, slash, sub-page, query
    ("76561198052247781", ("steam_id64", "76561198052247781")),
    ("  76561198052247781\n", ("steam_id64", "76561198052247781")),
    ("https://steamcommunity.com/profiles/76561198052247781", ("steam_id64", "76561198052247781")),
    ("http://steamcommunity.com/profiles/76561198052247781/", ("steam_id64", "76561198052247781")),
    ("steamcommunity.com/profiles/76561198052247781/games/?tab=all", ("steam_id64", "76561198052247781")),
    ("https://www.steamcommunity.com/id/b0bawp/", ("vanity", "b0bawp")),
    ("HTTPS://SteamCommunity.com/id/b0bawp", ("vanity", "b0bawp")),
    ("https://steamcommunity.com/id/some-name_2#top", ("vanity", "some-name_2")),
    # refused: wrong lengths, not an account, non-ASCII digits
    ("7656119805224778", None),
    ("765611980522477812", None),
    ("76561197960265728", None),           # account number 0
    ("12345678901234567", None),           # 17 digits of no individual account
    ("٧٦٥٦١١٩٨٠٥٢٢٤٧٧٨١", None),           # Arabic-Indic digits
    # refused: other hosts and look-alikes, credentials, ports, schemes
    ("https://steamcommunity.com.evil.test/id/bob", None),
    ("https://evil.test/steamcommunity.com/id/bob", None),
    ("https://steamcommunity.com@evil.test/id/bob", None),
    ("https://user:pw@steamcommunity.com/id/bob", None),
    ("https://steamcommunity.com:8443/id/bob", None),
    ("https://steamcommunity.com\\@evil.test/id/bob", None),
    ("ftp://steamcommunity.com/id/bob", None),
    ("javascript:alert(1)//steamcommunity.com/id/bob", None),
    ("https://s.team/p/abcd-efgh", None),
    ("https://store.steampowered.com/app/730", None),
    # refused: paths that name no profile
    ("https://steamcommunity.com/", None),
    ("https://steamcommunity.com/id/", None),
    ("https://steamcommunity.com/groups/fragsquad", None),
    ("https://steamcommunity.com/profiles/notanumber", None),
    ("https://steamcommunity.com/id/a", None),
    ("https://steamcommunity.com/id/%61lice", None),
    ("https://steamcommunity.com/id/bob smith", None),
    ("", None),
])
def test_profile_parser(text, expected):
    assert parse_profile(text) == expected


@pytest.fixture
async def squad(api):
    """alice owns a gaming server bob belongs to; mallory is elsewhere."""
    alice = await api.register("alice")
    bob = await api.register("bob")
    mallory = await api.register("mallory")
    db = api.backend.db
    server = create_server(db, alice["user"]["id"], "Squad", "gaming")
    add_member(db, server, bob["user"]["id"])
    game = db.scalar("SELECT id FROM channels WHERE server_id = ? AND type = 'game'", (server,))
    text = db.scalar("SELECT id FROM channels WHERE server_id = ? AND type = 'text'", (server,))
    foreign = create_server(db, mallory["user"]["id"], "Elsewhere", "gaming")
    foreign_game = db.scalar("SELECT id FROM channels WHERE server_id = ? AND type = 'game'", (foreign,))
    return {"alice": alice, "bob": bob, "mallory": mallory, "server": server, "game": game, "text": text,
            "foreign_game": foreign_game}


def local_path(url: str) -> str:
    parts = urlsplit(url)
    return parts.path + ("?" + parts.query if parts.query else "")


async def steam_status(api, token) -> dict:
    status, body = await api.call("GET", "/api/steam/status", token)
    assert status == 200
    return body


async def sign_in_page(api, token) -> tuple[str, str]:
    """Starts a sign-in like the dialog and opens the page like the browser: (return address, page)."""
    status, body = await api.call("GET", "/api/steam/auth-url", token)
    assert status == 200
    url = body["url"]
    params = dict(parse_qsl(urlsplit(url).query))
    assert params["openid.mode"] == "checkid_setup" and params["openid.ns"] == "http://specs.openid.net/auth/2.0"
    resp = await api.client.get(local_path(url))  # the browser has no bearer
    page = await resp.text()
    assert resp.status == 200 and resp.content_type == "text/html"
    return_to = html.unescape(re.search(r'name="return_to" value="([^"]*)"', page).group(1))
    assert return_to == params["openid.return_to"]
    return return_to, page


async def submit(api, return_to: str, steam_id: str, action: str = "signin"):
    resp = await api.client.post("/stand-in/steam/openid/login", allow_redirects=False,
                                 data={"return_to": return_to, "steam_id64": steam_id, "action": action})
    return resp


async def test_browser_sign_in_links_while_the_dialog_polls(api, squad):
    bob = squad["bob"]["access_token"]
    await api.call("POST", "/api/steam/link", squad["alice"]["access_token"], {"profile": ALICE_STEAM})
    assert await steam_status(api, bob) == {"connected": False}
    return_to, page = await sign_in_page(api, bob)
    # The stand-in offers sample accounts nobody linked yet.
    assert f'name="steam_id64" value="{BOB_STEAM}"' in page and ALICE_STEAM not in page
    assert await steam_status(api, bob) == {"connected": False}  # a poll while the page is open

    resp = await submit(api, return_to, BOB_STEAM)
    assert resp.status == 302
    back = resp.headers["Location"]
    assert back.startswith(return_to + "&") and "openid.sig=" in back
    assert await steam_status(api, bob) == {"connected": False}  # not before the browser returns

    resp = await api.client.get(local_path(back))
    assert resp.status == 200 and "Steam account linked" in await resp.text()
    linked = await steam_status(api, bob)
    assert linked["connected"] is True and linked["steam_id64"] == BOB_STEAM
    assert linked["persona_name"] == "b0b // AWP or nothing"
    assert linked["profile_url"] == "https://steamcommunity.com/id/b0bawp/"

    # The same return address is good once.
    resp = await api.client.get(local_path(back))
    assert resp.status == 400
    # Nobody else can sign in with the account bob holds.
    carol = (await api.register("carol"))["access_token"]
    other_return, _ = await sign_in_page(api, carol)
    resp = await api.client.get(local_path((await submit(api, other_return, BOB_STEAM)).headers["Location"]))
    assert resp.status == 409 and await steam_status(api, carol) == {"connected": False}
    # alice's game room now lists bob.
    roster = (await api.call("GET", f"/api/servers/{squad['server']}/game-room", squad["alice"]["access_token"]))[1]
    assert sorted(p["username"] for p in roster["players"]) == ["alice", "bob"] and roster["linked_count"] == 2


async def test_sign_in_answers_that_prove_nothing_link_nothing(api, squad):
    bob = squad["bob"]["access_token"]

    async def tampered(change) -> int:
        return_to, _ = await sign_in_page(api, bob)
        back = (await submit(api, return_to, BOB_STEAM)).headers["Location"]
        parts = urlsplit(back)
        query = dict(parse_qsl(parts.query))
        change(query)
        resp = await api.client.get(parts.path, params=query)
        return resp.status

    cases = [
        lambda q: q.update({"openid.claimed_id": q["openid.claimed_id"].replace(BOB_STEAM, MIRA_STEAM),
                            "openid.identity": q["openid.identity"].replace(BOB_STEAM, MIRA_STEAM)}),
        lambda q: q.update({"openid.sig": "AAAA"}),
        lambda q: q.update({"openid.signed": "claimed_id,identity"}),
        lambda q: q.update({"openid.op_endpoint": "https://evil.test/openid/login"}),
        lambda q: q.update({"state": "made-up"}),
        lambda q: q.pop("openid.return_to"),
    ]
    for change in cases:
        assert await tampered(change) == 400
    # A good answer to one sign-in does not complete another (someone else's, whose state leaked).
    first, _ = await sign_in_page(api, bob)
    second, _ = await sign_in_page(api, bob)
    back = urlsplit((await submit(api, first, BOB_STEAM)).headers["Location"])
    query = dict(parse_qsl(back.query), state=dict(parse_qsl(urlsplit(second).query))["state"])
    assert (await api.client.get(back.path, params=query)).status == 400
    assert await steam_status(api, bob) == {"connected": False}

    # Cancelling on the page comes back without a link.
    return_to, _ = await sign_in_page(api, bob)
    resp = await submit(api, return_to, "", action="cancel")
    resp = await api.client.get(local_path(resp.headers["Location"]))
    assert resp.status == 200 and "cancelled" in await resp.text()
    assert await steam_status(api, bob) == {"connected": False}

    # The stand-in sends browsers only back to this server.
    resp = await submit(api, "https://evil.test/steam/openid/return?state=x", BOB_STEAM)
    assert resp.status == 400
    resp = await api.client.get("/stand-in/steam/openid/login",
                                params={"openid.mode": "checkid_setup", "openid.return_to": "https://evil.test/"})
    assert resp.status == 400


async def test_link_by_profile_and_unlink(api, squad):
    bob, alice = squad["bob"]["access_token"], squad["alice"]["access_token"]
    cases = [
        ("not a link", 422, "Paste a Steam profile link"),
        ("https://steamcommunity.com/id/nobody_has_this", 422, "No Steam profile has that address"),
        ("https://steamcommunity.com/id/b0bawp", 200, None),
    ]
    for profile, expected, error in cases:
        status, body = await api.call("POST", "/api/steam/link", bob, {"profile": profile})
        assert status == expected, profile
        if error:
            assert body["error"].startswith(error) and "profile" in body["details"]
    assert (await steam_status(api, bob))["steam_id64"] == BOB_STEAM

    # One Steam account, one Ostrel account.
    status, body = await api.call("POST", "/api/steam/link", alice, {"profile": BOB_STEAM})
    assert status == 409 and body["error"] == "This Steam account is already linked to another Ostrel account"
    assert (await api.call("POST", "/api/steam/link", alice, {"profile": ""}))[0] == 422

    assert await api.call("DELETE", "/api/steam/disconnect", bob) == (200, {"ok": True})
    assert await steam_status(api, bob) == {"connected": False}
    assert (await api.call("POST", "/api/steam/link", alice, {"profile": BOB_STEAM}))[0] == 200
    assert (await api.call("GET", "/api/steam/status", None))[0] == 401


async def test_game_state_setup(api, squad):
    bob = squad["bob"]["access_token"]
    cases = [
        (squad["game"], 409, "Link your Steam account first"),
    ]
    for channel, expected, error in cases:
        status, body = await api.call("POST", "/api/steam/gsi/setup", bob, {"channel_id": channel})
        assert (status, body["error"]) == (expected, error)
    await api.call("POST", "/api/steam/link", bob, {"profile": BOB_STEAM})
    for channel, expected in [(squad["text"], 422), (squad["foreign_game"], 404), ("no-such", 404)]:
        assert (await api.call("POST", "/api/steam/gsi/setup", bob, {"channel_id": channel}))[0] == expected

    status, setup = await api.call("POST", "/api/steam/gsi/setup", bob, {"channel_id": squad["game"]})
    assert status == 200
    assert re.fullmatch(r"gamestate_integration_ostrel_[0-9a-f]{8}\.cfg", setup["filename"])
    config = setup["config"]
    uri = re.search(r'"uri"\s+"([^"]+)"', config).group(1)
    assert uri == setup["url"] and uri.startswith(api.backend.base_url + "/api/steam/gsi/")
    assert re.search(r'"token"\s+"([A-Za-z0-9_-]{20,})"', config)
    # Opening the dialog again must not break the file already installed.
    assert (await api.call("POST", "/api/steam/gsi/setup", bob, {"channel_id": squad["game"]}))[1] == setup
    # Another user's config for the same room has its own secret.
    await api.call("POST", "/api/steam/link", squad["alice"]["access_token"], {"profile": ALICE_STEAM})
    other = (await api.call("POST", "/api/steam/gsi/setup", squad["alice"]["access_token"],
                            {"channel_id": squad["game"]}))[1]
    assert other["url"] != setup["url"] and token_of(other) != token_of(setup)


def token_of(setup: dict) -> str:
    return re.search(r'"token"\s+"([^"]+)"', setup["config"]).group(1)


def game_state(token: str, phase: str | None = "live") -> dict:
    """What the game posts: provider, map and player blocks, and the secret from the config."""
    state = {"provider": {"name": "Counter-Strike 2", "appid": 730, "steamid": BOB_STEAM, "timestamp": 1765790000},
             "player": {"steamid": BOB_STEAM, "name": "b0b", "activity": "playing" if phase else "menu"},
             "auth": {"token": token}}
    if phase:
        state["map"] = {"mode": "competitive", "name": "de_inferno", "phase": phase, "round": 7,
                        "team_ct": {"score": 3}, "team_t": {"score": 4}}
    return state


def activity(frames: list[list]) -> list[tuple[str, dict]]:
    return [(f[2].split(":")[0], f[4]) for f in frames if f[3] == "game_activity"]


async def test_game_posts_become_game_activity(api, squad):
    bob, alice = squad["bob"], squad["alice"]
    bob_id = bob["user"]["id"]
    await api.call("POST", "/api/steam/link", bob["access_token"], {"profile": BOB_STEAM})
    setup = (await api.call("POST", "/api/steam/gsi/setup", bob["access_token"], {"channel_id": squad["game"]}))[1]
    path, token = local_path(setup["url"]), token_of(setup)
    watcher = await api.socket(alice["access_token"])
    await watcher.join(f"server:{squad['server']}")
    own = await api.socket(bob["access_token"])
    await own.join(f"user:{bob_id}")
    roster_path = f"/api/servers/{squad['server']}/game-room"

    async def bob_status() -> str:
        roster = (await api.call("GET", roster_path, alice["access_token"]))[1]
        return next(p["status"] for p in roster["players"] if p["user_id"] == bob_id)

    before = await bob_status()
    # Wrong secrets change nothing: no event, no live status.
    for wrong in [game_state("not-the-secret"), game_state(token_of(setup)[:-1] + "x"),
                  {k: v for k, v in game_state(token).items() if k != "auth"}]:
        status, body = await api.call("POST", path, body=wrong)
        assert status == 401 and body["error"] == "Invalid game-state token"
    assert (await api.call("POST", "/api/steam/gsi/unknown-config", body=game_state(token)))[0] == 404
    assert activity(await watcher.sync()) == [] and activity(await own.sync()) == []
    assert await bob_status() == before != "in_cs2"

    live = {"user_id": bob_id, "game": "Counter-Strike 2"}
    assert await api.call("POST", path, body=game_state(token, "warmup")) == (200, {"ok": True})
    assert await api.call("POST", path, body=game_state(token, "live")) == (200, {"ok": True})
    assert activity(await watcher.sync()) == [("server", live)]  # one event per change, not per post
    assert activity(await own.sync()) == [("user", live)]
    assert await bob_status() == "in_cs2"

    await api.call("POST", path, body=game_state(token, "gameover"))
    ended = {"user_id": bob_id, "game": ""}
    assert activity(await watcher.sync()) == [("server", ended)]
    assert activity(await own.sync()) == [("user", ended)]
    assert await bob_status() != "in_cs2"

    # A game that stops posting (quit, crash) ends its activity after the timeout.
    await api.call("POST", path, body=game_state(token, "live"))
    room = api.client.server.app[GAME_ROOM_KEY]
    seen = room.live[bob_id].seen
    room.sweep(seen + LIVE_TIMEOUT / 2)
    assert activity(await watcher.sync()) == [("server", live)]
    room.sweep(seen + LIVE_TIMEOUT + 1)
    assert activity(await watcher.sync()) == [("server", ended)]

    # Unlinking retires the config.
    await api.call("POST", path, body=game_state(token, "live"))
    await api.call("DELETE", "/api/steam/disconnect", bob["access_token"])
    assert activity(await watcher.sync()) == [("server", live), ("server", ended)]
    assert (await api.call("POST", path, body=game_state(token, "live")))[0] == 404
    await watcher.close()
    await own.close()


async def test_people_bob_blocked_see_no_game(api, squad):
    bob, alice = squad["bob"], squad["alice"]
    await api.call("POST", "/api/steam/link", bob["access_token"], {"profile": BOB_STEAM})
    await api.call("POST", "/api/friends/block", bob["access_token"], {"user_id": alice["user"]["id"]})
    setup = (await api.call("POST", "/api/steam/gsi/setup", bob["access_token"], {"channel_id": squad["game"]}))[1]
    watcher = await api.socket(alice["access_token"])
    await watcher.join(f"server:{squad['server']}")
    await api.call("POST", local_path(setup["url"]), body=game_state(token_of(setup), "live"))
    assert activity(await watcher.sync()) == [("server", {"user_id": bob["user"]["id"], "game": ""})]
    roster = (await api.call("GET", f"/api/servers/{squad['server']}/game-room", alice["access_token"]))[1]
    assert roster["players"][0]["status"] == "offline"
    await watcher.close()


async def test_a_match_is_one_card_edited_as_it_goes(api, squad):
    bob = squad["bob"]
    await api.call("POST", "/api/steam/link", bob["access_token"], {"profile": BOB_STEAM})
    setup = (await api.call("POST", "/api/steam/gsi/setup", bob["access_token"], {"channel_id": squad["game"]}))[1]
    path, token = local_path(setup["url"]), token_of(setup)
    reader = await api.socket(squad["alice"]["access_token"])
    await reader.join(f"channel:{squad['game']}")

    def state(phase, round_, ct, t, stats=None, watching=None, wins=()):
        s = game_state(token, phase)
        s["map"].update(round=round_, team_ct={"score": ct}, team_t={"score": t},
                        round_wins={str(i + 1): w for i, w in enumerate(wins)})
        s["player"].update(team="CT", match_stats=stats or {"kills": 0, "deaths": 0, "assists": 0, "mvps": 0})
        if watching:  # dead, watching a teammate: the player block is the teammate's
            s["player"].update(steamid=watching, name="teammate", match_stats={"kills": 30, "deaths": 1})
        return s

    posts = [
        state("warmup", 0, 0, 0),
        state("live", 0, 0, 0),
        state("live", 0, 0, 0),  # nothing new on the card
        state("live", 1, 1, 0, {"kills": 2, "deaths": 0, "assists": 1, "mvps": 1}, wins=["ct_win_elimination"]),
        state("live", 1, 1, 0, watching=MIRA_STEAM, wins=["ct_win_elimination"]),
        state("gameover", 2, 13, 11, {"kills": 21, "deaths": 14, "assists": 4, "mvps": 3},
              wins=["ct_win_elimination", "t_win_bomb"]),
        state("gameover", 2, 13, 11, {"kills": 21, "deaths": 14, "assists": 4, "mvps": 3}),  # after the end
    ]
    for body in posts:
        assert (await api.call("POST", path, body=body))[0] == 200
    events = [(f[3], f[4]["metadata"]) for f in await reader.sync() if f[3] in ("new_message", "message_updated")]
    assert [e for e, _ in events] == ["new_message", "message_updated", "message_updated"]
    assert events[0][1]["status"] == "live" and events[0][1]["map"] == "de_inferno"
    assert events[0][1]["mode"] == "Competitive" and events[0][1]["team"] == "CT"
    assert events[1][1]["kills"] == 2 and events[1][1]["round_wins"] == ["ct_win_elimination"]
    final = events[2][1]
    assert final["status"] == "over" and final["result"] == "win" and final["player_name"] == "b0b"
    assert (final["score_ct"], final["score_t"], final["kills"], final["deaths"]) == (13, 11, 21, 14)
    messages = (await api.call("GET", f"/api/channels/{squad['game']}/messages", bob["access_token"]))[1]["messages"]
    assert [m["content"] for m in messages] == ["Match finished on Inferno"]
    assert messages[0]["author_username"] == "ostrel" and messages[0]["edited_at"] is None

    # A match left for the menu ends as a final card without a result.
    await api.call("POST", path, body=state("live", 3, 2, 1))
    await api.call("POST", path, body=game_state(token, None))
    updates = [f[4]["metadata"] for f in await reader.sync() if f[3] in ("new_message", "message_updated")]
    assert [u["status"] for u in updates] == ["live", "over"] and "result" not in updates[-1]
    await reader.close()
