"""Voice: media access tokens, presence in voice channels and its realtime fan-out."""

from __future__ import annotations

import asyncio
import base64
import hashlib
import hmac
import json
import time

import pytest

from ostrel_backend.community import add_member, create_server
from ostrel_backend.config import Settings, parse_args

GRACE = 1.0  # short, yet long enough for a busy machine to answer within half of it


@pytest.fixture
def settings(tmp_path) -> Settings:
    return Settings(data_dir=tmp_path / "data", argon2_time_cost=1, argon2_memory_kib=1024,
                    media_url="ws://127.0.0.1:7999", media_api_key="key-under-test",
                    media_api_secret="secret-under-test-0123456789abcdef", voice_disconnect_grace=GRACE)


@pytest.fixture
async def world(api):
    """alice owns a server with two voice channels and a text channel; bob is a member, mallory is not."""
    alice = await api.register("alice")
    bob = await api.register("bob")
    mallory = await api.register("mallory")
    db = api.backend.db
    server = create_server(db, alice["user"]["id"], "Gaming", template="gaming")
    add_member(db, server, bob["user"]["id"])
    voice = {row["name"]: row["id"] for row in
             db.all("SELECT id, name FROM channels WHERE server_id = ? AND type = 'voice'", (server,))}
    text = db.scalar("SELECT id FROM channels WHERE server_id = ? AND type = 'text' LIMIT 1", (server,))
    return {"alice": alice, "bob": bob, "mallory": mallory, "server": server,
            "lobby": voice["Lobby"], "squad": voice["Squad"], "text": text}


def tok(world, name: str) -> str:
    return world[name]["access_token"]


def uid(world, name: str) -> str:
    return world[name]["user"]["id"]


def decode_jwt(token: str, secret: str) -> dict:
    def unpad(part: str) -> bytes:
        return base64.urlsafe_b64decode(part + "=" * (-len(part) % 4))

    head, body, signature = token.split(".")
    assert json.loads(unpad(head)) == {"alg": "HS256", "typ": "JWT"}
    expected = hmac.new(secret.encode(), f"{head}.{body}".encode(), hashlib.sha256).digest()
    assert hmac.compare_digest(unpad(signature), expected), "signature does not verify with the API secret"
    return json.loads(unpad(body))


async def voice_users(api, world, who: str, channel: str) -> list[dict]:
    status, body = await api.call("GET", f"/api/voice/channel/{world[channel]}/users", tok(world, who))
    assert status == 200, body
    return body["users"]


async def next_voice_event(sock, topic: str, timeout: float = 2.0) -> dict:
    frame = await sock.recv_until(lambda f: f[2] == topic and f[3] == "voice_state_update", timeout)
    return frame[4]


async def test_token_is_a_livekit_style_jwt_for_the_member(api, world):
    before = int(time.time())
    status, body = await api.call("POST", "/api/voice/token", tok(world, "bob"), {"channel_id": world["lobby"]})
    assert status == 200, body
    assert body["url"] == "ws://127.0.0.1:7999"
    claims = decode_jwt(body["token"], "secret-under-test-0123456789abcdef")
    assert claims["iss"] == "key-under-test"
    assert claims["sub"] == uid(world, "bob")
    assert claims["name"] == world["bob"]["user"]["display_name"]
    assert claims["video"] == {"room": world["lobby"], "roomJoin": True, "canPublish": True,
                               "canSubscribe": True, "canPublishData": True}
    assert before <= claims["nbf"] <= int(time.time())
    assert claims["exp"] - claims["nbf"] == api.backend.settings.media_token_ttl
    # Asking for a token is not joining: nobody is listed yet.
    assert await voice_users(api, world, "alice", "lobby") == []


@pytest.mark.parametrize("method,path,who,body,status", [
    ("POST", "/api/voice/token", "mallory", {"channel_id": "lobby"}, 403),
    ("POST", "/api/voice/token", "bob", {"channel_id": "text"}, 400),
    ("POST", "/api/voice/token", "bob", {"channel_id": "no-such-channel"}, 404),
    ("POST", "/api/voice/token", "bob", {}, 422),
    ("POST", "/api/voice/token", "bob", {"channel_id": 7}, 422),
    ("POST", "/api/voice/token", None, {"channel_id": "lobby"}, 401),
    ("POST", "/api/voice/join", "mallory", {"channel_id": "lobby"}, 403),
    ("POST", "/api/voice/join", "bob", {"channel_id": "text"}, 400),
    ("POST", "/api/voice/join", "bob", None, 422),
    ("GET", "/api/voice/channel/lobby/users", "mallory", None, 403),
    ("GET", "/api/voice/channel/text/users", "bob", None, 400),
    ("GET", "/api/voice/channel/lobby/users", None, None, 401),
    ("POST", "/api/voice/leave", None, None, 401),
])
async def test_voice_requests_refused(api, world, method, path, who, body, status):
    def resolve(value):
        return world.get(value, value) if isinstance(value, str) else value

    path = path.replace("/lobby/", f"/{world['lobby']}/").replace("/text/", f"/{world['text']}/")
    if isinstance(body, dict):
        body = {key: resolve(value) for key, value in body.items()}
    got, answer = await api.call(method, path, tok(world, who) if who else None, body)
    assert got == status, answer
    assert isinstance(answer["error"], str) and answer["error"]
    # A refused join leaves nobody behind.
    assert api.backend.voice.states == {}


async def test_join_state_and_leave_are_listed_and_told_to_channel_readers(api, world):
    topic = f"channel:{world['lobby']}"
    watcher = await api.socket(tok(world, "alice"))
    assert (await watcher.join(topic))[1]["status"] == "ok"
    outsider = await api.socket(tok(world, "mallory"))
    assert (await outsider.join(topic))[1] == {"status": "error", "response": {"reason": "unauthorized"}}

    status, _ = await api.call("POST", "/api/voice/join", tok(world, "bob"), {"channel_id": world["lobby"]})
    assert status == 200
    event = await next_voice_event(watcher, topic)
    assert event["user_id"] == uid(world, "bob") and event["channel_id"] == world["lobby"]
    assert event["action"] == "joined" and event["connected"] is True
    [entry] = await voice_users(api, world, "alice", "lobby")
    assert {k: entry[k] for k in ("user_id", "username", "display_name", "muted", "deafened", "streaming")} == {
        "user_id": uid(world, "bob"), "username": "bob", "display_name": world["bob"]["user"]["display_name"],
        "muted": False, "deafened": False, "streaming": False}

    status, body = await api.call("PATCH", "/api/voice/state", tok(world, "bob"), {"muted": True, "deafened": True})
    assert status == 200, body
    event = await next_voice_event(watcher, topic)
    assert (event["action"], event["muted"], event["deafened"], event["streaming"]) == ("updated", True, True, False)
    status, _ = await api.call("PATCH", "/api/voice/state", tok(world, "bob"), {"streaming": True, "muted": False})
    assert status == 200
    [entry] = await voice_users(api, world, "bob", "lobby")
    assert (entry["muted"], entry["deafened"], entry["streaming"]) == (False, True, True)
    await next_voice_event(watcher, topic)

    # The same flags again change nothing, so nobody is told.
    status, _ = await api.call("PATCH", "/api/voice/state", tok(world, "bob"), {"streaming": True})
    assert status == 200
    assert [f for f in await watcher.sync() if f[3] == "voice_state_update"] == []

    status, _ = await api.call("POST", "/api/voice/leave", tok(world, "bob"))
    assert status == 200
    event = await next_voice_event(watcher, topic)
    assert (event["user_id"], event["action"], event["connected"]) == (uid(world, "bob"), "left", False)
    assert await voice_users(api, world, "alice", "lobby") == []
    # Leaving twice is harmless; a state change outside voice is refused.
    assert (await api.call("POST", "/api/voice/leave", tok(world, "bob")))[0] == 200
    assert (await api.call("PATCH", "/api/voice/state", tok(world, "bob"), {"muted": True}))[0] == 409
    assert [f[3] for f in await outsider.sync()] == []


@pytest.mark.parametrize("body", [
    {"muted": "true"},
    {"deafened": 1},
    {"streaming": None},
    {"muted": True, "deafened": "no"},
    {},
    {"volume": 0.5},
    [True],
])
async def test_state_accepts_booleans_only(api, world, body):
    await api.call("POST", "/api/voice/join", tok(world, "bob"), {"channel_id": world["lobby"]})
    status, answer = await api.call("PATCH", "/api/voice/state", tok(world, "bob"), body)
    assert status == 422, answer
    [entry] = await voice_users(api, world, "bob", "lobby")
    assert (entry["muted"], entry["deafened"], entry["streaming"]) == (False, False, False)


async def test_one_voice_channel_at_a_time(api, world):
    lobby, squad = f"channel:{world['lobby']}", f"channel:{world['squad']}"
    watcher = await api.socket(tok(world, "alice"))
    await watcher.join(lobby)
    await watcher.join(squad)

    await api.call("POST", "/api/voice/join", tok(world, "bob"), {"channel_id": world["lobby"]})
    await api.call("PATCH", "/api/voice/state", tok(world, "bob"), {"muted": True})
    await watcher.sync()
    status, _ = await api.call("POST", "/api/voice/join", tok(world, "bob"), {"channel_id": world["squad"]})
    assert status == 200

    events = [(f[2], f[4]["action"], f[4]["user_id"]) for f in await watcher.sync() if f[3] == "voice_state_update"]
    assert events == [(lobby, "left", uid(world, "bob")), (squad, "joined", uid(world, "bob"))]
    assert await voice_users(api, world, "alice", "lobby") == []
    [entry] = await voice_users(api, world, "alice", "squad")
    assert entry["user_id"] == uid(world, "bob") and entry["muted"] is False


async def test_users_are_listed_in_order_of_arrival(api, world, monkeypatch):
    # Both joins within one tick of the clock: the order must not come from the timestamp.
    monkeypatch.setattr("ostrel_backend.voice.iso", lambda: "2026-01-01T00:00:00.000Z")
    for who in ("bob", "alice"):
        assert (await api.call("POST", "/api/voice/join", tok(world, who), {"channel_id": world["lobby"]}))[0] == 200
    assert [u["username"] for u in await voice_users(api, world, "bob", "lobby")] == ["bob", "alice"]
    # A re-announce keeps the place in the list and clears the flags the client will send again.
    await api.call("PATCH", "/api/voice/state", tok(world, "bob"), {"deafened": True})
    await api.call("POST", "/api/voice/join", tok(world, "bob"), {"channel_id": world["lobby"]})
    users = await voice_users(api, world, "alice", "lobby")
    assert [u["username"] for u in users] == ["bob", "alice"]
    assert users[0]["deafened"] is False


async def test_dropped_socket_leaves_after_the_grace_period(api, world):
    topic = f"channel:{world['lobby']}"
    watcher = await api.socket(tok(world, "alice"))
    await watcher.join(topic)
    bob_socket = await api.socket(tok(world, "bob"))
    await api.call("POST", "/api/voice/join", tok(world, "bob"), {"channel_id": world["lobby"]})
    await next_voice_event(watcher, topic)

    await bob_socket.close()
    await asyncio.sleep(GRACE / 2)
    assert [u["user_id"] for u in await voice_users(api, world, "alice", "lobby")] == [uid(world, "bob")]
    event = await next_voice_event(watcher, topic, timeout=GRACE * 4)
    assert (event["user_id"], event["action"]) == (uid(world, "bob"), "left")
    assert await voice_users(api, world, "alice", "lobby") == []


async def test_reconnect_and_rejoin_within_the_grace_period_keeps_the_user(api, world):
    topic = f"channel:{world['lobby']}"
    first = await api.socket(tok(world, "bob"))
    await api.call("POST", "/api/voice/join", tok(world, "bob"), {"channel_id": world["lobby"]})
    await first.close()
    await asyncio.sleep(GRACE / 4)

    await api.socket(tok(world, "bob"))
    await api.call("POST", "/api/voice/join", tok(world, "bob"), {"channel_id": world["lobby"]})
    await api.call("PATCH", "/api/voice/state", tok(world, "bob"), {"muted": True})
    watcher = await api.socket(tok(world, "alice"))
    await watcher.join(topic)
    await asyncio.sleep(GRACE * 2)
    [entry] = await voice_users(api, world, "alice", "lobby")
    assert (entry["user_id"], entry["muted"]) == (uid(world, "bob"), True)
    assert [f for f in await watcher.sync() if f[3] == "voice_state_update"] == []


async def test_only_the_last_socket_of_the_joining_session_counts(api, world):
    # bob is signed in twice and joined voice from the second session, which has two sockets.
    status, other = await api.call("POST", "/api/auth/login",
                                   body={"email": "bob@example.test", "password": "correct horse"})
    assert status == 200, other
    elsewhere = await api.socket(tok(world, "bob"))
    joined_first = await api.socket(other["access_token"])
    joined_second = await api.socket(other["access_token"])
    await api.call("POST", "/api/voice/join", other["access_token"], {"channel_id": world["lobby"]})
    await elsewhere.close()
    await joined_first.close()
    await asyncio.sleep(GRACE * 2)
    assert [u["user_id"] for u in await voice_users(api, world, "alice", "lobby")] == [uid(world, "bob")]

    await joined_second.close()
    await asyncio.sleep(GRACE * 2)
    assert await voice_users(api, world, "alice", "lobby") == []


async def test_losing_access_leaves_voice(api, world):
    topic = f"channel:{world['lobby']}"
    watcher = await api.socket(tok(world, "alice"))
    await watcher.join(topic)
    await api.call("POST", "/api/voice/join", tok(world, "bob"), {"channel_id": world["lobby"]})
    await next_voice_event(watcher, topic)

    status, _ = await api.call("DELETE", f"/api/servers/{world['server']}/members/{uid(world, 'bob')}",
                               tok(world, "alice"))
    assert status == 200
    event = await next_voice_event(watcher, topic)
    assert (event["user_id"], event["action"]) == (uid(world, "bob"), "left")
    assert await voice_users(api, world, "alice", "lobby") == []

    await api.call("POST", "/api/voice/join", tok(world, "alice"), {"channel_id": world["squad"]})
    status, _ = await api.call("DELETE", f"/api/channels/{world['squad']}", tok(world, "alice"))
    assert status == 200
    assert api.backend.voice.states == {}


def test_media_settings_come_from_the_command_line_or_the_environment(tmp_path, monkeypatch):
    defaults = parse_args(["--data-dir", str(tmp_path)])
    assert defaults.media_api_secret == Settings(data_dir=tmp_path).media_api_secret
    monkeypatch.setenv("OSTREL_MEDIA_API_SECRET", "from-the-environment")
    chosen = parse_args(["--data-dir", str(tmp_path), "--media-url", "wss://media.example.test",
                         "--media-api-key", "k1", "--voice-grace", "2.5"])
    assert (chosen.media_url, chosen.media_api_key, chosen.media_api_secret, chosen.voice_disconnect_grace) == (
        "wss://media.example.test", "k1", "from-the-environment", 2.5)
