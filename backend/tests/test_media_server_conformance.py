"""The test media server (tools/media-server) against the official LiveKit Node client, with access
tokens handed out by this backend's "/voice/token"."""

from __future__ import annotations

import json
import os
import shutil
import subprocess
import time
from pathlib import Path

import aiohttp
import pytest

from ostrel_backend.community import add_member, create_server
from ostrel_backend.voice import media_token

MEDIA_SERVER = Path(__file__).resolve().parents[1] / "tools" / "media-server"

# libwebrtc (inside the official client) ignores loopback adapters, and tests must not reach the
# machine's own address: a private network namespace with loopback up and a veth pair that carries
# a second copy of 127.0.0.1.
NAMESPACE_SETUP = ("ip link set lo up && ip link add ostrel-v0 type veth peer name ostrel-v1 && "
                   "ip addr add 127.0.0.1/32 dev ostrel-v0 && ip link set ostrel-v0 up && ip link set ostrel-v1 up")


def node_or_fail() -> str:
    node = shutil.which("node")
    assert node, "node is required for the media server tests"
    assert (MEDIA_SERVER / "node_modules" / "werift").is_dir(), (
        "media server dependencies missing: run `npm ci --prefix backend/tools/media-server` first")
    return node


def namespace_problem() -> str | None:
    if not shutil.which("unshare") or not shutil.which("ip"):
        return "unshare and ip (util-linux, iproute2) are needed for a private network namespace"
    probe = subprocess.run(["unshare", "-n", "--", "sh", "-c", NAMESPACE_SETUP], capture_output=True, text=True)
    if probe.returncode != 0:
        return f"private network namespaces are unavailable here (needs root): {probe.stderr.strip()}"
    return None


@pytest.fixture
async def room(api):
    """alice and bob, members of a server with a voice channel, and their tokens for it."""
    alice = await api.register("alice")
    bob = await api.register("bob")
    server = create_server(api.backend.db, alice["user"]["id"], "Voice", template="gaming")
    add_member(api.backend.db, server, bob["user"]["id"])
    channel = api.backend.db.scalar("SELECT id FROM channels WHERE server_id = ? AND type = 'voice' LIMIT 1",
                                    (server,))
    tokens = {}
    for who in (alice, bob):
        status, body = await api.call("POST", "/api/voice/token", who["access_token"], {"channel_id": channel})
        assert status == 200, body
        tokens[who["user"]["username"]] = body["token"]
    return {"alice": alice, "bob": bob, "channel": channel, "tokens": tokens}


@pytest.mark.parametrize("speaker_first", [False, True], ids=["listener joins first", "speaker joins first"])
def test_official_clients_hear_and_see_each_other_through_the_media_server(api, room, speaker_first):
    node = node_or_fail()
    problem = namespace_problem()
    if problem:
        pytest.skip(problem)
    settings = api.backend.settings
    config = {
        "apiKey": settings.media_api_key, "apiSecret": settings.media_api_secret,
        "speakerIdentity": room["alice"]["user"]["id"],
        "speakerToken": room["tokens"]["alice"], "listenerToken": room["tokens"]["bob"],
        "frequency": 440, "amplitude": 0.3,
        "video": {"width": 640, "height": 360},
        "speakerFirst": speaker_first,
    }
    run = subprocess.run(
        ["unshare", "-n", "--", "sh", "-c", f'{NAMESPACE_SETUP} && exec "$0" test/two_participants.mjs "$1"',
         node, json.dumps(config)],
        capture_output=True, text=True, timeout=90, cwd=MEDIA_SERVER)
    lines = run.stdout.strip().splitlines()
    assert run.returncode == 0, run.stderr[-4000:] + run.stdout[-2000:]
    seen = json.loads(lines[-1])

    assert seen["subscribed"] == {"identity": room["alice"]["user"]["id"], "trackSid": seen["subscribed"]["trackSid"],
                                  "source": 2}  # the microphone
    assert seen["subscribed"]["trackSid"].startswith("TR_")
    # A sine of amplitude 0.3 has an RMS of 0.212; Opus keeps it within a few per cent.
    assert 0.17 < seen["rms"] < 0.25, seen
    assert abs(seen["frequency"] - 440) < 5, seen
    assert seen["listenerSawSpeaker"] and seen["speakerWasActive"], seen
    # The shared screen arrives as VP8 from the best simulcast layer, and decodes.
    assert seen["video"] == {"identity": room["alice"]["user"]["id"], "source": 3,  # screen share
                             "frames": 10, "size": [640, 360]}, seen
    # Stopping the share (the client renegotiates without it) is told to the others.
    assert seen["unpublished"] == {"identity": room["alice"]["user"]["id"], "source": 3}, seen
    assert seen["disconnected"], "the listener was not told that the speaker left"


def test_signalling_messages_a_client_relies_on(api, room):
    node = node_or_fail()
    settings = api.backend.settings
    config = {"apiKey": settings.media_api_key, "apiSecret": settings.media_api_secret,
              "tokens": {"a": room["tokens"]["alice"], "b": room["tokens"]["bob"]}}
    run = subprocess.run([node, "test/signalling.mjs", json.dumps(config)], capture_output=True, text=True,
                         timeout=60, cwd=MEDIA_SERVER)
    assert run.returncode == 0, run.stderr[-4000:] + run.stdout[-2000:]
    found = json.loads(run.stdout.strip().splitlines()[-1])
    alice, bob = room["alice"]["user"]["id"], room["bob"]["user"]["id"]

    join = found["join"]
    assert (join["room"], join["identity"], join["state"], join["canPublish"]) == (room["channel"], alice, 1, True)
    assert join["participantSid"].startswith("PA_")
    # A zero interval, or a missing room, makes the official client give up on the server.
    assert join["pingInterval"] > 0 and join["pingTimeout"] > join["pingInterval"]
    assert (join["iceServers"], join["subscriberPrimary"], join["others"]) == (0, False, 0)
    assert found["pong"] == "1234"
    assert found["pongResp"] == {"lastPingTimestamp": "5678", "hasTime": True}
    assert found["trackPublished"] == {"cid": "local-mic", "sidPrefix": "TR_", "source": 2, "type": 0}
    assert found["fallbackJoin"] == {"identity": bob, "others": [alice]}
    assert found["arrivalSeenBy"] == [bob]
    assert found["departure"] == [{"identity": bob, "state": 3}]  # disconnected
    # 2: replaced by a connection of the same identity; the room lives on.
    assert found["rejoin"] == {"sameRoom": True, "others": 0, "replacedReason": 2, "canReconnect": False,
                               "nextJoinSameRoom": True, "nextJoinSees": [alice]}
    assert found["v1WithoutJoinRequest"] == "refused: 400"
    assert found["validate"] == [200, "success"]
    assert found["otherPath"] == 404


def test_offers_written_by_webrtcbin_are_answered(api, room):
    node = node_or_fail()
    settings = api.backend.settings
    config = {"apiKey": settings.media_api_key, "apiSecret": settings.media_api_secret,
              "tokens": {"publisher": room["tokens"]["alice"], "receiver": room["tokens"]["bob"]}}
    run = subprocess.run([node, "test/offers.mjs", json.dumps(config)], capture_output=True, text=True,
                         timeout=60, cwd=MEDIA_SERVER)
    assert run.returncode == 0, run.stderr[-4000:] + run.stdout[-2000:]
    found = json.loads(run.stdout.strip().splitlines()[-1])
    track, owner = found["trackSid"], found["publisherSid"]

    assert found["publisherAnswer"] == {"id": 7, "lines": ["a=recvonly", "a=mid:audio0"]}
    # The sending m-line names its track only in a=ssrc lines; it is still taken as the microphone.
    assert found["tracksInJoin"] == [track]
    # The receiving m-line of the very first offer carries the track: no further m-line is asked for.
    assert found["receiverAnswer"] == {"id": 7, "midToTrackId": {"audio0": track}, "lines": [
        "a=sendonly", "a=mid:audio0", f"a=msid:{owner}|{track} {track}"]}
    assert found["receiverAskedForMore"] is False
    # Media stays on loopback: the server offers no candidate on the machine's own addresses.
    assert found["candidates"], "the server sent no candidates"
    assert {c["target"] for c in found["candidates"]} == {0}  # the one (publisher) peer connection
    assert all(c["address"].startswith("127.") for c in found["candidates"]), found["candidates"]
    assert found["stunServers"] == [None, None]


def test_media_server_unit_tests():
    """The server's own Node unit tests (node:test), such as speaker detection."""
    node = node_or_fail()
    units = sorted(str(p.relative_to(MEDIA_SERVER)) for p in (MEDIA_SERVER / "test").glob("*.test.mjs"))
    assert units, "no unit tests found"
    run = subprocess.run([node, "--test", *units], capture_output=True, text=True, timeout=120, cwd=MEDIA_SERVER)
    assert run.returncode == 0, run.stdout[-6000:] + run.stderr[-2000:]
    assert "# fail 0" in run.stdout


def test_webrtcbin_and_the_official_client_hear_each_other(api, room):
    """GStreamer's webrtcbin (the engine of Ostrel's client) and @livekit/rtc-node in one room, each
    publishing a tone (660 Hz and 440 Hz) and measuring the other's."""
    node = node_or_fail()
    problem = namespace_problem()
    if problem:
        pytest.skip(problem)
    settings = api.backend.settings
    config = {"apiKey": settings.media_api_key, "apiSecret": settings.media_api_secret, "python": "/usr/bin/python3",
              "nodeToken": room["tokens"]["alice"], "gstToken": room["tokens"]["bob"]}
    run = subprocess.run(
        ["unshare", "-n", "--", "sh", "-c", f'{NAMESPACE_SETUP} && exec "$0" test/with_webrtcbin.mjs "$1"',
         node, json.dumps(config)],
        capture_output=True, text=True, timeout=120, cwd=MEDIA_SERVER)
    results = [line[len("RESULT "):] for line in run.stdout.splitlines() if line.startswith("RESULT ")]
    assert run.returncode == 0 and results, run.stderr[-4000:] + run.stdout[-2000:]
    found = json.loads(results[-1])

    alice, bob = room["alice"]["user"]["id"], room["bob"]["user"]["id"]
    assert (found["gstIdentity"], found["nodeHeardFrom"]) == (bob, bob)
    assert 0.17 < found["nodeHeard"]["rms"] < 0.25 and abs(found["nodeHeard"]["frequency"] - 660) < 5, found
    assert 0.17 < found["gstHeard"]["rms"] < 0.25 and abs(found["gstHeard"]["frequency"] - 440) < 5, found
    # webrtcbin found which track its new m-line carries from the answer's mid_to_track_id.
    assert found["gstHeard"]["track"] == found["nodeTrack"], found


class MediaServer:
    def __init__(self, node: str, api_key: str, api_secret: str):
        self.proc = subprocess.Popen([node, "server.mjs", "--port", "0", "--api-key", api_key],
                                     cwd=MEDIA_SERVER, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                     env={**os.environ, "OSTREL_MEDIA_API_SECRET": api_secret})
        first = self.proc.stdout.readline()
        assert first.startswith("listening on "), first + self.proc.stderr.read()
        self.port = int(first.split()[-1])

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


@pytest.fixture
def media_server(api):
    settings = api.backend.settings
    server = MediaServer(node_or_fail(), settings.media_api_key, settings.media_api_secret)
    settings.media_url = f"ws://127.0.0.1:{server.port}"
    yield server
    server.stop()


async def test_media_server_takes_the_backends_token(api, room, media_server):
    bob = room["bob"]
    status, body = await api.call("POST", "/api/voice/token", bob["access_token"], {"channel_id": room["channel"]})
    assert status == 200, body
    assert body["url"] == f"ws://127.0.0.1:{media_server.port}"
    auth = {"Authorization": f"Bearer {body['token']}"}
    async with aiohttp.ClientSession() as http:
        async with http.get(f"http://127.0.0.1:{media_server.port}/rtc/validate", headers=auth) as resp:
            assert (resp.status, await resp.text()) == (200, "success")
        async with http.ws_connect(body["url"] + "/rtc?auto_subscribe=1&protocol=16", headers=auth) as ws:
            first = await ws.receive(timeout=5)
            assert first.type == aiohttp.WSMsgType.BINARY
            # The join response names the room (the voice channel) and the participant (the user).
            assert room["channel"].encode() in first.data and bob["user"]["id"].encode() in first.data


def forged_tokens(settings, identity: str, channel: str) -> list[tuple[str, str]]:
    def good(**kw):
        args = dict(identity=identity, name="Bob", room=channel, ttl=600)
        args.update(kw)
        return args

    real = media_token(settings.media_api_key, settings.media_api_secret, **good())
    head, body, signature = real.split(".")
    other_room = media_token(settings.media_api_key, settings.media_api_secret, **good(room="elsewhere")).split(".")[1]
    return [
        ("wrong secret", media_token(settings.media_api_key, "not-the-secret", **good())),
        ("unknown key", media_token("someone-else", settings.media_api_secret, **good())),
        ("expired", media_token(settings.media_api_key, settings.media_api_secret,
                                **good(ttl=60, issued_at=time.time() - 3600))),
        ("payload swapped", f"{head}.{other_room}.{signature}"),
        ("not a token", "garbage"),
    ]


async def test_media_server_refuses_forged_tokens(api, room, media_server):
    settings = api.backend.settings
    url = f"127.0.0.1:{media_server.port}"
    async with aiohttp.ClientSession() as http:
        for why, token in forged_tokens(settings, room["bob"]["user"]["id"], room["channel"]):
            auth = {"Authorization": f"Bearer {token}"}
            with pytest.raises(aiohttp.WSServerHandshakeError) as refused:
                await http.ws_connect(f"ws://{url}/rtc?protocol=16", headers=auth)
            assert refused.value.status == 401, why
            async with http.get(f"http://{url}/rtc/validate", headers=auth) as resp:
                assert resp.status == 401, why
                assert await resp.text() != "success", why
        with pytest.raises(aiohttp.WSServerHandshakeError) as refused:
            await http.ws_connect(f"ws://{url}/rtc?protocol=16")
        assert refused.value.status == 401
