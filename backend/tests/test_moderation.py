"""Roles and permission bits, the role hierarchy for role changes, kicks and bans, and webhooks."""

from __future__ import annotations

import hashlib
import json

import pytest

from ostrel_backend.community import (ADMINISTRATOR, BAN_MEMBERS, KICK_MEMBERS, MANAGE_CHANNELS, MANAGE_ROLES,
                                      MANAGE_WEBHOOKS, SEND_MESSAGES, add_member, create_server)


async def make_role(api, server, actor, name, permissions):
    status, body = await api.call("POST", f"/api/servers/{server}/roles", actor["access_token"],
                                  {"name": name, "permissions": permissions})
    assert status == 201, body
    return body["role"]


async def give_role(api, server, actor, target, role_id):
    return await api.call("PATCH", f"/api/servers/{server}/members/{target['user']['id']}", actor["access_token"],
                          {"role_id": role_id})


async def members(api, user, server):
    status, body = await api.call("GET", f"/api/servers/{server}/members", user["access_token"])
    assert status == 200, body
    return {m["user_id"]: m for m in body["members"]}


@pytest.fixture
async def guild(api):
    """A server with roles by rank, top first: admin (administrator), mod (kick, ban, manage roles),
    kicker (kick only); two plain members; an admin2 level with admin; and a stranger."""
    names = ("owner", "admin", "admin2", "mod", "kicker", "plain", "plain2", "stranger")
    people = {name: await api.register(name) for name in names}
    server = create_server(api.backend.db, people["owner"]["user"]["id"], "Guild")
    for name in names[1:-1]:
        add_member(api.backend.db, server, people[name]["user"]["id"])
    owner = people["owner"]
    # Each new role is created at the bottom, just above the default one: create from the top down.
    admin = await make_role(api, server, owner, "Admin", ADMINISTRATOR)
    mod = await make_role(api, server, owner, "Mod", KICK_MEMBERS | BAN_MEMBERS | MANAGE_ROLES | SEND_MESSAGES)
    kicker = await make_role(api, server, owner, "Kicker", KICK_MEMBERS)
    roles = {"kicker": kicker["id"], "mod": mod["id"], "admin": admin["id"]}
    for name, role in (("admin", "admin"), ("admin2", "admin"), ("mod", "mod"), ("kicker", "kicker")):
        status, body = await give_role(api, server, owner, people[name], roles[role])
        assert status == 200, body
    return {**people, "server": server, "roles": roles}


async def test_roles_list_positions_and_flags(api, guild):
    status, body = await api.call("GET", f"/api/servers/{guild['server']}/roles", guild["plain"]["access_token"])
    assert status == 200 and body["server_id"] == guild["server"]
    assert [(r["name"], r["position"], r["is_default"]) for r in body["roles"]] == [
        ("Admin", 3, False), ("Mod", 2, False), ("Kicker", 1, False), ("@everyone", 0, True)]
    flags = {f["key"]: f for f in body["permissions"]}
    assert flags["administrator"] == {"key": "administrator", "label": "Administrator", "value": ADMINISTRATOR}
    for key, bit in (("manage_roles", MANAGE_ROLES), ("kick_members", KICK_MEMBERS), ("ban_members", BAN_MEMBERS),
                     ("manage_webhooks", MANAGE_WEBHOOKS), ("manage_channels", MANAGE_CHANNELS)):
        assert flags[key]["value"] == bit and flags[key]["label"]
    assert len({f["value"] for f in body["permissions"]}) == len(body["permissions"])
    assert (await api.call("GET", f"/api/servers/{guild['server']}/roles", guild["stranger"]["access_token"]))[0] == 404
    assert (await members(api, guild["owner"], guild["server"]))[guild["mod"]["user"]["id"]]["role_id"] == guild["roles"]["mod"]


# Who may do what. Targets are ranked owner > admin = admin2 > mod > kicker > plain = plain2.
@pytest.mark.parametrize("actor,action,target,expected", [
    ("owner", "kick", "admin", 200),
    ("admin", "kick", "mod", 200),
    ("admin", "kick", "owner", 403),
    ("admin", "kick", "admin2", 403),    # same rank
    ("mod", "kick", "plain", 200),
    ("mod", "kick", "admin", 403),       # higher rank
    ("mod", "kick", "mod", 403),         # oneself
    ("kicker", "kick", "plain", 200),    # one bit is enough for its action
    ("kicker", "ban", "plain", 403),     # ... and only for it
    ("plain", "kick", "plain2", 403),    # no bit
    ("owner", "ban", "admin", 201),
    ("mod", "ban", "plain", 201),
    ("mod", "ban", "kicker", 201),
    ("mod", "ban", "admin", 403),
    ("admin", "ban", "owner", 403),
    ("owner", "role", "plain", 200),
    ("mod", "role", "plain", 200),       # to the kicker role, below the mod's own
    ("mod", "role", "kicker", 200),
    ("mod", "role", "admin", 403),
    ("mod", "role_own", "plain", 403),   # a role at the mod's own rank
    ("kicker", "role", "plain", 403),
    ("admin", "role", "owner", 403),
    ("stranger", "kick", "plain", 404),
    ("owner", "kick", "stranger", 404),  # not a member
])
async def test_who_may_moderate_whom(api, guild, actor, action, target, expected):
    server, me, them = guild["server"], guild[actor], guild[target]
    if action == "kick":
        status, body = await api.call("DELETE", f"/api/servers/{server}/members/{them['user']['id']}", me["access_token"])
    elif action == "ban":
        status, body = await api.call("POST", f"/api/servers/{server}/bans", me["access_token"],
                                      {"user_id": them["user"]["id"], "reason": None})
    else:
        role = guild["roles"]["mod" if action == "role_own" else "kicker"]
        status, body = await give_role(api, server, me, them, role)
    assert status == expected, body
    after = await members(api, guild["owner"], server)
    if expected >= 400:
        assert body["error"]
        if target != "stranger":
            assert them["user"]["id"] in after
    elif action in ("kick", "ban"):
        assert them["user"]["id"] not in after
    else:
        assert after[them["user"]["id"]]["role_id"] == guild["roles"]["kicker"]


@pytest.mark.parametrize("action,verb", [("kick", "kick"), ("ban", "ban"), ("role", "change the role of")])
async def test_refusal_wording_names_the_action(api, guild, action, verb):
    server, plain, target = guild["server"], guild["plain"], guild["plain2"]["user"]["id"]
    call = {
        "kick": ("DELETE", f"/api/servers/{server}/members/{target}", None),
        "ban": ("POST", f"/api/servers/{server}/bans", {"user_id": target, "reason": "spam"}),
        "role": ("PATCH", f"/api/servers/{server}/members/{target}", {"role_id": None}),
    }[action]
    status, body = await api.call(call[0], call[1], plain["access_token"], call[2])
    assert (status, body["error"]) == (403, f"You don't have permission to {verb} members")
    status, body = await api.call(call[0], call[1].replace(target, guild["owner"]["user"]["id"]),
                                  guild["admin"]["access_token"],
                                  {**call[2], "user_id": guild["owner"]["user"]["id"]} if action == "ban" else call[2])
    assert (status, body["error"]) == (403, f"You don't have permission to {verb} the server owner")


async def test_role_changes_are_announced_and_default_means_no_role(api, guild):
    server, owner, plain = guild["server"], guild["owner"], guild["plain"]
    sock = await api.socket(guild["plain2"]["access_token"])
    await sock.join(f"server:{server}")
    status, body = await give_role(api, server, owner, plain, guild["roles"]["kicker"])
    assert status == 200 and body["member"]["role_id"] == guild["roles"]["kicker"]
    event = await sock.recv_until(lambda f: f[3] == "member_updated")
    assert event[4]["server_id"] == server and event[4]["member"]["user_id"] == plain["user"]["id"]
    assert event[4]["member"]["role_id"] == guild["roles"]["kicker"]

    default = api.backend.db.scalar("SELECT id FROM roles WHERE server_id = ? AND is_default = 1", (server,))
    for role_id in (default, None):
        await give_role(api, server, owner, plain, guild["roles"]["kicker"])
        status, body = await give_role(api, server, owner, plain, role_id)
        assert status == 200 and body["member"]["role_id"] is None
    status, body = await give_role(api, server, owner, plain, "no-such-role")
    assert status == 422 and "role_id" in body["details"]
    await sock.close()


async def test_role_create_update_delete_rules(api, guild):
    server, owner, mod = guild["server"], guild["owner"], guild["mod"]
    path = f"/api/servers/{server}/roles"
    # A plain member cannot touch roles; the mod can, below their own rank, with bits they hold.
    status, body = await api.call("POST", path, guild["plain"]["access_token"], {"name": "Mine"})
    assert (status, body["error"]) == (403, "You don't have permission to manage roles")
    assert (await api.call("POST", path, mod["access_token"], {"name": "Boss", "permissions": ADMINISTRATOR}))[0] == 403
    helper = await make_role(api, server, mod, "Helper", KICK_MEMBERS)
    assert helper["position"] == 1 and helper["permissions"] == KICK_MEMBERS
    status, body = await api.call("GET", path, owner["access_token"])
    assert [r["name"] for r in body["roles"]] == ["Admin", "Mod", "Kicker", "Helper", "@everyone"]

    status, body = await api.call("PATCH", f"/api/roles/{helper['id']}", mod["access_token"],
                                  {"name": "Helpers", "permissions": KICK_MEMBERS | BAN_MEMBERS, "color": "#ff0000"})
    assert status == 200 and body["role"]["name"] == "Helpers" and body["role"]["color"] == "#FF0000"
    assert body["role"]["permissions"] == KICK_MEMBERS | BAN_MEMBERS
    for role, change, expected in [
        (guild["roles"]["mod"], {"name": "Mods!"}, 403),                      # own rank
        (guild["roles"]["admin"], {"name": "x"}, 403),                        # above
        (helper["id"], {"permissions": KICK_MEMBERS | MANAGE_WEBHOOKS}, 403),  # a bit the mod lacks
        (helper["id"], {"position": 3}, 403),                                 # moved above the mod
        (helper["id"], {"permissions": 1 << 20}, 422),
        (helper["id"], {"color": "red"}, 422),
        (helper["id"], {"name": "  "}, 422),
    ]:
        status, answer = await api.call("PATCH", f"/api/roles/{role}", mod["access_token"], change)
        assert status == expected and answer["error"], (change, answer)
    # Dropping a bit the mod lacks, from a role below, is fine.
    await api.call("PATCH", f"/api/roles/{helper['id']}", owner["access_token"], {"permissions": MANAGE_WEBHOOKS})
    status, body = await api.call("PATCH", f"/api/roles/{helper['id']}", mod["access_token"], {"permissions": 0})
    assert status == 200 and body["role"]["permissions"] == 0

    default = api.backend.db.scalar("SELECT id FROM roles WHERE server_id = ? AND is_default = 1", (server,))
    assert (await api.call("DELETE", f"/api/roles/{default}", owner["access_token"]))[0] == 409
    assert (await api.call("DELETE", f"/api/roles/{guild['roles']['admin']}", mod["access_token"]))[0] == 403
    assert (await api.call("DELETE", f"/api/roles/{helper['id']}", guild["stranger"]["access_token"]))[0] == 404


async def test_deleting_a_role_moves_its_holders_to_the_default(api, guild):
    server, owner = guild["server"], guild["owner"]
    sock = await api.socket(guild["plain"]["access_token"])
    await sock.join(f"server:{server}")
    assert (await api.call("DELETE", f"/api/roles/{guild['roles']['kicker']}", owner["access_token"]))[0] == 200
    event = await sock.recv_until(lambda f: f[3] == "member_updated")
    assert event[4]["member"]["user_id"] == guild["kicker"]["user"]["id"] and event[4]["member"]["role_id"] is None
    assert (await members(api, owner, server))[guild["kicker"]["user"]["id"]]["role_id"] is None
    await sock.close()


async def test_permission_bits_grant_their_rights(api, guild):
    """A role with Manage channels may change channels; Administrator holds every bit."""
    server, owner, plain = guild["server"], guild["owner"], guild["plain"]
    body = {"name": "made-by-member", "type": 0}
    assert (await api.call("POST", f"/api/servers/{server}/channels", plain["access_token"], body))[0] == 403
    role = await make_role(api, server, owner, "Builders", MANAGE_CHANNELS)
    await give_role(api, server, owner, plain, role["id"])
    status, created = await api.call("POST", f"/api/servers/{server}/channels", plain["access_token"], body)
    assert status == 201
    assert (await api.call("DELETE", f"/api/channels/{created['channel']['id']}", plain["access_token"]))[0] == 200
    status, _ = await api.call("POST", f"/api/servers/{server}/webhooks", guild["admin"]["access_token"],
                               {"channel_id": _text_channel(api, server), "name": "CI"})
    assert status == 201


# ---- kicks and bans -----------------------------------------------------------------------------

def _text_channel(api, server):
    return api.backend.db.scalar("SELECT id FROM channels WHERE server_id = ? AND type = 'text' ORDER BY position",
                                 (server,))


@pytest.mark.parametrize("action", ["kick", "ban"])
async def test_removed_member_loses_the_server_topics_at_once(api, guild, action):
    server, owner, plain = guild["server"], guild["owner"], guild["plain"]
    channel = _text_channel(api, server)
    victim = await api.socket(plain["access_token"])
    watcher = await api.socket(guild["plain2"]["access_token"])
    for topic in (f"server:{server}", f"channel:{channel}"):
        await victim.join(topic)
    await watcher.join(f"server:{server}")

    if action == "kick":
        status, _ = await api.call("DELETE", f"/api/servers/{server}/members/{plain['user']['id']}", owner["access_token"])
    else:
        status, _ = await api.call("POST", f"/api/servers/{server}/bans", owner["access_token"],
                                   {"user_id": plain["user"]["id"], "reason": "  spam  "})
    assert status in (200, 201)
    left = await watcher.recv_until(lambda f: f[3] == "member_left")
    assert left[4] == {"server_id": server, "user_id": plain["user"]["id"]}
    closed = {f[2] for f in await victim.sync() if f[3] == "phx_close"}
    assert closed == {f"server:{server}", f"channel:{channel}"}

    await api.call("POST", f"/api/channels/{channel}/messages", owner["access_token"], {"content": "after"})
    await api.call("POST", f"/api/servers/{server}/channels", owner["access_token"], {"name": "new", "type": 0})
    assert [f for f in await victim.sync() if f[2] != "phoenix"] == []
    _, reply = await victim.join(f"server:{server}")
    assert reply["status"] == "error"

    invite = api.backend.db.scalar("SELECT invite_code FROM servers WHERE id = ?", (server,))
    status, body = await api.call("POST", "/api/servers/join", plain["access_token"], {"invite_code": invite})
    if action == "kick":
        assert status == 200  # a kick is not a ban
    else:
        assert (status, body["error"]) == (403, "You are banned from this server")
    await victim.close()
    await watcher.close()


async def test_bans_list_and_unban(api, guild):
    server, owner, mod = guild["server"], guild["owner"], guild["mod"]
    stranger = guild["stranger"]
    # Someone outside the server can be banned ahead of joining.
    status, body = await api.call("POST", f"/api/servers/{server}/bans", mod["access_token"],
                                  {"user_id": stranger["user"]["id"], "reason": "  raids  "})
    assert status == 201 and body["ban"]["reason"] == "raids" and body["ban"]["banned_by"] == mod["user"]["id"]
    status, body = await api.call("POST", f"/api/servers/{server}/bans", mod["access_token"],
                                  {"user_id": "nobody", "reason": None})
    assert status == 404

    status, body = await api.call("GET", f"/api/servers/{server}/bans", mod["access_token"])
    assert status == 200 and [(b["user_id"], b["user"]["username"]) for b in body["bans"]] == \
        [(stranger["user"]["id"], "stranger")]
    assert (await api.call("GET", f"/api/servers/{server}/bans", guild["plain"]["access_token"]))[0] == 403
    assert (await api.call("DELETE", f"/api/servers/{server}/bans/{stranger['user']['id']}",
                           guild["kicker"]["access_token"]))[0] == 403

    invite = api.backend.db.scalar("SELECT invite_code FROM servers WHERE id = ?", (server,))
    assert (await api.call("POST", "/api/servers/join", stranger["access_token"], {"invite_code": invite}))[0] == 403
    assert (await api.call("DELETE", f"/api/servers/{server}/bans/{stranger['user']['id']}", owner["access_token"]))[0] == 200
    assert (await api.call("DELETE", f"/api/servers/{server}/bans/{stranger['user']['id']}", owner["access_token"]))[0] == 404
    assert (await api.call("POST", "/api/servers/join", stranger["access_token"], {"invite_code": invite}))[0] == 200


# ---- webhooks -----------------------------------------------------------------------------------

@pytest.fixture
async def hook(api, guild):
    server, owner = guild["server"], guild["owner"]
    channel = _text_channel(api, server)
    status, body = await api.call("POST", f"/api/servers/{server}/webhooks", owner["access_token"],
                                  {"channel_id": channel, "name": "CI"})
    assert status == 201, body
    webhook = body["webhook"]
    return {**guild, "channel": channel, "webhook": webhook, "path": webhook["url"].split(str(api.client.port), 1)[1]}


async def test_webhook_token_is_shown_once_and_stored_hashed(api, hook):
    webhook, token = hook["webhook"], hook["webhook"]["token"]
    assert webhook["name"] == "CI" and webhook["channel_id"] == hook["channel"]
    assert webhook["url"].endswith(f"/api/webhooks/{webhook['id']}/{token}") and len(token) >= 40
    status, body = await api.call("GET", f"/api/servers/{hook['server']}/webhooks", hook["owner"]["access_token"])
    assert status == 200 and [w["id"] for w in body["webhooks"]] == [webhook["id"]]
    assert token not in json.dumps(body) and "url" not in body["webhooks"][0]

    db = api.backend.db
    stored = db.one("SELECT * FROM webhooks WHERE id = ?", (webhook["id"],))
    assert stored["token_hash"] == hashlib.sha256(token.encode()).hexdigest()
    for table in ("webhooks", "users"):
        for row in db.all(f"SELECT * FROM {table}"):
            assert all(token not in str(value) for value in tuple(row))


async def test_webhook_posts_live_under_its_name(api, hook):
    watcher = await api.socket(hook["plain"]["access_token"])
    await watcher.join(f"channel:{hook['channel']}")
    status, message = await api.call("POST", hook["path"], None, {"content": "Build passed"})
    assert status == 201 and message["content"] == "Build passed"
    live = await watcher.recv_until(lambda f: f[3] == "new_message")
    assert live[4]["id"] == message["id"] and live[4]["author_display_name"] == "CI"
    status, message = await api.call("POST", hook["path"], None, {"content": "Deployed", "username": "Deploy bot"})
    assert status == 201 and message["author_display_name"] == "Deploy bot"
    history = (await api.call("GET", f"/api/channels/{hook['channel']}/messages", hook["plain"]["access_token"]))[1]
    assert [m["author_display_name"] for m in history["messages"][:2]] == ["Deploy bot", "CI"]
    await watcher.close()


@pytest.mark.parametrize("case,status", [
    ("wrong_token", 401),
    ("unknown_id", 404),
    ("empty", 422),
    ("too_long", 422),
    ("not_json", 422),
    ("huge_body", 413),
    ("deleted", 404),
])
async def test_webhook_refusals(api, hook, case, status):
    path, body = hook["path"], {"content": "hi"}
    if case == "wrong_token":
        path = path.rsplit("/", 1)[0] + "/not-the-token"
    elif case == "unknown_id":
        path = f"/api/webhooks/nope/{hook['webhook']['token']}"
    elif case == "empty":
        body = {"content": "   "}
    elif case == "too_long":
        body = {"content": "x" * 4001}
    elif case == "not_json":
        body = "{content"
    elif case == "huge_body":
        body = {"content": "x", "padding": "y" * 70000}
    elif case == "deleted":
        assert (await api.call("DELETE", f"/api/webhooks/{hook['webhook']['id']}", hook["owner"]["access_token"]))[0] == 200
    answer_status, answer = await api.call("POST", path, None, body)
    assert answer_status == status and answer["error"]
    count = api.backend.db.scalar("SELECT COUNT(*) FROM messages WHERE channel_id = ?", (hook["channel"],))
    assert count == 0


async def test_webhook_management_needs_the_right(api, hook):
    server, plain, owner = hook["server"], hook["plain"], hook["owner"]
    create = ("POST", f"/api/servers/{server}/webhooks", {"channel_id": hook["channel"], "name": "Mine"})
    for method, path, body in [create, ("GET", f"/api/servers/{server}/webhooks", None),
                               ("DELETE", f"/api/webhooks/{hook['webhook']['id']}", None)]:
        status, answer = await api.call(method, path, plain["access_token"], body)
        assert (status, answer["error"]) == (403, "You don't have permission to manage webhooks"), path
    assert (await api.call("DELETE", f"/api/webhooks/{hook['webhook']['id']}", hook["stranger"]["access_token"]))[0] == 404

    role = await make_role(api, server, owner, "Integrations", MANAGE_WEBHOOKS)
    await give_role(api, server, owner, plain, role["id"])
    status, body = await api.call(*create[:2], plain["access_token"], {"channel_id": hook["channel"], "name": ""})
    assert status == 201 and body["webhook"]["name"] == "Webhook"
    voice = api.backend.db.scalar("SELECT id FROM channels WHERE server_id = ? AND type = 'voice'", (server,))
    status, body = await api.call(*create[:2], plain["access_token"], {"channel_id": voice, "name": "x"})
    assert status == 422 and "channel_id" in body["details"]
