"""The Phoenix Channels socket: framing, authorization, presence and typing fan-out."""

from __future__ import annotations

import asyncio
import json

import aiohttp
import pytest

from ostrel_backend.community import add_member, create_server


@pytest.fixture
async def world(api):
    """Two members of one server, a stranger, and the ids of a channel inside and outside it."""
    alice = await api.register("alice")
    bob = await api.register("bob")
    mallory = await api.register("mallory")
    db = api.backend.db
    shared = create_server(db, alice["user"]["id"], "Shared")
    add_member(db, shared, bob["user"]["id"])
    elsewhere = create_server(db, mallory["user"]["id"], "Elsewhere")
    channel = db.scalar("SELECT id FROM channels WHERE server_id = ? AND type = 'text'", (shared,))
    foreign_channel = db.scalar("SELECT id FROM channels WHERE server_id = ?", (elsewhere,))
    return {"alice": alice, "bob": bob, "mallory": mallory, "server": shared, "elsewhere": elsewhere,
            "channel": channel, "foreign_channel": foreign_channel}


async def test_heartbeat_join_and_leave_replies(api, world):
    sock = await api.socket(world["alice"]["access_token"])
    ref = await sock.send("phoenix", "heartbeat")
    assert await sock.recv() == [None, ref, "phoenix", "phx_reply", {"status": "ok", "response": {}}]

    await sock.ws.send_str(f'["7", "7", "user:{world["alice"]["user"]["id"]}", "phx_join", {{}}]')
    assert await sock.recv() == ["7", "7", f"user:{world['alice']['user']['id']}", "phx_reply",
                                 {"status": "ok", "response": {}}]

    await sock.ws.send_str(f'[null, null, "user:{world["alice"]["user"]["id"]}", "phx_leave", {{}}]')
    frame = await sock.recv()
    assert frame[3] == "phx_reply" and frame[4]["status"] == "ok"
    await sock.close()


@pytest.mark.parametrize("topic,allowed", [
    ("user:{alice}", True),
    ("user:{bob}", False),
    ("server:{server}", True),
    ("server:{elsewhere}", False),
    ("channel:{channel}", True),
    ("channel:{foreign_channel}", False),
    ("channel:no-such-channel", False),
    ("server:", False),
    ("room:lobby", False),
])
async def test_join_authorization(api, world, topic, allowed):
    ids = {**world, "alice": world["alice"]["user"]["id"], "bob": world["bob"]["user"]["id"]}
    sock = await api.socket(world["alice"]["access_token"])
    _, reply = await sock.join(topic.format(**ids))
    if allowed:
        assert reply == {"status": "ok", "response": {}}
    else:
        assert reply == {"status": "error", "response": {"reason": "unauthorized"}}
    await sock.close()


@pytest.mark.parametrize("token", ["", "garbage", "expired", "revoked"])
async def test_socket_upgrade_refused_with_403(api, world, token):
    backend = api.backend
    alice = world["alice"]
    if token == "expired":
        session = backend.authenticate(alice["access_token"])["session_id"]
        token = backend.signer.access_token(alice["user"]["id"], session, ttl=-1)
    elif token == "revoked":
        token = alice["access_token"]
        await api.call("POST", "/api/auth/logout", token)
    with pytest.raises(aiohttp.WSServerHandshakeError) as refused:
        await api.client.ws_connect(f"/socket/websocket?token={token}&vsn=2.0.0")
    assert refused.value.status == 403


async def test_pushes_carry_the_join_ref_and_stop_after_leave(api, world):
    alice = world["alice"]
    topic = f"user:{alice['user']['id']}"
    sock = await api.socket(alice["access_token"])
    join_ref, _ = await sock.join(topic)

    await api.call("PATCH", "/api/users/me", alice["access_token"], {"status": 3})
    frame = await sock.recv_until(lambda f: f[3] == "presence_update")
    assert frame == [join_ref, None, topic, "presence_update",
                     {"user_id": alice["user"]["id"], "status": 3, "manual_status": 3}]

    await sock.send(topic, "phx_leave", join_ref=join_ref)
    await sock.recv_until(lambda f: f[3] == "phx_reply")
    await api.call("PATCH", "/api/users/me", alice["access_token"], {"status": 2})
    assert [f for f in await sock.sync() if f[3] == "presence_update"] == []
    await sock.close()


async def test_presence_follows_sockets_and_chosen_status(api, world):
    alice, bob = world["alice"], world["bob"]
    server_topic = f"server:{world['server']}"
    watcher = await api.socket(bob["access_token"])
    await watcher.join(server_topic)

    def presence(frame):
        return frame[3] == "presence_update" and frame[4]["user_id"] == alice["user"]["id"]

    first = await api.socket(alice["access_token"])
    assert (await watcher.recv_until(presence))[4]["status"] == 1
    second = await api.socket(alice["access_token"])
    await first.close()
    # One socket is still open: no offline event yet.
    assert [f for f in await watcher.sync() if presence(f)] == []
    await second.close()
    assert (await watcher.recv_until(presence))[4]["status"] == 0
    assert api.backend.db.scalar("SELECT last_seen_at FROM users WHERE id = ?", (alice["user"]["id"],))

    # Invisible: connecting announces nothing that reads as online, nor as a chosen invisible.
    await api.call("PATCH", "/api/users/me", alice["access_token"], {"status": 0})
    third = await api.socket(alice["access_token"])
    await third.sync()
    assert all(f[4]["status"] == 0 for f in await watcher.sync() if presence(f))
    await api.call("PATCH", "/api/users/me", alice["access_token"], {"status": 1})
    await third.close()
    offline = await watcher.recv_until(lambda f: presence(f) and f[4]["status"] == 0)
    third = await api.socket(alice["access_token"])
    await api.call("PATCH", "/api/users/me", alice["access_token"], {"status": 0})
    invisible = await watcher.recv_until(lambda f: presence(f) and f[4]["status"] == 0)
    assert invisible[4] == offline[4] == {"user_id": alice["user"]["id"], "status": 0, "manual_status": 0}
    await api.call("PATCH", "/api/users/me", alice["access_token"], {"status": 2})
    assert (await watcher.recv_until(presence))[4] == {"user_id": alice["user"]["id"], "status": 2,
                                                       "manual_status": 2}
    await third.close()
    await watcher.close()


async def test_typing_is_fanned_out_to_others_not_the_sender(api, world):
    topic = f"channel:{world['channel']}"
    alice = await api.socket(world["alice"]["access_token"])
    bob = await api.socket(world["bob"]["access_token"])
    bob_second_device = await api.socket(world["bob"]["access_token"])
    for sock in (alice, bob, bob_second_device):
        await sock.join(topic)

    ref = await bob.send(topic, "typing", {})
    assert (await bob.recv_until(lambda f: f[1] == ref))[4]["status"] == "ok"
    frame = await alice.recv_until(lambda f: f[3] == "typing")
    assert frame[1] is None and frame[2] == topic
    assert frame[4]["username"] == "bob" and frame[4]["user_id"] == world["bob"]["user"]["id"]
    assert [f for f in await bob.sync() if f[3] == "typing"] == []
    assert [f for f in await bob_second_device.sync() if f[3] == "typing"] == []
    for sock in (alice, bob, bob_second_device):
        await sock.close()


async def test_push_to_a_topic_not_joined_is_refused(api, world):
    sock = await api.socket(world["alice"]["access_token"])
    ref = await sock.send(f"channel:{world['channel']}", "typing", {})
    frame = await sock.recv_until(lambda f: f[1] == ref)
    assert frame[4] == {"status": "error", "response": {"reason": "unmatched topic"}}
    await sock.close()


async def test_malformed_frames_keep_the_connection(api, world):
    sock = await api.socket(world["alice"]["access_token"])
    for junk in ("not json", "{}", "[1, 2]", '[null, "1", "phoenix", "heartbeat", 5]'):
        await sock.ws.send_str(junk)
    assert await sock.sync() == []
    await sock.close()


async def test_logout_closes_that_sessions_sockets(api, world):
    alice = world["alice"]
    sock = await api.socket(alice["access_token"])
    await sock.sync()
    await api.call("POST", "/api/auth/logout", alice["access_token"])
    msg = await sock.ws.receive(timeout=2)
    assert msg.type in (aiohttp.WSMsgType.CLOSE, aiohttp.WSMsgType.CLOSED, aiohttp.WSMsgType.CLOSING)


async def test_frames_that_cannot_be_handled_are_ignored_like_other_garbage(api, world):
    sock = await api.socket(world["alice"]["access_token"])
    for junk in ('["1", "1", "server:\\udfff", "phx_join", {}]',
                 '[null, "2", "channel:\\ud800", "typing", {}]',
                 '["3", "3", "user:x", "phx_join", {"k": "\\udc00"}]',
                 "[" * 60_000,
                 "[" * 30_000 + "]" * 30_000):
        await sock.ws.send_str(junk)
    assert await sock.sync() == []
    _, reply = await sock.join(f"server:{world['server']}")
    assert reply["status"] == "ok"
    await sock.close()


def strict_json(text: str):
    def refuse(constant):
        raise ValueError(f"{constant} is not JSON")
    return json.loads(text, parse_constant=refuse)


async def test_replies_are_always_valid_json(api, world):
    sock = await api.socket(world["alice"]["access_token"])
    for frame in ('[NaN, NaN, "phoenix", "heartbeat", {}]', '[null, Infinity, "phoenix", "heartbeat", {}]',
                  '[null, 1e999, "phoenix", "heartbeat", {}]', '[null, "ok", "phoenix", "heartbeat", {}]'):
        await sock.ws.send_str(frame)
    frames = [strict_json((await sock.ws.receive(timeout=2)).data)]
    while frames[-1][1] != "ok":
        frames.append(strict_json((await sock.ws.receive(timeout=2)).data))
    # A reference that is not JSON makes the frame malformed: ignored, never echoed.
    assert [f[1] for f in frames] == ["ok"]
    await sock.close()


class TestShortAccessTokens:
    @pytest.fixture
    def settings(self, settings):
        settings.access_ttl = 1
        return settings

    async def test_a_socket_cannot_join_after_its_token_expired(self, api, world):
        status, login = await api.call("POST", "/api/auth/login",
                                       body={"email": world["alice"]["user"]["email"], "password": "correct horse"})
        sock = await api.socket(login["access_token"])
        _, reply = await sock.join(f"user:{world['alice']['user']['id']}")
        assert reply["status"] == "ok"
        await asyncio.sleep(1.1)
        _, reply = await sock.join(f"server:{world['server']}")
        assert reply == {"status": "error", "response": {"reason": "unauthorized"}}
        # Closed, so that the client connects again with its renewed token and joins its topics anew.
        msg = await sock.ws.receive(timeout=2)
        assert msg.type in (aiohttp.WSMsgType.CLOSE, aiohttp.WSMsgType.CLOSED, aiohttp.WSMsgType.CLOSING)
