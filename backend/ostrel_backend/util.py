"""Small helpers shared by every module: ids, clocks and timestamps."""

from __future__ import annotations

import hashlib
import secrets
import time
import uuid
from datetime import datetime, timezone


def new_id() -> str:
    return str(uuid.uuid4())


def now() -> float:
    return time.time()


def iso(ts: float | None = None) -> str:
    """ISO-8601 in UTC with milliseconds and a trailing Z, the form every record carries."""
    moment = datetime.fromtimestamp(now() if ts is None else ts, tz=timezone.utc)
    return moment.isoformat(timespec="milliseconds").replace("+00:00", "Z")


def sha256_hex(text: str) -> str:
    return hashlib.sha256(text.encode("utf-8")).hexdigest()


def redact(secret: str | None) -> str:
    """A short, stable fingerprint that lets an operator correlate log lines without the secret."""
    if not secret:
        return "-"
    return "sha256:" + sha256_hex(secret)[:12]


def random_token(prefix: str = "") -> str:
    return prefix + secrets.token_urlsafe(32)
