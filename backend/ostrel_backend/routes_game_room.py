"""The game room of a server: its roster and one player's detail, for members only."""

from __future__ import annotations

from aiohttp import web

from .context import backend_of, require_user
from .errors import not_found
from .game_room import install, room_of
from .routes_servers import visible_server


async def roster(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    return web.json_response(await room_of(request).roster(server["id"], user["id"]))


async def player(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    detail = await room_of(request).detail(server["id"], request.match_info["user_id"], user["id"])
    if detail is None:
        raise not_found("Player not found")
    return web.json_response(detail)


def setup(app: web.Application) -> None:
    install(app)
    app.router.add_get("/api/servers/{server_id}/game-room", roster)
    app.router.add_get("/api/servers/{server_id}/game-room/players/{user_id}", player)
