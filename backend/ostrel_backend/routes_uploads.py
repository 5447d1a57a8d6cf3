"""File uploads in two steps: a presigned grant from the API, then a PUT of the bytes to storage.

The storage side takes no bearer token: the upload address carries a signed, expiring grant for
exactly one key, one content type and a size limit. Stored files are named by their random key;
the client's file name is recorded, never used as a path.

A file lives as long as something shows it: when the last message that links or attaches it is
deleted (also with its channel or server), the file goes too, unless a profile or server icon
still uses its address.
"""

from __future__ import annotations

import os
import re
import secrets
from urllib.parse import quote

from aiohttp import web

from .context import BACKEND_KEY, backend_of, require_user
from .errors import ApiError, conflict, forbidden, not_found
from .util import now
from .validation import Fields, json_body

CONTENT_TYPE_RE = re.compile(r"[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,63}/[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,63}")
KEY_RE = re.compile(r"[0-9a-f]{32}")
FILE_LINK_RE = re.compile(r"/files/([0-9a-f]{32})")
# Types a browser would execute or render as a page. They are still served with their type, but as
# a download inside a sandbox, so an upload cannot run script on this origin.
ACTIVE_TYPES = {"text/html", "application/xhtml+xml", "image/svg+xml", "text/xml", "application/xml",
                "text/javascript", "application/javascript", "application/x-javascript"}


def _media_type(value: str) -> str:
    return value.split(";", 1)[0].strip().lower()


def _storage_dir(backend) -> "os.PathLike":
    directory = backend.settings.data_dir / "uploads"
    directory.mkdir(exist_ok=True)
    return directory


def _display_name(filename: str) -> str:
    cleaned = re.sub(r"[^A-Za-z0-9._-]+", "_", os.path.basename(filename.replace("\\", "/"))).strip("._")
    return (cleaned or "file")[:100]


async def presign(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    fields = Fields(await json_body(request))
    filename = fields.text("filename", max_len=255)
    content_type = fields.text("content_type", max_len=127, pattern=CONTENT_TYPE_RE,
                               pattern_message="Content type must look like type/subtype")
    size = fields.integer("size_bytes", required=False, minimum=0, maximum=backend.settings.max_upload_bytes)
    fields.check()
    settings = backend.settings
    key = secrets.token_hex(16)
    expires_at = now() + settings.upload_grant_ttl
    backend.db.run("INSERT INTO uploads(key, user_id, filename, content_type, size_bytes, created_at, expires_at) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?)",
                   (key, user["id"], filename, _media_type(content_type), size, now(), expires_at))
    grant = backend.signer.sign("upload", {"key": key, "ct": _media_type(content_type),
                                           "max": settings.max_upload_bytes, "exp": round(expires_at, 3)})
    base = backend.base_url
    return web.json_response({
        "key": key,
        "upload_url": f"{base}/storage/uploads/{key}?grant={grant}",
        "public_url": f"{base}/files/{key}/{quote(_display_name(filename))}",
        "method": "PUT",
        "headers": {"Content-Type": content_type},
        "max_bytes": settings.max_upload_bytes,
        "expires_in": settings.upload_grant_ttl,
    })


async def put_object(request: web.Request) -> web.Response:
    backend = backend_of(request)
    key = request.match_info["key"]
    claims = backend.signer.verify("upload", request.query.get("grant"))
    if claims is None or claims.get("key") != key or not KEY_RE.fullmatch(key):
        raise forbidden("Upload grant is invalid or has expired")
    row = backend.db.one("SELECT * FROM uploads WHERE key = ?", (key,))
    if row is None:
        raise forbidden("Upload grant is invalid or has expired")
    in_progress: set[str] = request.app["ostrel.uploads_in_progress"]
    if row["completed_at"] is not None or key in in_progress:
        raise conflict("This upload address was already used")
    sent_type = _media_type(request.headers.get("Content-Type", ""))
    if sent_type != claims.get("ct"):
        raise forbidden("Content-Type does not match the upload grant")
    limit = int(claims.get("max", backend.settings.max_upload_bytes))
    if request.content_length is not None and request.content_length > limit:
        raise ApiError(413, f"File is larger than the {limit // (1024 * 1024)} MiB limit")

    # Claimed until the body is stored or refused: a second PUT meanwhile gets 409, and a failed
    # one leaves the address usable for a retry.
    in_progress.add(key)
    directory = _storage_dir(backend)
    partial = directory / f"{key}.part"
    written = 0
    try:
        with open(partial, "wb") as handle:
            async for chunk in request.content.iter_chunked(64 * 1024):
                written += len(chunk)
                if written > limit:
                    raise ApiError(413, f"File is larger than the {limit // (1024 * 1024)} MiB limit")
                handle.write(chunk)
        os.replace(partial, directory / key)
        backend.db.run("UPDATE uploads SET size_bytes = ?, completed_at = ? WHERE key = ?", (written, now(), key))
    finally:
        in_progress.discard(key)
        if partial.exists():
            partial.unlink()
    return web.json_response({"key": key, "size_bytes": written, "content_type": row["content_type"]})


async def get_object(request: web.Request) -> web.StreamResponse:
    backend = backend_of(request)
    key = request.match_info["key"]
    if not KEY_RE.fullmatch(key):
        raise not_found("File not found")
    row = backend.db.one("SELECT * FROM uploads WHERE key = ? AND completed_at IS NOT NULL", (key,))
    path = _storage_dir(backend) / key
    if row is None or not path.is_file():
        raise not_found("File not found")
    headers = {
        "Content-Type": row["content_type"],
        "X-Content-Type-Options": "nosniff",
        "Content-Security-Policy": "sandbox; default-src 'none'",
        # Revalidated on every use (cheap: the answer carries its validators), so a deleted file
        # does not live on in caches.
        "Cache-Control": "private, no-cache",
    }
    if row["content_type"] in ACTIVE_TYPES:
        headers["Content-Disposition"] = f"attachment; filename=\"{_display_name(row['filename'])}\""
    return web.FileResponse(path, headers=headers)


def files_of_messages(db, where: str, params: tuple) -> set[str]:
    """Keys of the files that the messages `m` chosen by `where` link or attach."""
    keys: set[str] = set()
    for row in db.all(f"SELECT m.content, m.metadata FROM messages m WHERE {where}", params):
        keys.update(FILE_LINK_RE.findall(row["content"]))
        keys.update(FILE_LINK_RE.findall(row["metadata"] or ""))
    for row in db.all(f"SELECT a.url FROM attachments a JOIN messages m ON m.id = a.message_id WHERE {where}",
                      params):
        keys.update(FILE_LINK_RE.findall(row["url"]))
    return keys


_REFERENCES = [
    "SELECT 1 FROM messages WHERE instr(content, :link) OR instr(COALESCE(metadata, ''), :link) LIMIT 1",
    "SELECT 1 FROM attachments WHERE instr(url, :link) LIMIT 1",
    "SELECT 1 FROM users WHERE instr(COALESCE(avatar_url, ''), :link) OR instr(COALESCE(banner_url, ''), :link) "
    "LIMIT 1",
    "SELECT 1 FROM servers WHERE instr(COALESCE(icon_url, ''), :link) LIMIT 1",
]


def drop_unreferenced_files(backend, keys: set[str]) -> None:
    """Called after messages were deleted, with the keys they showed."""
    for key in keys:
        if any(backend.db.one(sql, {"link": f"/files/{key}"}) for sql in _REFERENCES):
            continue
        backend.db.run("DELETE FROM uploads WHERE key = ? AND completed_at IS NOT NULL", (key,))
        (_storage_dir(backend) / key).unlink(missing_ok=True)


async def _remove_partial_files(app: web.Application) -> None:
    # Left by a crash in the middle of an upload; no upload is running before the server starts.
    for partial in _storage_dir(app[BACKEND_KEY]).glob("*.part"):
        partial.unlink(missing_ok=True)


def setup(app: web.Application) -> None:
    app["ostrel.uploads_in_progress"] = set()
    app.on_startup.append(_remove_partial_files)
    app.router.add_post("/api/uploads/presign", presign)
    app.router.add_put("/storage/uploads/{key}", put_object)
    app.router.add_get("/files/{key}", get_object)
    app.router.add_get("/files/{key}/{name}", get_object)
