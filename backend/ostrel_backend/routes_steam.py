"""Linking a Steam account, and the game's own reports of live matches (game-state integration).

Two ways to link: Steam's OpenID 2.0 sign-in in the browser, which returns to this server with an
assertion naming the account (the browser carries no bearer, so a one-time state in the return
address says whose sign-in it is; the client polls /steam/status meanwhile), or a pasted profile
link, which is parsed here and never fetched. On this offline machine the sign-in page is a local
stand-in for Steam's (/stand-in/steam/openid/login), answering like Steam does.

Live tracking: /steam/gsi/setup hands out a config file for the game, with this server's address
and a secret derived from the signing key. The game posts its state there; a post whose secret is
wrong changes nothing.
"""

from __future__ import annotations

import hmac
import html
import re
import sqlite3
import time
from urllib.parse import urlencode, urlsplit

from aiohttp import web

from .context import Backend, backend_of, require_user
from .errors import ApiError, conflict, invalid, not_found, unauthorized
from .game_room import CS2_NAME, GameRoom, install, link_account, room_of
from .game_stats import CATALOGUE, is_steam_id64
from .routes_servers import readable_channel
from .util import iso, new_id, random_token, sha256_hex
from .validation import Fields, json_body, parse_body

SIGNIN_TTL = 10 * 60
RETURN_PATH = "/steam/openid/return"
STANDIN_PATH = "/stand-in/steam/openid/login"
MAX_GSI_BODY = 64 * 1024
VANITY_RE = re.compile(r"[A-Za-z0-9_-]{2,32}")
STEAM_HOSTS = ("steamcommunity.com", "www.steamcommunity.com")
PROFILE_HELP = "Paste a Steam profile link (steamcommunity.com/id/… or /profiles/…) or a 17-digit SteamID64"


# ---- the pasted profile ---------------------------------------------------------------------------

def parse_profile(text: str) -> tuple[str, str] | None:
    """("steam_id64", id) or ("vanity", name) for a Steam community profile address or a bare
    SteamID64; None for anything else. Only the text is read: nothing is fetched."""
    text = text.strip()
    if not text or len(text) > 300 or any(ch.isspace() or not ch.isprintable() or not ch.isascii() for ch in text):
        return None
    if text.isdigit():
        return ("steam_id64", text) if is_steam_id64(text) else None
    candidate = text if "://" in text else "https://" + text
    try:
        parts = urlsplit(candidate)
        port = parts.port
    except ValueError:
        return None
    if parts.scheme.lower() not in ("http", "https") or parts.username or parts.password or port is not None:
        return None
    if (parts.hostname or "") not in STEAM_HOSTS:
        return None
    segments = [s for s in parts.path.split("/") if s]
    if len(segments) < 2:
        return None
    kind, value = segments[0].lower(), segments[1]
    if kind == "profiles" and is_steam_id64(value):
        return ("steam_id64", value)
    if kind == "id" and VANITY_RE.fullmatch(value):
        return ("vanity", value)
    return None


def _source_failure(status: str) -> ApiError:
    if status == "no_key":
        return ApiError(503, "Steam is not configured on this server")
    return ApiError(502, "Steam didn't answer — try again")


# ---- status, link and unlink ----------------------------------------------------------------------

def _link_row(backend: Backend, user_id: str) -> sqlite3.Row | None:
    return backend.db.one("SELECT * FROM steam_links WHERE user_id = ?", (user_id,))


def status_json(row: sqlite3.Row | None) -> dict:
    if row is None:
        return {"connected": False}
    return {"connected": True, "steam_id64": row["steam_id64"], "persona_name": row["persona_name"],
            "avatar_url": row["avatar_url"], "profile_url": row["profile_url"], "linked_via": row["linked_via"],
            "linked_at": row["linked_at"]}


async def status(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    return web.json_response(status_json(_link_row(backend, user["id"])))


def _owned_elsewhere(backend: Backend, steam_id64: str, user_id: str) -> bool:
    return backend.db.one("SELECT 1 FROM steam_links WHERE steam_id64 = ? AND user_id <> ?",
                          (steam_id64, user_id)) is not None


ALREADY_LINKED = "This Steam account is already linked to another Ostrel account"


async def link(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    room = room_of(request)
    fields = Fields(await json_body(request))
    text = fields.text("profile", max_len=300)
    fields.check()
    parsed = parse_profile(text)
    if parsed is None:
        raise invalid({"profile": [PROFILE_HELP]})
    kind, value = parsed
    if kind == "vanity":
        answer = await room.sources.steam.resolve_vanity(value)
        if answer.status == "not_found":
            raise invalid({"profile": ["No Steam profile has that address"]})
        if not answer.ok:
            raise _source_failure(answer.status)
        value = answer.data["steam_id64"]
    summary = await room.sources.steam.summary(value)
    if summary.status == "not_found":
        raise invalid({"profile": ["No Steam profile has that id"]})
    if _owned_elsewhere(backend, value, user["id"]):  # and no await from here to the write
        raise conflict(ALREADY_LINKED)
    _relink(backend, room, user["id"], value, "profile", summary)
    return web.json_response(status_json(_link_row(backend, user["id"])))


def _relink(backend: Backend, room: GameRoom, user_id: str, steam_id64: str, via: str, summary) -> None:
    previous = _link_row(backend, user_id)
    changed = previous is not None and previous["steam_id64"] != steam_id64
    if changed:
        room.cards.abandon_user(user_id)
    link_account(backend.db, user_id, steam_id64, via, summary)
    if changed:
        room.set_activity(user_id, None)  # what the old account was playing is not this one's


async def disconnect(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    room_of(request).cards.abandon_user(user["id"])
    with backend.db.tx():
        backend.db.run("DELETE FROM gsi_configs WHERE user_id = ?", (user["id"],))
        backend.db.run("DELETE FROM steam_links WHERE user_id = ?", (user["id"],))
    room_of(request).set_activity(user["id"], None)
    return web.json_response({"ok": True})


# ---- browser sign-in (OpenID 2.0) -----------------------------------------------------------------

def _return_to(backend: Backend, state: str) -> str:
    return f"{backend.base_url}{RETURN_PATH}?{urlencode({'state': state})}"


async def auth_url(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    state = random_token()
    with backend.db.tx():
        backend.db.run("DELETE FROM steam_signins WHERE expires_at < ?", (time.time(),))
        backend.db.run("INSERT INTO steam_signins(state_hash, user_id, expires_at) VALUES (?, ?, ?)",
                       (sha256_hex(state), user["id"], time.time() + SIGNIN_TTL))
    url = room_of(request).sources.steam.sign_in_url(_return_to(backend, state), backend.base_url)
    return web.json_response({"url": url})


def _page(title: str, text: str, status: int = 200, body_html: str = "") -> web.Response:
    page = (f"<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>{html.escape(title)}</title>"
            "<meta name=\"viewport\" content=\"width=device-width\"><style>body{font-family:sans-serif;"
            "max-width:32rem;margin:4rem auto;padding:0 1rem;color:#1b1d22}label,input,button{display:block;"
            "margin:.5rem 0}input{width:100%;padding:.4rem}button{padding:.5rem 1rem}.muted{color:#666}"
            ".error{color:#b00020}</style></head>"
            f"<body><h1>{html.escape(title)}</h1><p>{html.escape(text)}</p>{body_html}</body></html>")
    return web.Response(text=page, status=status, content_type="text/html", charset="utf-8",
                        headers={"Cache-Control": "no-store", "Referrer-Policy": "no-referrer"})


async def openid_return(request: web.Request) -> web.Response:
    """Where the browser lands after the sign-in; links the account of the state's user."""
    backend = backend_of(request)
    room = room_of(request)
    state = request.query.get("state", "")
    row = backend.db.one("SELECT * FROM steam_signins WHERE state_hash = ?", (sha256_hex(state),))
    if not state or row is None or row["used_at"] is not None or row["expires_at"] < time.time():
        return _page("Sign-in link expired", "Start the Steam sign-in again from Ostrel.", 400)
    backend.db.run("UPDATE steam_signins SET used_at = ? WHERE state_hash = ?", (time.time(), row["state_hash"]))
    params = {key: value for key, value in request.query.items() if key.startswith("openid.")}
    if params.get("openid.mode") == "cancel":
        return _page("Sign-in cancelled", "Nothing was linked. You can close this tab.")
    steam_id = None
    if params.get("openid.return_to") == _return_to(backend, state):
        steam_id = await room.sources.steam.verify_sign_in(params)
    if steam_id is None:
        return _page("Steam sign-in failed", "Steam could not confirm this sign-in. Start again from Ostrel.", 400)
    summary = await room.sources.steam.summary(steam_id)
    # No await from this check to the write, so two sign-ins cannot both take the same account.
    if _owned_elsewhere(backend, steam_id, row["user_id"]):
        return _page("Already linked", ALREADY_LINKED + ".", 409)
    _relink(backend, room, row["user_id"], steam_id, "openid", summary)
    return _page("Steam account linked", "You can close this tab and go back to Ostrel.")


# ---- the stand-in for Steam's sign-in page --------------------------------------------------------

def _standin_return_to(backend: Backend, value: str) -> bool:
    # Only ever back to this server's own return address: the page must not become an open redirect.
    return value.startswith(f"{backend.base_url}{RETURN_PATH}?")


def _unlinked_samples(backend: Backend) -> list:
    linked = {r["steam_id64"] for r in backend.db.all("SELECT steam_id64 FROM steam_links")}
    return [p for p in CATALOGUE if p.steam_id64 not in linked]


def _standin_form(backend: Backend, return_to: str, value: str, error: str = "", status: int = 200) -> web.Response:
    options = "".join(f"<li><code>{p.steam_id64}</code> {html.escape(p.persona or 'no name')}</li>"
                      for p in _unlinked_samples(backend)[:4])
    form = (f"<form method=\"post\" action=\"{STANDIN_PATH}\">"
            f"<input type=\"hidden\" name=\"return_to\" value=\"{html.escape(return_to)}\">"
            "<label for=\"steam_id64\">SteamID64 to sign in as</label>"
            f"<input id=\"steam_id64\" name=\"steam_id64\" value=\"{html.escape(value)}\" autocomplete=\"off\">"
            + (f"<p class=\"error\">{html.escape(error)}</p>" if error else "")
            + "<button name=\"action\" value=\"signin\" type=\"submit\">Sign in</button>"
            "<button name=\"action\" value=\"cancel\" type=\"submit\">Cancel</button></form>"
            f"<p class=\"muted\">Some accounts of this server's sample data:</p><ul>{options}</ul>")
    return _page("Sign in through Steam", "This server has no connection to Steam; this page stands in for "
                 "Steam's sign-in and answers the way Steam does.", status, form)


def _standin_available(request: web.Request) -> None:
    # The page stands in for the local Steam source only; a real one signs in on Steam itself.
    if not hasattr(room_of(request).sources.steam, "positive_assertion"):
        raise web.HTTPNotFound()


async def standin_page(request: web.Request) -> web.Response:
    backend = backend_of(request)
    _standin_available(request)
    return_to = request.query.get("openid.return_to", "")
    if request.query.get("openid.mode") != "checkid_setup" or not _standin_return_to(backend, return_to):
        return _page("Invalid sign-in request", "This sign-in request did not come from Ostrel.", 400)
    free = _unlinked_samples(backend)
    return _standin_form(backend, return_to, free[0].steam_id64 if free else "")


async def standin_submit(request: web.Request) -> web.Response:
    backend = backend_of(request)
    _standin_available(request)
    form = await request.post()
    return_to = str(form.get("return_to", ""))
    if not _standin_return_to(backend, return_to):
        return _page("Invalid sign-in request", "This sign-in request did not come from Ostrel.", 400)
    if form.get("action") == "cancel":
        raise web.HTTPFound(return_to + "&" + urlencode({"openid.ns": "http://specs.openid.net/auth/2.0",
                                                          "openid.mode": "cancel"}))
    steam_id = str(form.get("steam_id64", "")).strip()
    if not is_steam_id64(steam_id):
        return _standin_form(backend, return_to, steam_id, "Enter a 17-digit SteamID64.", 422)
    assertion = room_of(request).sources.steam.positive_assertion(return_to, steam_id)
    raise web.HTTPFound(return_to + "&" + urlencode(assertion))


# ---- live match tracking (game-state integration) -------------------------------------------------

def gsi_secret(backend: Backend, config: sqlite3.Row) -> str:
    # Derived, not stored: the database alone does not let anyone post as the player.
    token = backend.signer.sign("gsi", {"config": config["id"], "user": config["user_id"],
                                        "generation": config["generation"]})
    return token.split(".")[1]


def gsi_config_text(url: str, secret: str) -> str:
    return "\n".join([
        '"Ostrel live match tracking"',
        "{",
        f'\t"uri"\t\t"{url}"',
        '\t"timeout"\t"5.0"',
        '\t"buffer"\t"0.1"',
        '\t"throttle"\t"0.5"',
        '\t"heartbeat"\t"30.0"',
        '\t"auth"',
        "\t{",
        f'\t\t"token"\t"{secret}"',
        "\t}",
        '\t"data"',
        "\t{",
        '\t\t"provider"\t\t"1"',
        '\t\t"map"\t\t\t"1"',
        '\t\t"round"\t\t\t"1"',
        '\t\t"player_id"\t\t"1"',
        '\t\t"player_state"\t\t"1"',
        '\t\t"player_match_stats"\t"1"',
        '\t\t"map_round_wins"\t"1"',
        "\t}",
        "}",
        "",
    ])


async def gsi_setup(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    fields = Fields(await json_body(request))
    channel_id = fields.text("channel_id", max_len=100)
    fields.check()
    channel = readable_channel(backend, channel_id, user["id"])
    if channel["type"] != "game":
        raise invalid({"channel_id": ["Live tracking is set up from a game channel"]})
    if _link_row(backend, user["id"]) is None:
        raise conflict("Link your Steam account first")
    backend.db.run("INSERT OR IGNORE INTO gsi_configs(id, user_id, channel_id, created_at) VALUES (?, ?, ?, ?)",
                   (new_id(), user["id"], channel["id"], iso()))
    config = backend.db.one("SELECT * FROM gsi_configs WHERE user_id = ? AND channel_id = ?",
                            (user["id"], channel["id"]))
    url = f"{backend.base_url}/api/steam/gsi/{config['id']}"
    return web.json_response({"filename": f"gamestate_integration_ostrel_{config['id'][:8]}.cfg",
                              "config": gsi_config_text(url, gsi_secret(backend, config)), "url": url})


async def _bounded_body(request: web.Request) -> dict:
    if request.content_length is not None and request.content_length > MAX_GSI_BODY:
        raise ApiError(413, "Request body too large")
    raw = await request.content.read(MAX_GSI_BODY + 1)
    if len(raw) > MAX_GSI_BODY:
        raise ApiError(413, "Request body too large")
    return parse_body(raw)


def in_match(state: dict) -> bool:
    """A map that is loaded and not over: warm-up, live rounds, half time."""
    game_map = state.get("map")
    return isinstance(game_map, dict) and game_map.get("phase") != "gameover"


async def gsi_post(request: web.Request) -> web.Response:
    """No bearer: the secret inside the body is the credential."""
    backend = backend_of(request)
    config = backend.db.one("SELECT * FROM gsi_configs WHERE id = ?", (request.match_info["config_id"],))
    if config is None:
        raise not_found("Unknown game-state config")
    state = await _bounded_body(request)
    auth = state.get("auth")
    token = auth.get("token") if isinstance(auth, dict) else None
    if not isinstance(token, str) or not hmac.compare_digest(token, gsi_secret(backend, config)):
        raise unauthorized("Invalid game-state token")
    backend.db.run("UPDATE gsi_configs SET last_post_at = ? WHERE id = ?", (time.time(), config["id"]))
    room = room_of(request)
    room.set_activity(config["user_id"], CS2_NAME if in_match(state) else None)
    if backend.can_read_channel(config["user_id"], config["channel_id"]):  # not after leaving the server
        room.cards.report(config, state)
    return web.json_response({"ok": True})


def setup(app: web.Application) -> None:
    install(app)
    r = app.router
    r.add_get("/api/steam/status", status)
    r.add_get("/api/steam/auth-url", auth_url)
    r.add_post("/api/steam/link", link)
    r.add_delete("/api/steam/disconnect", disconnect)
    r.add_post("/api/steam/gsi/setup", gsi_setup)
    r.add_post("/api/steam/gsi/{config_id}", gsi_post)
    r.add_get(RETURN_PATH, openid_return)
    r.add_get(STANDIN_PATH, standin_page)
    r.add_post(STANDIN_PATH, standin_submit)


__all__ = ["setup", "parse_profile", "gsi_secret"]
