"""Servers, channel trees, channel changes on the server topic, and members."""

from __future__ import annotations

import pytest

CHANNEL_KEYS = {"id", "server_id", "name", "type", "category_id", "topic", "position", "unread_count",
                "last_message_id", "last_message_at", "created_at"}


async def make_server(api, owner, name="Guild", template=None):
    body = {"name": name}
    if template:
        body["template"] = template
    status, answer = await api.call("POST", "/api/servers", owner["access_token"], body)
    assert status == 201, answer
    return answer["server"]


async def tree(api, user, server_id):
    status, body = await api.call("GET", f"/api/servers/{server_id}/channels", user["access_token"])
    assert status == 200, body
    return body["categories"]


@pytest.mark.parametrize("template,expected", [
    (None, {"general": "text", "General": "voice"}),
    ("dev", {"announcements": "announcement", "general": "text", "github-feed": "text", "Standup": "voice"}),
    ("gaming", {"general": "text", "lfg": "text", "cs2": "game", "Lobby": "voice"}),
    ("community", {"welcome": "announcement", "rules": "text", "Hangout": "voice"}),
])
async def test_create_from_template_gives_a_starter_channel_tree(api, template, expected):
    owner = await api.register()
    server = await make_server(api, owner, "My Server", template)
    assert server["owner_id"] == owner["user"]["id"] and server["is_member"] is True
    assert server["member_count"] == 1 and len(server["invite_code"]) == 8
    categories = await tree(api, owner, server["id"])
    assert [c["position"] for c in categories] == sorted(c["position"] for c in categories)
    channels = {ch["name"]: ch for cat in categories for ch in cat["channels"]}
    for name, kind in expected.items():
        assert channels[name]["type"] == kind
    for cat in categories:
        assert cat["server_id"] == server["id"]
        for ch in cat["channels"]:
            assert CHANNEL_KEYS <= set(ch) and ch["category_id"] == cat["id"]

    status, listing = await api.call("GET", "/api/servers", owner["access_token"])
    assert [s["id"] for s in listing["servers"]] == [server["id"]]


async def test_create_with_repository_and_bad_template(api):
    owner = await api.register()
    status, body = await api.call("POST", "/api/servers", owner["access_token"],
                                  {"name": "Site", "template": "dev", "github_repo": "acme/site"})
    assert status == 201 and body["server"]["github_repo"] == "acme/site"
    status, body = await api.call("POST", "/api/servers", owner["access_token"], {"name": "X", "template": "pirate"})
    assert status == 422 and "template" in body["details"]
    status, body = await api.call("POST", "/api/servers", owner["access_token"], {"name": "   "})
    assert status == 422 and "name" in body["details"]


async def test_join_by_invite_code_and_leave(api):
    owner, guest = await api.register(), await api.register()
    server = await make_server(api, owner)

    status, body = await api.call("POST", "/api/servers/join", guest["access_token"], {"invite_code": "nope1234"})
    assert status == 404 and body["error"] == "Invalid invite code"
    status, body = await api.call("POST", "/api/servers/join", guest["access_token"],
                                  {"invite_code": server["invite_code"]})
    assert status == 200 and body["server"]["id"] == server["id"] and body["server"]["member_count"] == 2
    status, body = await api.call("POST", "/api/servers/join", guest["access_token"],
                                  {"invite_code": server["invite_code"]})
    assert status == 409 and body["error"] == "You are already a member"

    # The guest now sees the server's channels and members.
    await tree(api, guest, server["id"])
    status, members = await api.call("GET", f"/api/servers/{server['id']}/members", guest["access_token"])
    assert {m["user_id"] for m in members["members"]} == {owner["user"]["id"], guest["user"]["id"]}

    status, body = await api.call("DELETE", f"/api/servers/{server['id']}/leave", owner["access_token"])
    assert status == 409 and body["error"]
    status, _ = await api.call("DELETE", f"/api/servers/{server['id']}/leave", guest["access_token"])
    assert status == 200
    assert (await api.call("GET", "/api/servers", guest["access_token"]))[1]["servers"] == []
    assert (await api.call("GET", f"/api/servers/{server['id']}/channels", guest["access_token"]))[0] == 404


async def test_a_member_who_leaves_stops_receiving_server_events(api):
    owner, guest = await api.register(), await api.register()
    server = await make_server(api, owner)
    await api.call("POST", "/api/servers/join", guest["access_token"], {"invite_code": server["invite_code"]})
    sock = await api.socket(guest["access_token"])
    await sock.join(f"server:{server['id']}")
    await api.call("DELETE", f"/api/servers/{server['id']}/leave", guest["access_token"])
    await sock.recv_until(lambda f: f[3] == "phx_close")
    await api.call("POST", f"/api/servers/{server['id']}/channels", owner["access_token"], {"name": "secret", "type": 0})
    assert [f for f in await sock.sync() if f[3] == "channel_created"] == []
    await sock.close()


async def test_rename_and_delete_are_for_the_owner(api):
    owner, guest, outsider = await api.register(), await api.register(), await api.register()
    server = await make_server(api, owner)
    await api.call("POST", "/api/servers/join", guest["access_token"], {"invite_code": server["invite_code"]})
    path = f"/api/servers/{server['id']}"

    status, body = await api.call("PATCH", path, guest["access_token"], {"name": "Mine now"})
    assert status == 403 and body["error"]
    assert (await api.call("PATCH", path, outsider["access_token"], {"name": "x"}))[0] == 404
    status, body = await api.call("PATCH", path, owner["access_token"], {"name": "Renamed"})
    assert status == 200 and body["server"]["name"] == "Renamed"

    assert (await api.call("DELETE", path, guest["access_token"]))[0] == 403
    assert (await api.call("DELETE", path, owner["access_token"]))[0] == 200
    assert (await api.call("GET", "/api/servers", guest["access_token"]))[1]["servers"] == []
    assert (await api.call("GET", f"{path}/channels", owner["access_token"]))[0] == 404


@pytest.mark.parametrize("code,kind", [(0, "text"), (1, "voice"), (2, "announcement"), (5, "game")])
async def test_channel_create_rename_delete_are_announced_on_the_server_topic(api, code, kind):
    owner, guest = await api.register(), await api.register()
    server = await make_server(api, owner)
    await api.call("POST", "/api/servers/join", guest["access_token"], {"invite_code": server["invite_code"]})
    category = (await tree(api, owner, server["id"]))[-1]
    watcher = await api.socket(guest["access_token"])
    join_ref, _ = await watcher.join(f"server:{server['id']}")

    status, body = await api.call("POST", f"/api/servers/{server['id']}/channels", owner["access_token"],
                                  {"name": "New Room", "type": code, "category_id": category["id"]})
    assert status == 201
    channel = body["channel"]
    assert (channel["name"], channel["type"], channel["category_id"]) == ("New Room", kind, category["id"])
    event = await watcher.recv_until(lambda f: f[3] == "channel_created")
    assert event[0] == join_ref and event[4]["channel"]["id"] == channel["id"]
    names = [c["name"] for c in (await tree(api, guest, server["id"]))[-1]["channels"]]
    assert names[-1] == "New Room"

    status, body = await api.call("PATCH", f"/api/channels/{channel['id']}", owner["access_token"], {"name": "Renamed"})
    assert status == 200 and body["channel"]["name"] == "Renamed"
    assert (await watcher.recv_until(lambda f: f[3] == "channel_updated"))[4]["channel"]["name"] == "Renamed"

    assert (await api.call("DELETE", f"/api/channels/{channel['id']}", owner["access_token"]))[0] == 200
    assert (await watcher.recv_until(lambda f: f[3] == "channel_deleted"))[4]["id"] == channel["id"]
    assert channel["id"] not in {c["id"] for cat in await tree(api, owner, server["id"]) for c in cat["channels"]}
    await watcher.close()


async def test_channel_changes_need_the_right(api):
    owner, guest = await api.register(), await api.register()
    server = await make_server(api, owner)
    await api.call("POST", "/api/servers/join", guest["access_token"], {"invite_code": server["invite_code"]})
    general = (await tree(api, owner, server["id"]))[0]["channels"][0]
    for method, path, body in [
        ("POST", f"/api/servers/{server['id']}/channels", {"name": "mine", "type": 0}),
        ("PATCH", f"/api/channels/{general['id']}", {"name": "mine"}),
        ("DELETE", f"/api/channels/{general['id']}", None),
    ]:
        status, answer = await api.call(method, path, guest["access_token"], body)
        assert status == 403 and answer["error"], (method, path)
    status, body = await api.call("POST", f"/api/servers/{server['id']}/channels", owner["access_token"],
                                  {"name": "dm", "type": 3})
    assert status == 422 and "type" in body["details"]


async def test_member_status_follows_presence(api):
    owner, guest = await api.register(), await api.register()
    server = await make_server(api, owner)
    await api.call("POST", "/api/servers/join", guest["access_token"], {"invite_code": server["invite_code"]})
    sock = await api.socket(guest["access_token"])
    await sock.sync()
    await api.call("PATCH", "/api/users/me", guest["access_token"], {"status": 3})

    status, body = await api.call("GET", f"/api/servers/{server['id']}/members", owner["access_token"])
    by_id = {m["user_id"]: m for m in body["members"]}
    assert by_id[guest["user"]["id"]]["status"] == 3
    assert by_id[owner["user"]["id"]]["status"] == 0  # no socket open
    assert set(by_id[owner["user"]["id"]]) >= {"username", "display_name", "avatar_url", "nickname", "role_id"}
    await sock.close()
