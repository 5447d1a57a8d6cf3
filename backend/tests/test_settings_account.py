"""Credential changes from the settings screen, seen from the account's other devices."""

from __future__ import annotations

import aiohttp
import pytest


async def login(api, email: str, password: str) -> dict:
    status, body = await api.call("POST", "/api/auth/login", body={"email": email, "password": password})
    assert status == 200, body
    return body


async def test_password_change_ends_every_other_session(api):
    reg = await api.register("alice", password="first-password")
    email = "alice@example.test"
    laptop = await login(api, email, "first-password")
    desk_socket = await api.socket(laptop["access_token"])
    await desk_socket.join(f"user:{reg['user']['id']}")

    status, fresh = await api.call("POST", "/api/users/me/password", reg["access_token"], {
        "current_password": "first-password", "password": "second-password",
        "password_confirmation": "second-password"})
    assert status == 200 and fresh["access_token"] and fresh["refresh_token"]

    # The other device: its access token, its refresh token and its socket are all gone.
    assert (await api.call("GET", "/api/users/me", laptop["access_token"]))[0] == 401
    status, _ = await api.call("POST", "/api/auth/refresh", body={"refresh_token": laptop["refresh_token"]})
    assert status == 401
    msg = await desk_socket.ws.receive(timeout=2)
    assert msg.type in (aiohttp.WSMsgType.CLOSE, aiohttp.WSMsgType.CLOSED, aiohttp.WSMsgType.CLOSING)

    # This device carries on with the pair it was handed; the old password no longer signs in.
    assert (await api.call("GET", "/api/users/me", fresh["access_token"]))[0] == 200
    status, renewed = await api.call("POST", "/api/auth/refresh", body={"refresh_token": fresh["refresh_token"]})
    assert status == 200 and renewed["access_token"]
    status, _ = await api.call("POST", "/api/auth/login", body={"email": email, "password": "first-password"})
    assert status == 401
    await login(api, email, "second-password")


@pytest.mark.parametrize("body, field", [
    ({"current_password": "first-password", "password": "short", "password_confirmation": "short"}, "password"),
    ({"current_password": "first-password", "password": "second-password",
      "password_confirmation": "other-password"}, "password_confirmation"),
    ({"password": "second-password", "password_confirmation": "second-password"}, "current_password"),
])
async def test_refused_password_change_names_the_field_and_keeps_sessions(api, body, field):
    reg = await api.register(password="first-password")
    status, answer = await api.call("POST", "/api/users/me/password", reg["access_token"], body)
    assert status == 422 and field in answer["details"] and answer["error"]
    assert (await api.call("GET", "/api/users/me", reg["access_token"]))[0] == 200


async def test_email_change_asks_for_the_password_and_refuses_a_taken_address(api):
    reg = await api.register("carol", password="first-password")
    await api.register("dave")
    token = reg["access_token"]
    status, body = await api.call("PATCH", "/api/users/me/email", token,
                                  {"email": "carol2@example.test", "current_password": "wrong-password"})
    assert status == 422 and "current_password" in body["details"]
    status, body = await api.call("PATCH", "/api/users/me/email", token,
                                  {"email": "dave@example.test", "current_password": "first-password"})
    assert status == 409 and body["details"]["email"]
    status, me = await api.call("PATCH", "/api/users/me/email", token,
                                {"email": " carol2@example.test ", "current_password": "first-password"})
    assert status == 200 and me["email"] == "carol2@example.test"
    status, me = await api.call("GET", "/api/users/me", token)
    assert me["email"] == "carol2@example.test"
