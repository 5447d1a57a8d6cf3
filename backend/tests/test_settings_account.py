"""Credential changes from the settings screen, seen from the account's other devices."""

from __future__ import annotations

import aiohttp
import pytest

from ostrel_backend.community import add_member, create_server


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


async def test_profile_change_reaches_every_screen_that_shows_the_user(api):
    """alice shares a server with bob, is friends with carol and blocked dave (who still shares the server)."""
    alice, bob, carol, dave = [await api.register(name) for name in ("alice", "bob", "carol", "dave")]
    server = create_server(api.backend.db, alice["user"]["id"], "Shared")
    for member in (bob, dave):
        add_member(api.backend.db, server, member["user"]["id"])
    status, sent = await api.call("POST", "/api/friends/request", alice["access_token"], {"username": "carol"})
    assert status in (200, 201), sent
    await api.call("POST", f"/api/friends/{sent['friendship_id']}/accept", carol["access_token"])
    await api.call("PATCH", "/api/users/me", alice["access_token"], {"status_text": "busy"})
    assert (await api.call("POST", "/api/friends/block", alice["access_token"], {"user_id": dave["user"]["id"]}))[0] == 200
    alice_id = alice["user"]["id"]
    sockets = {}
    for name, who, topic in (("bob", bob, f"server:{server}"), ("dave", dave, f"server:{server}"),
                             ("carol", carol, f"user:{carol['user']['id']}"), ("own", alice, f"user:{alice_id}")):
        sockets[name] = await api.socket(who["access_token"])
        await sockets[name].join(topic)
    alice_sock = await api.socket(alice["access_token"])  # alice online: a blocked viewer must still read offline
    await alice_sock.sync()

    change = {"display_name": "Alice B", "avatar_url": "http://cdn.example/a.png"}
    status, me = await api.call("PATCH", "/api/users/me", alice["access_token"], change)
    assert status == 200 and me["display_name"] == "Alice B"

    for name in ("bob", "dave"):
        event = await sockets[name].recv_until(lambda f: f[3] == "member_updated")
        assert event[2] == f"server:{server}" and event[4]["server_id"] == server
        member = event[4]["member"]
        assert (member["user_id"], member["display_name"], member["avatar_url"]) == (alice_id, *change.values())
        assert (member["status"] == 0) == (name == "dave"), name
    event = await sockets["carol"].recv_until(lambda f: f[3] == "user_updated")
    assert event[4]["user"]["id"] == alice_id and event[4]["user"]["avatar_url"] == change["avatar_url"]
    assert event[4]["user"]["status_text"] == "busy" and "email" not in event[4]["user"]
    event = await sockets["own"].recv_until(lambda f: f[3] == "user_updated")
    assert event[4]["user"]["display_name"] == "Alice B" and event[4]["user"]["email"]

    # The bio is not on a member row: friends hear it, the server topic stays quiet. The same
    # values again announce nothing.
    await api.call("PATCH", "/api/users/me", alice["access_token"], {"bio": "hello"})
    for name in ("carol", "own"):
        assert (await sockets[name].recv_until(lambda f: f[3] == "user_updated"))[4]["user"]["id"] == alice_id
    await api.call("PATCH", "/api/users/me", alice["access_token"], change)
    for sock in sockets.values():
        assert not [f for f in await sock.sync() if f[3] in ("member_updated", "user_updated")]
        await sock.close()
    await alice_sock.close()
