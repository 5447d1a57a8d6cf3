"""Assembles the aiohttp application and runs it."""

from __future__ import annotations

import asyncio
import logging
import signal
import sys

from aiohttp import web

from . import (demo, routes_auth, routes_dms, routes_friends, routes_messages, routes_roles, routes_servers,
               routes_status, routes_uploads, routes_users, routes_webhooks)
from . import routes_game_room, routes_steam
from . import routes_agent, routes_github
from . import routes_voice
from .accesslog import RedactingAccessLogger
from .config import Settings, parse_args
from .context import BACKEND_KEY, Backend
from .errors import error_middleware

log = logging.getLogger("ostrel")

ROUTE_MODULES = [routes_auth, routes_users, routes_status, routes_servers, routes_uploads, routes_messages,
                 routes_friends, routes_dms, routes_roles, routes_webhooks]
ROUTE_MODULES += [routes_game_room, routes_steam]
ROUTE_MODULES += [routes_github, routes_agent]
ROUTE_MODULES += [routes_voice]


def create_app(settings: Settings) -> web.Application:
    backend = Backend(settings)
    app = web.Application(middlewares=[error_middleware], client_max_size=1024 * 1024)
    app[BACKEND_KEY] = backend
    for module in ROUTE_MODULES:
        module.setup(app)
    app.router.add_get("/socket/websocket", backend.hub.handle)

    async def on_startup(_app: web.Application) -> None:
        demo.ensure_bots(backend)
        await backend.hub.start()
        _app["ostrel.reminders"] = asyncio.create_task(deliver_reminders())

    async def deliver_reminders() -> None:
        while True:
            await asyncio.sleep(1)
            try:
                routes_messages.deliver_due_reminders(backend)
            except Exception:  # keep delivering later ones; the failure is in the log
                log.exception("reminder delivery failed")

    async def on_shutdown(_app: web.Application) -> None:
        _app["ostrel.reminders"].cancel()
        backend.voice.stop()
        await backend.hub.stop()

    async def on_cleanup(_app: web.Application) -> None:
        backend.db.close()

    app.on_startup.append(on_startup)
    app.on_shutdown.append(on_shutdown)
    app.on_cleanup.append(on_cleanup)
    return app


async def serve(settings: Settings) -> None:
    app = create_app(settings)
    backend: Backend = app[BACKEND_KEY]
    if settings.demo:
        await demo.seed(backend)
    runner = web.AppRunner(app, access_log_class=RedactingAccessLogger,
                           access_log=logging.getLogger("ostrel.access"))
    await runner.setup()
    site = web.TCPSite(runner, settings.host, settings.port)
    await site.start()
    sockets = site._server.sockets if site._server else []  # aiohttp exposes no public accessor
    backend.bound_port = sockets[0].getsockname()[1] if sockets else settings.port
    if settings.demo:
        # stderr: stdout carries exactly one line, the one launchers wait for.
        print("Demo logins (demo data only):", file=sys.stderr)
        for email, password in demo.demo_logins(backend):
            print(f"  {email}  {password}", file=sys.stderr, flush=True)
        if backend.demo_webhook is not None:
            # Only a hash is stored, so this first start is the one chance to see the address.
            print(f"Demo webhook (shown once): {routes_webhooks.webhook_url(backend, *backend.demo_webhook)}",
                  file=sys.stderr, flush=True)
    print(f"OSTREL_BACKEND_LISTENING http://{settings.host}:{backend.bound_port}", flush=True)
    log.info("listening on %s (data dir %s)", backend.base_url, settings.data_dir)

    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGINT, signal.SIGTERM):
        loop.add_signal_handler(sig, stop.set)
    await stop.wait()
    log.info("shutting down")
    await runner.cleanup()


def main(argv: list[str] | None = None) -> None:
    settings = parse_args(argv)
    logging.basicConfig(level=logging.INFO, stream=sys.stderr,
                        format="%(asctime)s %(levelname)s %(name)s: %(message)s")
    asyncio.run(serve(settings))
