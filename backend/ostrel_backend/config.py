"""Settings of one backend process, from the command line."""

from __future__ import annotations

import argparse
import ipaddress
import os
from dataclasses import dataclass
from pathlib import Path


DEMO_MEDIA_URL = "ws://127.0.0.1:7880"
DEMO_MEDIA_API_KEY = "ostrel-demo-key"
DEMO_MEDIA_API_SECRET = "ostrel-demo-secret-for-the-test-media-server"


@dataclass
class Settings:
    data_dir: Path
    host: str = "127.0.0.1"
    port: int = 4000
    demo: bool = False
    demo_password: str = "ostrel-demo"
    access_ttl: int = 15 * 60
    refresh_ttl: int = 30 * 24 * 3600
    appcast: Path | None = None
    public_url: str | None = None
    max_upload_bytes: int = 25 * 1024 * 1024
    upload_grant_ttl: int = 15 * 60
    socket_idle_timeout: float = 75.0
    # Argon2id cost. The defaults follow the library's recommendation; tests lower them so that
    # dozens of sign-ups stay fast, the algorithm stays the same.
    argon2_time_cost: int = 3
    argon2_memory_kib: int = 64 * 1024
    # Hashes that may run at once (each holds argon2_memory_kib); more sign-ins wait their turn.
    argon2_concurrency: int = 2
    # Sign-in attempts within signin_window seconds: per account (also the current-password checks
    # of the account's own settings) and per client address, across accounts.
    signin_account_limit: int = 10
    signin_address_limit: int = 100
    signin_window: float = 15 * 60
    # The media server that carries voice, and the key pair its access tokens are signed with. The
    # defaults are the demo pair that scripts/run.sh also hands to the test media server; a real
    # deployment passes its own.
    media_url: str = DEMO_MEDIA_URL
    media_api_key: str = DEMO_MEDIA_API_KEY
    media_api_secret: str = DEMO_MEDIA_API_SECRET
    media_token_ttl: int = 6 * 3600
    # How long a user stays in a voice channel after their realtime socket dropped, waiting for the
    # client to reconnect and join again.
    voice_disconnect_grace: float = 15.0

    def base_url(self, bound_port: int | None = None) -> str:
        if self.public_url:
            return self.public_url.rstrip("/")
        return f"http://{self.host}:{bound_port or self.port}"


def _loopback_host(value: str) -> str:
    try:
        if ipaddress.ip_address(value).is_loopback:
            return value
    except ValueError:
        if value == "localhost":
            return value
    raise argparse.ArgumentTypeError("only a loopback address may be used (127.0.0.1, ::1, localhost)")


def _positive_int(value: str) -> int:
    number = int(value)
    if number <= 0:
        raise argparse.ArgumentTypeError("must be a positive number of seconds")
    return number


def parse_args(argv: list[str] | None = None) -> Settings:
    parser = argparse.ArgumentParser(prog="server.py", description="Ostrel reference backend")
    parser.add_argument("--host", type=_loopback_host, default="127.0.0.1")
    parser.add_argument("--port", type=int, default=4000, help="0 picks a free port")
    parser.add_argument("--data-dir", type=Path, required=True,
                        help="database, signing key and uploaded files live here")
    parser.add_argument("--demo", action="store_true", help="seed the demo community on first start")
    parser.add_argument("--demo-password", default="ostrel-demo",
                        help="password of the seeded demo accounts (demo data only)")
    parser.add_argument("--access-ttl", type=_positive_int, default=15 * 60, help="access token lifetime (s)")
    parser.add_argument("--refresh-ttl", type=_positive_int, default=30 * 24 * 3600,
                        help="refresh token lifetime (s)")
    parser.add_argument("--appcast", type=Path, default=None, help="appcast XML file to serve")
    parser.add_argument("--public-url", default=None,
                        help="address clients use to reach this server (links, upload addresses)")
    parser.add_argument("--media-url", default=DEMO_MEDIA_URL,
                        help="address of the LiveKit-style media server that clients connect to for voice")
    parser.add_argument("--media-api-key", default=os.environ.get("OSTREL_MEDIA_API_KEY", DEMO_MEDIA_API_KEY),
                        help="API key of the media server (or OSTREL_MEDIA_API_KEY)")
    parser.add_argument("--media-api-secret",
                        default=os.environ.get("OSTREL_MEDIA_API_SECRET", DEMO_MEDIA_API_SECRET),
                        help="API secret that signs media access tokens (or OSTREL_MEDIA_API_SECRET)")
    parser.add_argument("--voice-grace", type=float, default=15.0,
                        help="seconds a user stays in voice after their realtime socket dropped")
    args = parser.parse_args(argv)
    if args.voice_grace < 0:
        parser.error("--voice-grace: must not be negative")
    if args.appcast is not None and not args.appcast.is_file():
        parser.error(f"--appcast: no such file: {args.appcast}")
    return Settings(
        data_dir=args.data_dir,
        host=args.host,
        port=args.port,
        demo=args.demo,
        demo_password=args.demo_password,
        access_ttl=args.access_ttl,
        refresh_ttl=args.refresh_ttl,
        appcast=args.appcast,
        public_url=args.public_url,
        media_url=args.media_url,
        media_api_key=args.media_api_key,
        media_api_secret=args.media_api_secret,
        voice_disconnect_grace=args.voice_grace,
    )
