"""Presigned uploads: the grant, the storage PUT and serving the bytes back."""

from __future__ import annotations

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
