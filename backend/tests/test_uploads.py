"""Presigned uploads: the grant, the storage PUT and serving the bytes back."""

from __future__ import annotations

import asyncio
from urllib.parse import urlsplit

import pytest

from ostrel_backend.util import now


async def presign(api, token, filename="cat.png", content_type="image/png"):
    status, body = await api.call("POST", "/api/uploads/presign", token,
                                  {"filename": filename, "content_type": content_type})
    assert status == 200, body
    return body


def local(url: str) -> str:
    parts = urlsplit(url)
    return parts.path + (f"?{parts.query}" if parts.query else "")


async def put(api, url, data: bytes, content_type="image/png", **kw):
    resp = await api.client.put(local(url), data=data, headers={"Content-Type": content_type}, **kw)
    return resp.status, await resp.json()


async def test_presign_put_and_fetch_round_trip(api):
    user = await api.register()
    grant = await presign(api, user["access_token"])
    base = f"http://127.0.0.1:{api.client.server.port}"
    assert grant["upload_url"].startswith(base + "/") and grant["public_url"].startswith(base + "/")
    assert grant["max_bytes"] == 25 * 1024 * 1024

    payload = bytes(range(256)) * 40
    status, body = await put(api, grant["upload_url"], payload)
    assert status == 200 and body["size_bytes"] == len(payload)

    resp = await api.client.get(local(grant["public_url"]))
    assert resp.status == 200
    assert resp.headers["Content-Type"] == "image/png"
    assert await resp.read() == payload


async def test_empty_file_is_stored(api):
    user = await api.register()
    grant = await presign(api, user["access_token"], "empty.txt", "text/plain")
    assert (await put(api, grant["upload_url"], b"", "text/plain"))[0] == 200
    resp = await api.client.get(local(grant["public_url"]))
    assert resp.status == 200 and await resp.read() == b""


async def test_presign_needs_a_user_and_a_valid_body(api):
    assert (await api.call("POST", "/api/uploads/presign", None, {"filename": "a", "content_type": "a/b"}))[0] == 401
    user = await api.register()
    status, body = await api.call("POST", "/api/uploads/presign", user["access_token"],
                                  {"filename": "", "content_type": "not a type"})
    assert status == 422 and set(body["details"]) == {"filename", "content_type"}


@pytest.mark.parametrize("case,expected", [
    ("tampered", 403), ("other_key", 403), ("no_grant", 403), ("wrong_type", 403), ("expired", 403), ("reused", 409),
])
async def test_storage_put_refusals(api, case, expected):
    user = await api.register()
    grant = await presign(api, user["access_token"])
    other = await presign(api, user["access_token"])
    url, content_type = grant["upload_url"], "image/png"
    if case == "tampered":
        url = url[:-3] + ("AAA" if not url.endswith("AAA") else "BBB")
    elif case == "other_key":
        url = grant["upload_url"].split("?")[0] + "?" + other["upload_url"].split("?")[1]
    elif case == "no_grant":
        url = url.split("?")[0]
    elif case == "wrong_type":
        content_type = "text/html"
    elif case == "expired":
        signed = api.backend.signer.sign("upload", {"key": grant["key"], "ct": "image/png", "max": 10,
                                                     "exp": now() - 1})
        url = url.split("?")[0] + "?grant=" + signed
    elif case == "reused":
        assert (await put(api, url, b"first"))[0] == 200
    status, body = await put(api, url, b"bytes", content_type)
    assert status == expected and body["error"]


class TestSmallLimit:
    @pytest.fixture
    def settings(self, settings):
        settings.max_upload_bytes = 1024
        return settings

    async def test_limit_is_inclusive_and_oversize_is_413(self, api):
        user = await api.register()
        exact = await presign(api, user["access_token"])
        assert (await put(api, exact["upload_url"], b"x" * 1024))[0] == 200

        declared = await presign(api, user["access_token"])
        assert (await put(api, declared["upload_url"], b"x" * 1025))[0] == 413

        async def stream():  # no Content-Length: the limit is enforced while reading
            for _ in range(5):
                yield b"y" * 300

        streamed = await presign(api, user["access_token"])
        status, body = await put(api, streamed["upload_url"], stream())
        assert status == 413 and body["error"]
        assert (await api.client.get(local(streamed["public_url"]))).status == 404
        leftovers = [p.name for p in (api.backend.settings.data_dir / "uploads").iterdir()]
        assert leftovers == [exact["key"]]


async def test_file_names_never_reach_the_file_system(api):
    user = await api.register()
    grant = await presign(api, user["access_token"], "../../escape.sh", "text/plain")
    assert ".." not in grant["public_url"]
    assert (await put(api, grant["upload_url"], b"echo hi", "text/plain"))[0] == 200
    data_dir = api.backend.settings.data_dir
    assert not (data_dir.parent / "escape.sh").exists() and not (data_dir / "escape.sh").exists()
    assert (data_dir / "uploads" / grant["key"]).read_bytes() == b"echo hi"


async def test_active_content_is_served_as_a_sandboxed_download(api):
    user = await api.register()
    grant = await presign(api, user["access_token"], "page.html", "text/html")
    assert (await put(api, grant["upload_url"], b"<script>alert(1)</script>", "text/html"))[0] == 200
    resp = await api.client.get(local(grant["public_url"]))
    assert resp.headers["Content-Type"].startswith("text/html")
    assert resp.headers["Content-Disposition"].startswith("attachment")
    assert "sandbox" in resp.headers["Content-Security-Policy"]
    assert resp.headers["X-Content-Type-Options"] == "nosniff"


async def test_one_grant_used_by_two_puts_at_once_stores_one_body(api):
    user = await api.register()
    grant = await presign(api, user["access_token"], "race.txt", "text/plain")
    partial = api.backend.settings.data_dir / "uploads" / f"{grant['key']}.part"

    async def slowly():
        for _ in range(4):
            yield b"a" * 1000
            await asyncio.sleep(0.05)

    async def while_the_first_is_arriving():
        while not partial.exists():
            await asyncio.sleep(0.005)
        return await put(api, grant["upload_url"], b"b" * 10, "text/plain")

    first, second = await asyncio.gather(put(api, grant["upload_url"], slowly(), "text/plain"),
                                         while_the_first_is_arriving())
    assert (first[0], second[0]) == (200, 409) and second[1]["error"]
    resp = await api.client.get(local(grant["public_url"]))
    assert resp.status == 200 and await resp.read() == b"a" * 4000
    leftovers = [p.name for p in (api.backend.settings.data_dir / "uploads").iterdir()]
    assert leftovers == [grant["key"]]


class TestLeftoversOfACrash:
    @pytest.fixture
    def settings(self, settings):
        uploads = settings.data_dir / "uploads"
        uploads.mkdir(parents=True)
        (uploads / ("0" * 32 + ".part")).write_bytes(b"half a file")
        (uploads / ("1" * 32)).write_bytes(b"a whole file")
        return settings

    async def test_partial_uploads_are_removed_at_start(self, api):
        uploads = api.backend.settings.data_dir / "uploads"
        assert sorted(p.name for p in uploads.iterdir()) == ["1" * 32]


async def test_a_file_goes_with_its_last_message(api):
    owner = await api.register()
    token = owner["access_token"]
    server = (await api.call("POST", "/api/servers", token, {"name": "Files"}))[1]["server"]
    channel = api.backend.db.scalar("SELECT id FROM channels WHERE server_id = ? AND type = 'text'", (server["id"],))

    async def post(content, **extra):
        status, body = await api.call("POST", f"/api/channels/{channel}/messages", token, {"content": content, **extra})
        assert status == 201, body
        return body

    async def served(grant):
        return (await api.client.get(local(grant["public_url"]))).status

    shared = await presign(api, token)
    assert (await put(api, shared["upload_url"], b"png bytes"))[0] == 200
    first = await post(f"![cat.png]({shared['public_url']})")
    second = await post(f"the same picture again: {shared['public_url']}")
    assert (await api.call("DELETE", f"/api/messages/{first['id']}", token))[0] == 200
    assert await served(shared) == 200
    assert (await api.call("DELETE", f"/api/messages/{second['id']}", token))[0] == 200
    assert await served(shared) == 404

    attached = await presign(api, token, "notes.txt", "text/plain")
    assert (await put(api, attached["upload_url"], b"notes", "text/plain"))[0] == 200
    await post("see attachment", attachment_keys=[attached["key"]])
    resp = await api.client.get(local(attached["public_url"]))
    # Revalidated, not kept for a year: a deleted file must not live on in caches.
    assert resp.status == 200 and "immutable" not in resp.headers["Cache-Control"]
    assert (await api.call("DELETE", f"/api/servers/{server['id']}", token))[0] == 200
    assert await served(attached) == 404
    assert sorted(p.name for p in (api.backend.settings.data_dir / "uploads").iterdir()) == []
