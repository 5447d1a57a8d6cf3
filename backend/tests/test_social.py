"""Friends, blocking, direct conversations, presence to friends and peers, user search, profiles."""

from __future__ import annotations

import pytest

from ostrel_backend.community import add_member, create_server


async def request_friend(api, sender, username):
    return await api.call("POST", "/api/friends/request", sender["access_token"], {"username": username})


async def befriend(api, a, b):
    status, body = await request_friend(api, a, b["user"]["username"])
    assert status == 201, body
    status, body = await api.call("POST", f"/api/friends/{body['friendship_id']}/accept", b["access_token"])
    assert status == 200, body
    return body


async def open_dm(api, user, other, expected=(200, 201)):
    status, body = await api.call("POST", "/api/dms", user["access_token"], {"user_id": other["user"]["id"]})
    assert status in expected, body
    return body["dm"]


async def get(api, user, path):
    status, body = await api.call("GET", path, user["access_token"])
    assert status == 200, body
    return body


@pytest.fixture
async def people(api):
    names = ("alice", "bob", "carol", "mallory")
    return {name: await api.register(name) for name in names}


# ---- friend requests ----------------------------------------------------------------------------

async def test_request_seen_live_then_accepted_updates_both_sides(api, people):
    alice, bob = people["alice"], people["bob"]
    bob_sock, alice_sock = await api.socket(bob["access_token"]), await api.socket(alice["access_token"])
    await bob_sock.join(f"user:{bob['user']['id']}")
    await alice_sock.join(f"user:{alice['user']['id']}")

    status, sent = await request_friend(api, alice, "@BOB")  # a leading @ and any case name the same person
    assert status == 201 and sent["direction"] == "outgoing" and sent["user"]["id"] == bob["user"]["id"]
    event = await bob_sock.recv_until(lambda f: f[3] == "friend_request")
    assert event[4]["from"]["display_name"] == "alice" and event[4]["friendship_id"] == sent["friendship_id"]

    incoming = (await get(api, bob, "/api/friends/pending"))["requests"]
    outgoing = (await get(api, alice, "/api/friends/pending"))["requests"]
    assert [(r["direction"], r["user"]["username"]) for r in incoming] == [("incoming", "alice")]
    assert [(r["direction"], r["user"]["username"]) for r in outgoing] == [("outgoing", "bob")]
    assert incoming[0]["sent_at"] and incoming[0]["friendship_id"] == sent["friendship_id"]

    status, friend = await api.call("POST", f"/api/friends/{sent['friendship_id']}/accept", bob["access_token"])
    assert status == 200 and friend["user"]["id"] == alice["user"]["id"] and friend["since"]
    accepted = await alice_sock.recv_until(lambda f: f[3] == "friend_accepted")
    assert accepted[4]["by"]["display_name"] == "bob"

    for me, other in ((alice, bob), (bob, alice)):
        friends = (await get(api, me, "/api/friends"))["friends"]
        assert [(f["user"]["id"], f["mutual_servers"]) for f in friends] == [(other["user"]["id"], 0)]
        assert friends[0]["friendship_id"] == sent["friendship_id"] and friends[0]["since"]
        assert (await get(api, me, "/api/friends/pending"))["requests"] == []
    await bob_sock.close()
    await alice_sock.close()


@pytest.mark.parametrize("case,status", [
    ("self", 422), ("unknown", 404), ("bot", 422), ("already_sent", 409), ("already_friends", 409),
])
async def test_request_refusals(api, people, case, status):
    alice, bob = people["alice"], people["bob"]
    if case == "already_sent":
        await request_friend(api, alice, "bob")
    if case == "already_friends":
        await befriend(api, alice, bob)
    name = {"self": "alice", "unknown": "nobody_here", "bot": "ostrel"}.get(case, "bob")
    answer_status, body = await request_friend(api, alice, name)
    assert answer_status == status and body["error"]


async def test_asking_back_accepts_and_requests_by_user_id(api, people):
    alice, bob = people["alice"], people["bob"]
    status, _ = await api.call("POST", "/api/friends/request", alice["access_token"], {"user_id": bob["user"]["id"]})
    assert status == 201
    sock = await api.socket(alice["access_token"])
    await sock.join(f"user:{alice['user']['id']}")
    status, body = await request_friend(api, bob, "alice")
    assert status == 200 and body["status"] == "accepted"
    await sock.recv_until(lambda f: f[3] == "friend_accepted")
    assert [f["user"]["username"] for f in (await get(api, alice, "/api/friends"))["friends"]] == ["bob"]
    await sock.close()


async def test_decline_cancel_and_remove(api, people):
    alice, bob, carol = people["alice"], people["bob"], people["carol"]
    _, to_bob = await request_friend(api, alice, "bob")
    _, to_carol = await request_friend(api, alice, "carol")

    # Only the recipient accepts; strangers do not even find the request.
    assert (await api.call("POST", f"/api/friends/{to_bob['friendship_id']}/accept", alice["access_token"]))[0] == 403
    assert (await api.call("DELETE", f"/api/friends/{to_bob['friendship_id']}/reject", carol["access_token"]))[0] == 404
    # Declined by the recipient, cancelled by the sender: the same call.
    assert (await api.call("DELETE", f"/api/friends/{to_bob['friendship_id']}/reject", bob["access_token"]))[0] == 200
    assert (await api.call("DELETE", f"/api/friends/{to_carol['friendship_id']}/reject", alice["access_token"]))[0] == 200
    assert (await get(api, alice, "/api/friends/pending"))["requests"] == []
    assert (await get(api, carol, "/api/friends/pending"))["requests"] == []
    assert (await api.call("POST", f"/api/friends/{to_bob['friendship_id']}/accept", bob["access_token"]))[0] == 404

    await befriend(api, alice, bob)
    assert (await api.call("DELETE", f"/api/friends/{carol['user']['id']}/remove", alice["access_token"]))[0] == 404
    # The path names the friend, not the friendship.
    assert (await api.call("DELETE", f"/api/friends/{bob['user']['id']}/remove", alice["access_token"]))[0] == 200
    assert (await get(api, bob, "/api/friends"))["friends"] == []


# ---- blocking -----------------------------------------------------------------------------------

@pytest.fixture
async def blocked(api, people):
    """alice blocked bob. Before that they were friends, shared a server and a conversation; alice is online."""
    alice, bob = people["alice"], people["bob"]
    server = create_server(api.backend.db, alice["user"]["id"], "Shared")
    add_member(api.backend.db, server, bob["user"]["id"])
    await befriend(api, alice, bob)
    dm = await open_dm(api, bob, alice)
    bob_sock = await api.socket(bob["access_token"])
    await bob_sock.join(f"server:{server}")
    said = {}
    for who in (alice, bob):
        _, said[who["user"]["username"]] = await api.call("POST", f"/api/channels/{dm['id']}/messages",
                                                          who["access_token"], {"content": "before"})
    alice_sock = await api.socket(alice["access_token"])
    await alice_sock.sync()
    status, body = await api.call("POST", "/api/friends/block", alice["access_token"], {"user_id": bob["user"]["id"]})
    assert status == 200 and body["blocked"]["user"]["id"] == bob["user"]["id"]
    # The member list bob has open learns at once that alice is offline to him.
    event = await bob_sock.recv_until(lambda f: f[3] == "presence_update" and f[4]["user_id"] == alice["user"]["id"]
                                      and f[4]["status"] == 0)
    assert event[2] == f"server:{server}"
    await bob_sock.close()
    yield {"alice": alice, "bob": bob, "server": server, "dm": dm["id"], "said": said, "alice_sock": alice_sock}
    await alice_sock.close()


@pytest.mark.parametrize("actor,action,expected", [
    ("bob", "friend_request", 403),
    ("bob", "open_dm", 403),
    ("bob", "post_dm", 403),
    ("alice", "friend_request", 403),  # the blocker unblocks first
    ("alice", "post_dm", 403),
    ("bob", "edit_dm", 403),
    ("bob", "react_dm", 403),
    ("bob", "read_dm_history", 200),   # what was said stays readable to both
])
async def test_blocked_person_cannot_reach_the_blocker(api, blocked, actor, action, expected):
    me = blocked[actor]
    other = blocked["alice" if actor == "bob" else "bob"]
    if action == "friend_request":
        status, body = await request_friend(api, me, other["user"]["username"])
    elif action == "open_dm":
        status, body = await api.call("POST", "/api/dms", me["access_token"], {"user_id": other["user"]["id"]})
    elif action == "post_dm":
        status, body = await api.call("POST", f"/api/channels/{blocked['dm']}/messages", me["access_token"],
                                      {"content": "hello?"})
    elif action == "edit_dm":
        status, body = await api.call("PATCH", f"/api/messages/{blocked['said'][actor]['id']}", me["access_token"],
                                      {"content": "edited"})
    elif action == "react_dm":
        status, body = await api.call("POST", f"/api/messages/{blocked['said']['alice']['id']}/reactions",
                                      me["access_token"], {"emoji": "👎"})
    else:
        status, body = await api.call("GET", f"/api/channels/{blocked['dm']}/messages", me["access_token"])
    assert status == expected, body
    if expected == 403:
        assert body["error"]


async def test_blocked_person_sees_the_blocker_offline_everywhere(api, blocked, people):
    alice, bob, carol = blocked["alice"], blocked["bob"], people["carol"]
    add_member(api.backend.db, blocked["server"], carol["user"]["id"])
    members = (await get(api, bob, f"/api/servers/{blocked['server']}/members"))["members"]
    assert {m["user_id"]: m["status"] for m in members}[alice["user"]["id"]] == 0
    assert (await get(api, bob, f"/api/users/{alice['user']['id']}/profile"))["status"] == 0
    dm = (await get(api, bob, "/api/dms"))["dms"][0]
    assert {m["user_id"]: m["status"] for m in dm["members"]}[alice["user"]["id"]] == 0
    # Others still see alice online.
    members = (await get(api, carol, f"/api/servers/{blocked['server']}/members"))["members"]
    assert {m["user_id"]: m["status"] for m in members}[alice["user"]["id"]] == 1

    # Live: a status change reaches carol's server topic as it is, bob's masked.
    bob_sock, carol_sock = await api.socket(bob["access_token"]), await api.socket(carol["access_token"])
    for sock in (bob_sock, carol_sock):
        await sock.join(f"server:{blocked['server']}")
    await api.call("PATCH", "/api/users/me", alice["access_token"], {"status": 3})
    is_alice = lambda f: f[3] == "presence_update" and f[4]["user_id"] == alice["user"]["id"]  # noqa: E731
    assert (await carol_sock.recv_until(is_alice))[4]["status"] == 3
    assert (await bob_sock.recv_until(is_alice))[4] == {"user_id": alice["user"]["id"], "status": 0, "manual_status": 0}

    # Unblocking tells bob at once.
    await bob_sock.join(f"user:{bob['user']['id']}")
    assert (await api.call("DELETE", f"/api/friends/block/{bob['user']['id']}", alice["access_token"]))[0] == 200
    event = await bob_sock.recv_until(lambda f: is_alice(f) and f[2] == f"user:{bob['user']['id']}")
    assert event[4]["status"] == 3
    assert (await get(api, bob, f"/api/users/{alice['user']['id']}/profile"))["status"] == 3
    await bob_sock.close()
    await carol_sock.close()


async def test_blocked_person_is_not_shown_typing_or_joining_online(api, blocked, people):
    alice, bob, carol = blocked["alice"], blocked["bob"], people["carol"]
    alice_sock, bob_sock = blocked["alice_sock"], await api.socket(bob["access_token"])
    await alice_sock.join(f"channel:{blocked['dm']}")
    await bob_sock.join(f"channel:{blocked['dm']}")
    await bob_sock.send(f"channel:{blocked['dm']}", "typing")
    assert [f for f in await alice_sock.sync() if f[3] == "typing"] == []

    # alice joins a server bob is in: bob's member list learns of her, offline.
    other = create_server(api.backend.db, carol["user"]["id"], "Carol's")
    add_member(api.backend.db, other, bob["user"]["id"])
    await bob_sock.join(f"server:{other}")
    invite = api.backend.db.scalar("SELECT invite_code FROM servers WHERE id = ?", (other,))
    assert (await api.call("POST", "/api/servers/join", alice["access_token"], {"invite_code": invite}))[0] == 200
    joined = await bob_sock.recv_until(lambda f: f[3] == "member_joined")
    assert joined[4]["member"]["user_id"] == alice["user"]["id"] and joined[4]["member"]["status"] == 0
    await bob_sock.close()


async def test_block_ends_friendship_and_lists(api, blocked):
    alice, bob = blocked["alice"], blocked["bob"]
    assert (await get(api, alice, "/api/friends"))["friends"] == []
    assert (await get(api, bob, "/api/friends"))["friends"] == []
    listed = (await get(api, alice, "/api/friends/blocked"))["blocked"]
    assert [(b["user"]["id"], b["mutual_servers"]) for b in listed] == [(bob["user"]["id"], 1)] and listed[0]["since"]
    assert (await get(api, bob, "/api/friends/blocked"))["blocked"] == []
    # Blocking twice is harmless; unblocking twice is not found.
    assert (await api.call("POST", "/api/friends/block", alice["access_token"], {"user_id": bob["user"]["id"]}))[0] == 200
    assert (await api.call("DELETE", f"/api/friends/block/{bob['user']['id']}", alice["access_token"]))[0] == 200
    assert (await api.call("DELETE", f"/api/friends/block/{bob['user']['id']}", alice["access_token"]))[0] == 404
    assert (await api.call("POST", "/api/friends/block", alice["access_token"], {"user_id": alice["user"]["id"]}))[0] == 422
    # After unblocking, requests and messages work again.
    assert (await request_friend(api, bob, "alice"))[0] == 201
    assert (await api.call("POST", f"/api/channels/{blocked['dm']}/messages", bob["access_token"],
                           {"content": "hi again"}))[0] == 201


# ---- direct conversations -----------------------------------------------------------------------

async def test_one_to_one_conversation_is_reused_and_named_after_the_other(api, people):
    alice, bob = people["alice"], people["bob"]
    sock = await api.socket(bob["access_token"])
    await sock.join(f"user:{bob['user']['id']}")
    status, first = await api.call("POST", "/api/dms", alice["access_token"], {"user_id": bob["user"]["id"]})
    assert status == 201
    event = await sock.recv_until(lambda f: f[3] == "new_dm")
    assert event[4]["dm"]["id"] == first["dm"]["id"] and event[4]["dm"]["name"] == "alice"
    again = await open_dm(api, alice, bob, expected=(200,))
    from_bob = await open_dm(api, bob, alice, expected=(200,))
    assert first["dm"]["id"] == again["id"] == from_bob["id"]
    assert [f for f in await sock.sync() if f[3] == "new_dm"] == []  # announced once

    dm = first["dm"]
    assert dm["name"] == "bob" and dm["type"] == 1 and dm["is_group"] is False
    assert [m["user_id"] for m in dm["members"]] == [alice["user"]["id"], bob["user"]["id"]]
    assert [d["id"] for d in (await get(api, bob, "/api/dms"))["dms"]] == [dm["id"]]
    await sock.close()


@pytest.mark.parametrize("body,status", [
    ({"user_id": "self"}, 422),
    ({"user_id": "no-such-user"}, 404),
    ({"user_id": "bot"}, 422),
    ({}, 422),
    ({"user_ids": []}, 422),
    ({"user_ids": [1, 2]}, 422),
])
async def test_opening_a_conversation_refused(api, people, body, status):
    alice = people["alice"]
    bot = api.backend.db.scalar("SELECT id FROM users WHERE username = 'ostrel'")
    ids = {"self": alice["user"]["id"], "bot": bot}
    if "user_id" in body:
        body = {"user_id": ids.get(body["user_id"], body["user_id"])}
    answer_status, answer = await api.call("POST", "/api/dms", alice["access_token"], body)
    assert answer_status == status and answer["error"]


async def test_dm_messages_notify_count_unread_and_clear(api, people):
    alice, bob, carol = people["alice"], people["bob"], people["carol"]
    dm = await open_dm(api, bob, alice)
    older = await open_dm(api, carol, alice)
    alice_sock = await api.socket(alice["access_token"])
    await alice_sock.join(f"user:{alice['user']['id']}")
    await alice_sock.join(f"channel:{dm['id']}")

    status, message = await api.call("POST", f"/api/channels/{dm['id']}/messages", bob["access_token"],
                                     {"content": "psst", "nonce": "n-1"})
    assert status == 201 and message["channel_id"] == dm["id"]
    live = await alice_sock.recv_until(lambda f: f[3] == "new_message")
    assert live[4]["id"] == message["id"] and live[4]["nonce"] == "n-1"
    notice = await alice_sock.recv_until(lambda f: f[3] == "new_dm_message")
    assert notice[2] == f"user:{alice['user']['id']}"
    assert notice[4]["channel_id"] == dm["id"] and notice[4]["sender"]["display_name"] == "bob"
    assert notice[4]["message_id"] == message["id"] and notice[4]["content"] == "psst"

    unread = (await get(api, alice, f"/api/channels/unread?channel_ids={dm['id']},{older['id']}"))["unread"]
    assert unread == {dm["id"]: 1, older["id"]: 0}
    listed = (await get(api, alice, "/api/dms"))["dms"]
    assert [d["id"] for d in listed] == [dm["id"], older["id"]]  # latest activity first
    assert listed[0]["unread_count"] == 1 and listed[0]["last_message_id"] == message["id"]
    status, acked = await api.call("POST", f"/api/channels/{dm['id']}/ack", alice["access_token"])
    assert status == 200 and acked["unread_count"] == 0
    # The sender is not told about their own message.
    bob_sock = await api.socket(bob["access_token"])
    await bob_sock.join(f"user:{bob['user']['id']}")
    await api.call("POST", f"/api/channels/{dm['id']}/messages", bob["access_token"], {"content": "again"})
    assert [f for f in await bob_sock.sync() if f[3] == "new_dm_message"] == []
    await alice_sock.close()
    await bob_sock.close()


@pytest.mark.parametrize("action", ["history", "send", "search", "ack", "join", "unread", "react", "get"])
async def test_a_conversation_is_closed_to_non_members(api, people, action):
    alice, bob, mallory = people["alice"], people["bob"], people["mallory"]
    dm = await open_dm(api, alice, bob)
    _, message = await api.call("POST", f"/api/channels/{dm['id']}/messages", alice["access_token"], {"content": "private"})
    for user, member in ((bob, True), (mallory, False)):
        token = user["access_token"]
        if action == "join":
            sock = await api.socket(token)
            _, reply = await sock.join(f"channel:{dm['id']}")
            await sock.close()
            assert (reply["status"] == "ok") is member
            continue
        if action == "unread":
            unread = (await get(api, user, f"/api/channels/unread?channel_ids={dm['id']}"))["unread"]
            assert (dm["id"] in unread) is member
            continue
        method, path, body = {
            "history": ("GET", f"/api/channels/{dm['id']}/messages", None),
            "send": ("POST", f"/api/channels/{dm['id']}/messages", {"content": "me too"}),
            "search": ("GET", f"/api/channels/{dm['id']}/messages/search?q=private", None),
            "ack": ("POST", f"/api/channels/{dm['id']}/ack", None),
            "react": ("POST", f"/api/messages/{message['id']}/reactions", {"emoji": "👍"}),
            "get": ("GET", f"/api/dms/{dm['id']}", None),
        }[action]
        status, answer = await api.call(method, path, token, body)
        if member:
            assert status in (200, 201), answer
        else:
            assert status == 404 and "private" not in str(answer)


async def test_group_conversation(api, people):
    alice, bob, carol, mallory = people["alice"], people["bob"], people["carol"], people["mallory"]
    socks = {}
    for who in (bob, carol):
        socks[who["user"]["username"]] = sock = await api.socket(who["access_token"])
        await sock.join(f"user:{who['user']['id']}")
    ids = [bob["user"]["id"], carol["user"]["id"], bob["user"]["id"]]
    status, body = await api.call("POST", "/api/dms", alice["access_token"], {"user_ids": ids, "name": "Crew"})
    assert status == 201
    group = body["dm"]
    assert group["name"] == "Crew" and group["type"] == 3 and group["is_group"] is True
    assert [m["username"] for m in group["members"]] == ["alice", "bob", "carol"]
    for sock in socks.values():
        assert (await sock.recv_until(lambda f: f[3] == "new_dm"))[4]["dm"]["id"] == group["id"]

    await api.call("POST", f"/api/channels/{group['id']}/messages", carol["access_token"], {"content": "hey all"})
    notice = await socks["bob"].recv_until(lambda f: f[3] == "new_dm_message")
    assert notice[4]["channel_id"] == group["id"] and notice[4]["sender"]["username"] == "carol"
    assert (await api.call("GET", f"/api/channels/{group['id']}/messages", mallory["access_token"]))[0] == 404

    # A second group of the same people is a new conversation; without a name it lists the others.
    status, body = await api.call("POST", "/api/dms", alice["access_token"], {"user_ids": ids[:2]})
    assert status == 201 and body["dm"]["id"] != group["id"] and body["dm"]["name"] == "bob, carol"
    too_many = [(await api.register())["user"]["id"] for _ in range(10)]
    assert (await api.call("POST", "/api/dms", alice["access_token"], {"user_ids": too_many}))[0] == 422
    for sock in socks.values():
        await sock.close()


# ---- presence to friends and conversation peers -------------------------------------------------

async def test_presence_reaches_friends_and_peers_but_not_strangers(api, people):
    alice, bob, carol, mallory = people["alice"], people["bob"], people["carol"], people["mallory"]
    await befriend(api, alice, bob)       # friends, no shared server
    await open_dm(api, carol, alice)      # a conversation peer, not a friend
    socks = {}
    for who in (bob, carol, mallory):
        socks[who["user"]["username"]] = sock = await api.socket(who["access_token"])
        await sock.join(f"user:{who['user']['id']}")
    is_alice = lambda f: f[3] == "presence_update" and f[4]["user_id"] == alice["user"]["id"]  # noqa: E731

    alice_sock = await api.socket(alice["access_token"])
    for name in ("bob", "carol"):
        assert (await socks[name].recv_until(is_alice))[4]["status"] == 1
    await api.call("PATCH", "/api/users/me", alice["access_token"], {"status": 2})
    for name in ("bob", "carol"):
        assert (await socks[name].recv_until(is_alice))[4]["status"] == 2
    await alice_sock.close()
    for name in ("bob", "carol"):
        assert (await socks[name].recv_until(is_alice))[4]["status"] == 0
    assert [f for f in await socks["mallory"].sync() if is_alice(f)] == []
    friends = (await get(api, bob, "/api/friends"))["friends"]
    assert friends[0]["user"]["status"] == 0 and friends[0]["user"]["last_seen_at"]
    for sock in socks.values():
        await sock.close()


# ---- search and profiles ------------------------------------------------------------------------

async def test_search_reports_friendship_status_and_hides_who_blocked_you(api, people):
    alice, bob, mallory = people["alice"], people["bob"], people["mallory"]
    await befriend(api, alice, bob)
    await request_friend(api, alice, "carol")
    await request_friend(api, mallory, "alice")
    extra = await api.register("alicia")
    await api.call("POST", "/api/friends/block", alice["access_token"], {"user_id": extra["user"]["id"]})

    users = (await get(api, alice, "/api/users/search?q=A"))["users"]
    statuses = {u["username"]: u["friendship_status"] for u in users}
    assert statuses == {"carol": "pending_outgoing", "mallory": "pending_incoming", "alicia": "blocked"}
    users = (await get(api, alice, "/api/users/search?q=bo"))["users"]
    assert [(u["username"], u["friendship_status"]) for u in users] == [("bob", "friends")]
    assert set(users[0]) >= {"id", "username", "display_name", "avatar_url"}
    # Neither the searcher, bots, nor someone who blocked the searcher are found.
    assert (await get(api, extra, "/api/users/search?q=alice"))["users"] == []
    assert (await get(api, alice, "/api/users/search?q=ostrel"))["users"] == []
    assert (await get(api, alice, "/api/users/search?q=%25"))["users"] == []  # % is a character, not a wildcard
    assert (await api.call("GET", "/api/users/search?q=%20", alice["access_token"]))[0] == 422


async def test_profile_with_mutual_servers(api, people):
    alice, bob = people["alice"], people["bob"]
    db = api.backend.db
    shared = [create_server(db, alice["user"]["id"], name) for name in ("One", "Two")]
    for server in shared:
        add_member(db, server, bob["user"]["id"])
    create_server(db, alice["user"]["id"], "Alice only")
    await api.call("PATCH", "/api/users/me", bob["access_token"], {"bio": "AWP or nothing", "status_text": "afk"})

    profile = await get(api, alice, f"/api/users/{bob['user']['id']}/profile")
    assert (profile["id"], profile["username"], profile["bio"], profile["status_text"]) == \
        (bob["user"]["id"], "bob", "AWP or nothing", "afk")
    assert profile["mutual_servers"] == 2 and profile["bot"] is False and profile["created_at"]
    assert sorted(s["name"] for s in profile["mutual_server_list"]) == ["One", "Two"]  # created in the same instant
    assert set(profile["mutual_server_list"][0]) == {"id", "name", "icon_url"}
    assert profile["friendship_status"] == "none" and "email" not in profile

    bot = db.scalar("SELECT id FROM users WHERE username = 'ostrel'")
    assert (await get(api, alice, f"/api/users/{bot}/profile"))["bot"] is True
    assert (await api.call("GET", "/api/users/nobody/profile", alice["access_token"]))[0] == 404
    assert (await api.call("GET", f"/api/users/{bob['user']['id']}/profile"))[0] == 401
