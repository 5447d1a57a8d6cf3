"""Accounts: sign-up, sign-in, renewal, sign-out, password reset, and the error body contract."""

from __future__ import annotations

import asyncio
import logging
import re
import threading

import aiohttp
import pytest

USER_KEYS = {"id", "username", "email", "display_name", "avatar_url", "status_text", "status",
             "last_seen_at", "created_at"}


async def test_register_login_and_me_share_one_account(api):
    reg = await api.register("ada", password="s3cret-pass")
    assert set(reg) >= {"access_token", "refresh_token", "user"}
    assert USER_KEYS <= set(reg["user"])
    assert reg["user"]["username"] == "ada" and reg["user"]["display_name"] == "ada"
    assert reg["user"]["status"] == 1
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z", reg["user"]["created_at"])
    # Tokens go into a socket address unencoded, so they must be URL-safe as they are.
    assert re.fullmatch(r"[A-Za-z0-9_.\-]+", reg["access_token"])

    status, login = await api.call("POST", "/api/auth/login",
                                   body={"email": "ADA@example.test", "password": "s3cret-pass"})
    assert status == 200
    assert login["user"]["id"] == reg["user"]["id"]
    assert login["access_token"] != reg["access_token"]

    status, me = await api.call("GET", "/api/users/me", login["access_token"])
    assert status == 200 and me["id"] == reg["user"]["id"] and me["email"] == "ada@example.test"


@pytest.mark.parametrize("method,path,body,auth,status,field", [
    ("POST", "/api/auth/register", {"email": "nope", "username": "okname", "password": "longenough"}, False, 422, "email"),
    ("POST", "/api/auth/register", {"email": "a@b.c", "username": "ab", "password": "longenough"}, False, 422, "username"),
    ("POST", "/api/auth/register", {"email": "a@b.c", "username": "has-dash", "password": "longenough"}, False, 422, "username"),
    ("POST", "/api/auth/register", {"email": "a@b.c", "username": "okname", "password": "short"}, False, 422, "password"),
    ("POST", "/api/auth/register", {"email": "a@b.c", "username": 42, "password": "longenough"}, False, 422, "username"),
    ("POST", "/api/auth/register", "not json", False, 422, "body"),
    ("POST", "/api/auth/register", [1, 2], False, 422, "body"),
    ("POST", "/api/auth/login", {"email": "a@b.c"}, False, 422, "password"),
    ("POST", "/api/auth/login", {"email": "ghost@example.test", "password": "whatever1"}, False, 401, None),
    ("POST", "/api/auth/refresh", {"refresh_token": "rt_made_up"}, False, 401, None),
    ("POST", "/api/auth/refresh", {}, False, 422, "refresh_token"),
    ("POST", "/api/auth/forgot-password", {"email": "no-at-sign"}, False, 422, "email"),
    ("GET", "/api/users/me", None, False, 401, None),
    ("PATCH", "/api/users/me", {"status": 7}, True, 422, "status"),
    ("PATCH", "/api/users/me", {"display_name": ""}, True, 422, "display_name"),
    ("PATCH", "/api/users/me", {"avatar_url": "javascript:alert(1)"}, True, 422, "avatar_url"),
    ("GET", "/api/no/such/route", None, True, 404, None),
    ("DELETE", "/api/auth/login", None, False, 405, None),
])
async def test_refusals_carry_an_error_text_and_field_details(api, method, path, body, auth, status, field):
    token = (await api.register())["access_token"] if auth else None
    got, payload = await api.call(method, path, token, body)
    assert got == status
    assert isinstance(payload, dict) and isinstance(payload["error"], str) and payload["error"]
    if field is not None:
        messages = payload["details"][field]
        assert isinstance(messages, list) and messages and all(isinstance(m, str) and m for m in messages)


@pytest.mark.parametrize("header", ["Bearer garbage", "Bearer ", "Basic abc", "Bearer a.b"])
async def test_bad_bearer_is_refused_with_json(api, header):
    resp = await api.client.get("/api/users/me", headers={"Authorization": header})
    assert resp.status == 401
    assert (await resp.json())["error"]


async def test_tampered_access_token_is_refused(api):
    token = (await api.register())["access_token"]
    body, mac = token.split(".")
    forged = body[:-2] + ("A" if body[-2] != "A" else "B") + body[-1] + "." + mac
    assert (await api.call("GET", "/api/users/me", forged))[0] == 401


@pytest.mark.parametrize("email,username,field", [
    ("Taken@Example.test", "fresh_name", "email"),
    ("fresh@example.test", "TAKEN", "username"),
])
async def test_taken_email_or_username_is_a_conflict(api, email, username, field):
    await api.register("taken")
    status, body = await api.call("POST", "/api/auth/register",
                                  body={"email": email, "username": username, "password": "longenough"})
    assert status == 409 and body["error"] and field in body["details"]


async def test_refresh_rotates_and_a_reused_token_ends_the_session(api):
    reg = await api.register()
    status, first = await api.call("POST", "/api/auth/refresh", body={"refresh_token": reg["refresh_token"]})
    assert status == 200
    assert first["refresh_token"] != reg["refresh_token"] and first["user"]["id"] == reg["user"]["id"]
    assert (await api.call("GET", "/api/users/me", first["access_token"]))[0] == 200

    # Replaying the old token is refused, and because someone evidently copied it, the whole
    # session ends: the token issued by the rotation no longer works either.
    assert (await api.call("POST", "/api/auth/refresh", body={"refresh_token": reg["refresh_token"]}))[0] == 401
    assert (await api.call("POST", "/api/auth/refresh", body={"refresh_token": first["refresh_token"]}))[0] == 401
    assert (await api.call("GET", "/api/users/me", first["access_token"]))[0] == 401
    # Another device of the same user is not affected.
    status, _ = await api.call("POST", "/api/auth/login",
                               body={"email": reg["user"]["email"], "password": "correct horse"})
    assert status == 200


async def test_concurrent_refreshes_with_one_token_yield_one_new_pair(api):
    reg = await api.register()
    results = await asyncio.gather(*[
        api.call("POST", "/api/auth/refresh", body={"refresh_token": reg["refresh_token"]}) for _ in range(3)])
    assert sorted(status for status, _ in results) == [200, 401, 401]


class TestShortLifetimes:
    @pytest.fixture
    def settings(self, settings):
        settings.access_ttl = 1
        settings.refresh_ttl = 2
        return settings

    async def test_access_token_expires_and_is_renewed_then_refresh_token_expires(self, api):
        renewed_later = await api.register()
        expiring = await api.register()
        await asyncio.sleep(1.1)
        assert (await api.call("GET", "/api/users/me", renewed_later["access_token"]))[0] == 401
        status, fresh = await api.call("POST", "/api/auth/refresh",
                                       body={"refresh_token": renewed_later["refresh_token"]})
        assert status == 200
        assert (await api.call("GET", "/api/users/me", fresh["access_token"]))[0] == 200

        await asyncio.sleep(1.0)
        status, body = await api.call("POST", "/api/auth/refresh", body={"refresh_token": expiring["refresh_token"]})
        assert status == 401 and "expired" in body["error"].lower()


async def test_logout_revokes_access_and_refresh(api):
    reg = await api.register()
    other = await api.call("POST", "/api/auth/login",
                           body={"email": reg["user"]["email"], "password": "correct horse"})
    assert (await api.call("POST", "/api/auth/logout", reg["access_token"]))[0] == 200
    assert (await api.call("GET", "/api/users/me", reg["access_token"]))[0] == 401
    assert (await api.call("POST", "/api/auth/refresh", body={"refresh_token": reg["refresh_token"]}))[0] == 401
    # Only that session ended.
    assert (await api.call("GET", "/api/users/me", other[1]["access_token"]))[0] == 200
    assert (await api.call("POST", "/api/auth/logout"))[0] == 401


async def test_forgot_password_logs_a_working_link_and_nothing_secret(api, caplog):
    caplog.set_level(logging.DEBUG)
    reg = await api.register("forgetful", password="old-password")
    unknown = await api.call("POST", "/api/auth/forgot-password", body={"email": "nobody@example.test"})
    known = await api.call("POST", "/api/auth/forgot-password", body={"email": "forgetful@example.test"})
    assert unknown == known and known[0] == 202  # no hint which addresses exist

    links = re.findall(r"reset-password\?token=([A-Za-z0-9_\-]+)", caplog.text)
    assert len(links) == 1
    status, _ = await api.call("POST", "/api/auth/reset-password", body={"token": links[0], "password": "new-password"})
    assert status == 200
    assert (await api.call("GET", "/api/users/me", reg["access_token"]))[0] == 401
    assert (await api.call("POST", "/api/auth/login",
                           body={"email": "forgetful@example.test", "password": "old-password"}))[0] == 401
    assert (await api.call("POST", "/api/auth/login",
                           body={"email": "forgetful@example.test", "password": "new-password"}))[0] == 200
    # A link works once.
    assert (await api.call("POST", "/api/auth/reset-password",
                           body={"token": links[0], "password": "third-password"}))[0] == 400
    for secret in ("old-password", "new-password", reg["refresh_token"], reg["access_token"]):
        assert secret not in caplog.text


async def test_password_is_stored_as_argon2id(api):
    reg = await api.register("hashy", password="plain-text-pw")
    stored = api.backend.db.scalar("SELECT password_hash FROM users WHERE id = ?", (reg["user"]["id"],))
    assert stored.startswith("$argon2id$") and "plain-text-pw" not in stored
    refresh_rows = api.backend.db.all("SELECT token_hash FROM refresh_tokens")
    assert all(reg["refresh_token"] != row["token_hash"] for row in refresh_rows)


async def test_repeated_failed_sign_ins_are_slowed_down(api):
    reg = await api.register()
    email = reg["user"]["email"]
    for _ in range(10):
        assert (await api.call("POST", "/api/auth/login", body={"email": email, "password": "wrong-guess"}))[0] == 401
    status, body = await api.call("POST", "/api/auth/login", body={"email": email, "password": "correct horse"})
    assert status == 429 and body["error"]


async def test_profile_edit_and_password_change(api):
    reg = await api.register("editor", password="first-password")
    token = reg["access_token"]
    status, me = await api.call("PATCH", "/api/users/me", token, {
        "display_name": "  Ed Itor ", "status_text": "", "bio": "hello", "avatar_url": "https://x.test/a.png"})
    assert status == 200
    assert (me["display_name"], me["status_text"], me["bio"], me["avatar_url"]) == \
        ("Ed Itor", None, "hello", "https://x.test/a.png")

    status, body = await api.call("POST", "/api/users/me/password", token, {
        "current_password": "wrong", "password": "second-password", "password_confirmation": "second-password"})
    assert status == 422 and "current_password" in body["details"]
    status, body = await api.call("POST", "/api/users/me/password", token, {
        "current_password": "first-password", "password": "second-password",
        "password_confirmation": "second-password"})
    assert status == 200 and body["access_token"] and body["refresh_token"]
    assert (await api.call("GET", "/api/users/me", token))[0] == 401
    assert (await api.call("GET", "/api/users/me", body["access_token"]))[0] == 200


async def login_from(api, address: str, body: dict) -> tuple[int, dict]:
    """A sign-in from another loopback address, as a second machine would make it."""
    connector = aiohttp.TCPConnector(local_addr=(address, 0))
    async with aiohttp.ClientSession(connector=connector) as session:
        async with session.post(api.client.make_url("/api/auth/login"), json=body) as resp:
            return resp.status, await resp.json()


async def test_concurrent_wrong_guesses_cannot_outrun_the_limit(api):
    reg = await api.register()
    email = reg["user"]["email"]
    results = await asyncio.gather(*[
        api.call("POST", "/api/auth/login", body={"email": email, "password": f"wrong-guess-{i}"}) for i in range(60)])
    statuses = [status for status, _ in results]
    # Only as many guesses as the limit allows reach the password check, however many arrive at once.
    assert statuses.count(401) == 10 and statuses.count(429) == 50
    status, body = await api.call("POST", "/api/auth/login", body={"email": email, "password": "correct horse"})
    assert status == 429 and body["error"]


async def test_current_password_checks_share_the_sign_in_limit(api):
    reg = await api.register(password="first-password")
    token, email = reg["access_token"], reg["user"]["email"]
    for i in range(5):
        status, _ = await api.call("POST", "/api/users/me/password", token, {
            "current_password": f"guess-{i}", "password": "second-password", "password_confirmation": "second-password"})
        assert status == 422
        status, _ = await api.call("PATCH", "/api/users/me/email", token,
                                   {"email": "new@example.test", "current_password": f"guess-{i}"})
        assert status == 422
    for method, path, body in [
        ("PATCH", "/api/users/me/email", {"email": "new@example.test", "current_password": "first-password"}),
        ("POST", "/api/users/me/password", {"current_password": "first-password", "password": "second-password",
                                            "password_confirmation": "second-password"}),
        ("POST", "/api/auth/login", {"email": email, "password": "first-password"}),
    ]:
        status, answer = await api.call(method, path, token, body)
        assert status == 429 and answer["error"]


class TestAddressLimit:
    @pytest.fixture
    def settings(self, settings):
        settings.signin_address_limit = 5
        return settings

    async def test_failures_across_accounts_block_the_address_not_others(self, api):
        reg = await api.register(password="right-password")
        right = {"email": reg["user"]["email"], "password": "right-password"}
        results = await asyncio.gather(*[
            api.call("POST", "/api/auth/login", body={"email": f"ghost{i}@example.test", "password": "spray-guess"})
            for i in range(12)])
        assert sorted(status for status, _ in results) == [401] * 5 + [429] * 7
        assert (await api.call("POST", "/api/auth/login", body=right))[0] == 429
        status, body = await login_from(api, "127.0.0.2", right)
        assert status == 200 and body["user"]["id"] == reg["user"]["id"]


class CountingHasher:
    """Wraps the argon2 hasher to see how many hashes run at the same moment."""

    def __init__(self, inner):
        self.inner = inner
        self.running = 0
        self.peak = 0
        self.lock = threading.Lock()

    def _counted(self, work, *args):
        with self.lock:
            self.running += 1
            self.peak = max(self.peak, self.running)
        try:
            return work(*args)
        finally:
            with self.lock:
                self.running -= 1

    def hash(self, *args):
        return self._counted(self.inner.hash, *args)

    def verify(self, *args):
        return self._counted(self.inner.verify, *args)


class TestPasswordWork:
    @pytest.fixture
    def settings(self, settings):
        settings.argon2_memory_kib = 8 * 1024  # long enough per hash that a queue forms
        settings.argon2_concurrency = 2
        return settings

    async def test_a_burst_of_unknown_addresses_cannot_starve_a_real_sign_in(self, api):
        reg = await api.register(password="right-password")
        counting = CountingHasher(api.backend.passwords._hasher)
        api.backend.passwords._hasher = counting
        finished: list[int] = []

        async def probe(i):
            status, _ = await login_from(api, "127.0.0.2", {"email": f"nobody{i}@example.test", "password": "x" * 12})
            finished.append(status)
            return status

        burst = [asyncio.create_task(probe(i)) for i in range(40)]
        await asyncio.wait(burst, return_when=asyncio.FIRST_COMPLETED)
        status, _ = await api.call("POST", "/api/auth/login",
                                   body={"email": reg["user"]["email"], "password": "right-password"})
        done_before_real = len(finished)
        assert status == 200
        assert sorted(set(await asyncio.gather(*burst))) == [401]
        # The real sign-in waited for a free hashing slot, not for the whole burst.
        assert done_before_real < 20
        assert counting.peak <= 2


async def test_reset_links_are_single_use_and_end_with_a_completed_reset(api, caplog):
    caplog.set_level(logging.WARNING)
    await api.register("twolinks", password="old-password")
    for _ in range(2):
        await api.call("POST", "/api/auth/forgot-password", body={"email": "twolinks@example.test"})
    older, newer = re.findall(r"reset-password\?token=([A-Za-z0-9_\-]+)", caplog.text)
    results = await asyncio.gather(*[
        api.call("POST", "/api/auth/reset-password", body={"token": newer, "password": f"new-password-{i}"})
        for i in range(5)])
    assert sorted(status for status, _ in results) == [200, 400, 400, 400, 400]
    winner = next(i for i, (status, _) in enumerate(results) if status == 200)
    # The completed reset ended the other outstanding link as well.
    status, body = await api.call("POST", "/api/auth/reset-password", body={"token": older, "password": "late-password"})
    assert status == 400 and body["error"] == "This reset link is invalid or has expired"
    for i, expected in ((winner, 200), ((winner + 1) % 5, 401)):
        assert (await api.call("POST", "/api/auth/login",
                               body={"email": "twolinks@example.test", "password": f"new-password-{i}"}))[0] == expected


@pytest.mark.parametrize("method,path,body,field", [
    ("POST", "/api/auth/register", '{"email": "a\\udfff@b.c", "username": "okname", "password": "longenough"}',
     "email"),
    ("PATCH", "/api/users/me", '{"display_name": "Ada \\ud800"}', "display_name"),
    ("POST", "/api/uploads/presign", '{"filename": "\\udfff.png", "content_type": "image/png"}', "filename"),
    ("POST", "/api/channels/{channel}/messages", '{"content": "hi \\udfff", "nonce": "n"}', "content"),
    ("POST", "/api/auth/login", "[" * 100_000, "body"),
    ("PATCH", "/api/users/me", '{"bio": ' + '{"a": ' * 50_000 + "1" + "}" * 50_001, "body"),
], ids=["surrogate-email", "surrogate-display-name", "surrogate-filename", "surrogate-content", "nested-array",
        "nested-object"])
async def test_text_that_cannot_be_stored_is_refused_as_invalid(api, method, path, body, field):
    reg = await api.register()
    token = reg["access_token"]
    status, created = await api.call("POST", "/api/servers", token, {"name": "Room"})
    channel = api.backend.db.scalar("SELECT id FROM channels WHERE server_id = ? AND type = 'text'",
                                    (created["server"]["id"],))
    status, answer = await api.call(method, path.format(channel=channel), token, body)
    assert status == 422 and answer["error"] and field in answer["details"]
    assert api.backend.db.scalar("SELECT COUNT(*) FROM messages") == 0
