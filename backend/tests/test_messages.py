"""Messages: history paging, nonce echo, edits, deletions, reactions, unread counters, mentions,
search, server commands and the bot answers."""

from __future__ import annotations

import asyncio

import pytest

from ostrel_backend.routes_messages import deliver_due_reminders
from ostrel_backend.util import now


@pytest.fixture
async def room(api):
    """An owner and a member in one server, with the id of its general text channel."""
    owner = await api.register("owner")
    member = await api.register("member")
    status, body = await api.call("POST", "/api/servers", owner["access_token"], {"name": "Room"})
    server = body["server"]
    await api.call("POST", "/api/servers/join", member["access_token"], {"invite_code": server["invite_code"]})
    status, tree = await api.call("GET", f"/api/servers/{server['id']}/channels", owner["access_token"])
    channel = next(c for cat in tree["categories"] for c in cat["channels"] if c["type"] == "text")
    return {"owner": owner, "member": member, "server": server, "channel": channel["id"]}


async def send(api, user, channel, content, **extra):
    status, body = await api.call("POST", f"/api/channels/{channel}/messages", user["access_token"],
                                  {"content": content, **extra})
    assert status == 201, body
    return body


async def test_history_pages_newest_first_with_has_more(api, room):
    sent = [await send(api, room["owner"], room["channel"], f"message {i}") for i in range(7)]
    path = f"/api/channels/{room['channel']}/messages"
    token = room["member"]["access_token"]

    status, page = await api.call("GET", f"{path}?limit=3", token)
    assert [m["content"] for m in page["messages"]] == ["message 6", "message 5", "message 4"]
    assert page["has_more"] is True
    status, page = await api.call("GET", f"{path}?limit=3&before={page['messages'][-1]['id']}", token)
    assert [m["content"] for m in page["messages"]] == ["message 3", "message 2", "message 1"]
    # Exactly a full page left: nothing more beyond it.
    status, page = await api.call("GET", f"{path}?limit=3&before={sent[3]['id']}", token)
    assert [m["content"] for m in page["messages"]] == ["message 2", "message 1", "message 0"]
    assert page["has_more"] is False

    status, body = await api.call("GET", f"{path}?before=not-a-message", token)
    assert status == 422 and "before" in body["details"]
    outsider = await api.register()
    assert (await api.call("GET", path, outsider["access_token"]))[0] == 404


async def test_send_echoes_the_nonce_to_the_answer_and_the_channel(api, room):
    topic = f"channel:{room['channel']}"
    watcher = await api.socket(room["member"]["access_token"])
    join_ref, _ = await watcher.join(topic)

    body = await send(api, room["owner"], room["channel"], "**hello** world", nonce="n-123")
    assert body["nonce"] == "n-123" and body["content"] == "**hello** world"
    assert body["author_username"] == "owner" and body["type"] == "defaultMsg"
    assert body["attachments"] == [] and body["reactions"] == [] and body["pinned"] is False

    frame = await watcher.recv_until(lambda f: f[3] == "new_message")
    assert frame[0] == join_ref and frame[1] is None
    assert frame[4]["id"] == body["id"] and frame[4]["nonce"] == "n-123"

    reply = await send(api, room["member"], room["channel"], "replying", reply_to_id=body["id"])
    assert reply["type"] == "reply" and reply["reply_to"]["id"] == body["id"]
    await watcher.close()


@pytest.mark.parametrize("payload,field", [
    ({"content": "   "}, "content"),
    ({"content": "x" * 4001}, "content"),
    ({"content": "ok", "reply_to_id": "missing"}, "reply_to_id"),
    ({"content": "ok", "nonce": 5}, "nonce"),
])
async def test_send_refusals(api, room, payload, field):
    status, body = await api.call("POST", f"/api/channels/{room['channel']}/messages",
                                  room["owner"]["access_token"], payload)
    assert status == 422 and field in body["details"]


async def test_edit_delete_and_reactions_are_announced(api, room):
    topic = f"channel:{room['channel']}"
    watcher = await api.socket(room["owner"]["access_token"])
    await watcher.join(topic)
    msg = await send(api, room["member"], room["channel"], "frist")

    assert (await api.call("PATCH", f"/api/messages/{msg['id']}", room["owner"]["access_token"],
                           {"content": "nope"}))[0] == 403
    status, edited = await api.call("PATCH", f"/api/messages/{msg['id']}", room["member"]["access_token"],
                                    {"content": "first"})
    assert status == 200 and edited["content"] == "first" and edited["edited_at"]
    update = await watcher.recv_until(lambda f: f[3] == "message_updated")
    assert update[4]["id"] == msg["id"] and update[4]["content"] == "first"

    for user in ("owner", "member"):
        await api.call("POST", f"/api/messages/{msg['id']}/reactions", room[user]["access_token"], {"emoji": "👍"})
    status, mine = await api.call("POST", f"/api/messages/{msg['id']}/reactions",
                                  room["member"]["access_token"], {"emoji": "🎉"})
    assert mine["reactions"][1] == {"emoji": "🎉", "count": 1, "reacted": True,
                                    "user_ids": [room["member"]["user"]["id"]]}
    # Toggling again removes the member's thumbs-up.
    await api.call("POST", f"/api/messages/{msg['id']}/reactions", room["member"]["access_token"], {"emoji": "👍"})
    frames = [f for f in await watcher.sync() if f[3] == "reaction_updated"]
    assert len(frames) == 4
    assert frames[-1][4]["message_id"] == msg["id"]
    assert [(r["emoji"], r["count"], r["user_ids"]) for r in frames[-1][4]["reactions"]] == [
        ("👍", 1, [room["owner"]["user"]["id"]]), ("🎉", 1, [room["member"]["user"]["id"]])]

    # The server owner may delete a member's message; a plain member may not delete the owner's.
    own = await send(api, room["owner"], room["channel"], "owner's")
    assert (await api.call("DELETE", f"/api/messages/{own['id']}", room["member"]["access_token"]))[0] == 403
    assert (await api.call("DELETE", f"/api/messages/{msg['id']}", room["owner"]["access_token"]))[0] == 200
    deleted = await watcher.recv_until(lambda f: f[3] == "message_deleted")
    assert deleted[4]["id"] == msg["id"]
    status, page = await api.call("GET", f"/api/channels/{room['channel']}/messages", room["owner"]["access_token"])
    assert msg["id"] not in [m["id"] for m in page["messages"]]
    await watcher.close()


async def test_unread_counts_activity_and_ack(api, room):
    server_topic = f"server:{room['server']['id']}"
    watcher = await api.socket(room["member"]["access_token"])
    await watcher.join(server_topic)
    sent = [await send(api, room["owner"], room["channel"], f"news {i}") for i in range(3)]

    activity = await watcher.recv_until(lambda f: f[3] == "channel_activity")
    assert activity[4] == {"channel_id": room["channel"], "server_id": room["server"]["id"],
                           "author_id": room["owner"]["user"]["id"], "message_id": sent[0]["id"]}

    unread_path = f"/api/channels/unread?channel_ids={room['channel']},not-a-channel"
    status, body = await api.call("GET", unread_path, room["member"]["access_token"])
    assert body["unread"] == {room["channel"]: 3}
    # The author's own messages are not unread for them.
    assert (await api.call("GET", unread_path, room["owner"]["access_token"]))[1]["unread"] == {room["channel"]: 0}

    status, tree = await api.call("GET", f"/api/servers/{room['server']['id']}/channels", room["member"]["access_token"])
    channel = next(c for cat in tree["categories"] for c in cat["channels"] if c["id"] == room["channel"])
    assert channel["unread_count"] == 3 and channel["last_message_id"] == sent[-1]["id"]

    status, body = await api.call("POST", f"/api/channels/{room['channel']}/ack", room["member"]["access_token"],
                                  {"last_message_id": sent[1]["id"]})
    assert status == 200 and body["unread_count"] == 1
    # An older acknowledgement never moves the marker back.
    await api.call("POST", f"/api/channels/{room['channel']}/ack", room["member"]["access_token"],
                   {"last_message_id": sent[0]["id"]})
    assert (await api.call("GET", unread_path, room["member"]["access_token"]))[1]["unread"] == {room["channel"]: 1}
    await watcher.close()


async def test_mentions_reach_only_the_mentioned_member(api, room):
    stranger = await api.register("stranger")
    member_sock = await api.socket(room["member"]["access_token"])
    await member_sock.join(f"user:{room['member']['user']['id']}")
    stranger_sock = await api.socket(stranger["access_token"])
    await stranger_sock.join(f"user:{stranger['user']['id']}")

    msg = await send(api, room["owner"], room["channel"], "hey @member and @stranger, also email@member.test @member")
    mention = await member_sock.recv_until(lambda f: f[3] == "mention")
    assert mention[4]["message_id"] == msg["id"] and mention[4]["channel_id"] == room["channel"]
    assert "owner" in mention[4]["message"] and mention[4]["message"]
    assert [f for f in await member_sock.sync() if f[3] == "mention"] == []  # once, not per @
    assert [f for f in await stranger_sock.sync() if f[3] == "mention"] == []  # not a member
    await member_sock.close()
    await stranger_sock.close()


@pytest.mark.parametrize("command,args", [
    ("poll", ["\"Lunch?\"", "\"Pizza\"", "\"Sushi\""]),
    ("lfg", ["CS2", "4"]),
])
async def test_a_command_does_not_mention_the_member_who_ran_it(api, room, command, args):
    own = await api.socket(room["member"]["access_token"])
    await own.join(f"user:{room['member']['user']['id']}")
    status, body = await api.call("POST", f"/api/servers/{room['server']['id']}/commands", room["member"]["access_token"],
                                  {"command": command, "args": args, "channel_id": room["channel"]})
    assert status in (200, 201), body
    assert f"@{room['member']['user']['username']}" in body["message"]["content"]
    assert [f for f in await own.sync() if f[3] == "mention"] == []
    await own.close()


async def test_search_is_literal_and_scoped_to_the_channel(api, room):
    await send(api, room["owner"], room["channel"], "100% done")
    await send(api, room["owner"], room["channel"], "1000 done")
    await send(api, room["owner"], room["channel"], "snake_case here")
    await send(api, room["owner"], room["channel"], "snakeXcase here")
    path = f"/api/channels/{room['channel']}/messages/search"
    token = room["member"]["access_token"]
    assert [m["content"] for m in (await api.call("GET", f"{path}?q=100%25", token))[1]["messages"]] == ["100% done"]
    assert [m["content"] for m in (await api.call("GET", f"{path}?q=SNAKE_", token))[1]["messages"]] == \
        ["snake_case here"]
    assert (await api.call("GET", f"{path}?q=%20%20", token))[0] == 422


@pytest.mark.parametrize("command,args,expected", [
    ("poll", ['"Best', 'map?"', '"Mirage"', '"Inferno"'], ["Best map?", "Mirage", "Inferno"]),
    ("lfg", ['"CS2"', "3"], ["CS2", "3 slots"]),
    ("remind", ["@member", "30m", '"stretch"'], ["@member", "30m", "stretch"]),
])
async def test_server_commands_post_a_visible_message(api, room, command, args, expected):
    watcher = await api.socket(room["member"]["access_token"])
    await watcher.join(f"channel:{room['channel']}")
    status, body = await api.call("POST", f"/api/servers/{room['server']['id']}/commands",
                                  room["owner"]["access_token"],
                                  {"command": command, "args": args, "channel_id": room["channel"]})
    assert status == 200, body
    frame = await watcher.recv_until(lambda f: f[3] == "new_message")
    assert frame[4]["author_username"] == "ostrel"
    for text in expected:
        assert text in frame[4]["content"]
    await watcher.close()


@pytest.mark.parametrize("command,args,status", [
    ("nope", [], 404),
    ("poll", ['"Only a question"'], 422),
    ("remind", ["@nobody_here", "5m", '"x"'], 422),
    ("remind", ["@member", "soon", '"x"'], 422),
    ("lfg", ['"CS2"', "500"], 422),
    ("lfg", ['"CS2"', "\u00b2"], 422),
    ("lfg", ['"CS2"', "\u0663"], 422),
    ("lfg", ['"CS2"', "9" * 5000], 422),
    ("remind", ["@member", "\u0663m", '"x"'], 422),
])
async def test_server_command_refusals(api, room, command, args, status):
    got, body = await api.call("POST", f"/api/servers/{room['server']['id']}/commands", room["owner"]["access_token"],
                               {"command": command, "args": args, "channel_id": room["channel"]})
    assert got == status and body["error"]


async def test_due_reminders_are_delivered_once_as_a_mention(api, room):
    await api.call("POST", f"/api/servers/{room['server']['id']}/commands", room["owner"]["access_token"],
                   {"command": "remind", "args": ["@member", "10m", '"drink', 'water"'], "channel_id": room["channel"]})
    sock = await api.socket(room["member"]["access_token"])
    await sock.join(f"user:{room['member']['user']['id']}")
    assert deliver_due_reminders(api.backend) == 0  # not due yet
    assert deliver_due_reminders(api.backend, at=now() + 601) == 1
    assert deliver_due_reminders(api.backend, at=now() + 602) == 0
    mention = await sock.recv_until(lambda f: f[3] == "mention")
    assert "drink water" in mention[4]["content"]
    await sock.close()


async def test_ai_answer_is_a_bot_message_and_agent_needs_a_repository(api, room):
    watcher = await api.socket(room["member"]["access_token"])
    await watcher.join(f"channel:{room['channel']}")
    await send(api, room["member"], room["channel"], "/ai what is this channel about?")
    status, body = await api.call("POST", "/api/ai/ask", room["member"]["access_token"],
                                  {"prompt": "what is this channel about?", "channel_id": room["channel"]})
    assert status == 200
    answer = await watcher.recv_until(lambda f: f[3] == "new_message" and f[4]["author_display_name"] == "Ostrel AI")
    assert answer[4]["id"] == body["message"]["id"]
    assert "> what is this channel about?" in answer[4]["content"] and "1 message" in answer[4]["content"]
    # Deterministic: the same question over the same history gets the same text.
    again = await api.call("POST", "/api/ai/ask", room["member"]["access_token"],
                           {"prompt": "what is this channel about?", "channel_id": room["channel"]})
    assert again[1]["message"]["content"].replace("2 messages", "1 message") == body["message"]["content"]

    status, body = await api.call("POST", "/api/agent/sessions", room["member"]["access_token"],
                                  {"channel_id": room["channel"], "prompt": "build it"})
    assert status == 409 and "repository" in body["error"]
    await watcher.close()


async def test_attachments_reference_completed_uploads(api, room):
    token = room["owner"]["access_token"]
    grant = (await api.call("POST", "/api/uploads/presign", token, {"filename": "a.txt", "content_type": "text/plain"}))[1]
    status, body = await api.call("POST", f"/api/channels/{room['channel']}/messages", token,
                                  {"content": "see file", "attachment_keys": [grant["key"]]})
    assert status == 422  # not uploaded yet
    path = grant["upload_url"].split(str(api.client.server.port), 1)[1]
    await api.client.put(path, data=b"hello", headers={"Content-Type": "text/plain"})
    msg = await send(api, room["owner"], room["channel"], "see file", attachment_keys=[grant["key"]])
    assert msg["attachments"][0]["filename"] == "a.txt" and msg["attachments"][0]["size_bytes"] == 5


async def test_a_retried_send_returns_the_first_message_and_broadcasts_once(api, room):
    watcher = await api.socket(room["member"]["access_token"])
    await watcher.join(f"channel:{room['channel']}")
    path = f"/api/channels/{room['channel']}/messages"
    first = await send(api, room["owner"], room["channel"], "hello", nonce="n-1")
    # The answer was lost and the client sends again with the same nonce.
    status, again = await api.call("POST", path, room["owner"]["access_token"], {"content": "hello", "nonce": "n-1"})
    assert status in (200, 201) and again["id"] == first["id"] and again["nonce"] == "n-1"
    racing = await asyncio.gather(*[
        api.call("POST", path, room["owner"]["access_token"], {"content": "twice?", "nonce": "n-2"}) for _ in range(3)])
    assert len({body["id"] for _, body in racing}) == 1
    # A nonce belongs to its author: someone else's message with the same nonce is their own.
    other = await send(api, room["member"], room["channel"], "hello", nonce="n-1")
    assert other["id"] != first["id"]

    echoed = [f[4]["id"] for f in await watcher.sync() if f[3] == "new_message"]
    assert echoed == [first["id"], racing[0][1]["id"], other["id"]]
    status, page = await api.call("GET", path, room["owner"]["access_token"])
    assert [m["content"] for m in page["messages"]] == ["hello", "twice?", "hello"]
    await watcher.close()


@pytest.mark.parametrize("command,args", [
    ("poll", ['"' + "q" * 3990 + '"', '"yes"', '"no"']),
    ("poll", ['"Which?"'] + ['"' + "o" * 600 + '"'] * 10),
    ("lfg", ['"' + "g" * 4000 + '"', "4"]),
    ("remind", ["@member", "5m", '"' + "r" * 3990 + '"']),
])
async def test_command_messages_stay_within_the_message_limit(api, room, command, args):
    status, body = await api.call("POST", f"/api/servers/{room['server']['id']}/commands",
                                  room["owner"]["access_token"],
                                  {"command": command, "args": args, "channel_id": room["channel"]})
    assert status == 422 and "4000" in body["error"]
    assert api.backend.db.scalar("SELECT COUNT(*) FROM messages") == 0
    assert api.backend.db.scalar("SELECT COUNT(*) FROM reminders") == 0


@pytest.mark.parametrize("emoji,accepted", [
    ("👍", True),
    ("❤️", True),             # with its emoji presentation selector
    ("1️⃣", True),             # keycap, as the poll numbers are
    ("🇺🇦", True),             # flag
    ("👍🏽", True),             # skin tone
    ("👩‍💻", True),             # zero-width-joiner sequence
    ("🏴󠁧󠁢󠁳󠁣󠁴󠁿", True),  # subdivision flag with tags
    ("a", False),
    ("1", False),
    (":+1:", False),
    ("👍👍", False),
    ("👍x", False),
    ("🇺", False),
    ("\u200d👍", False),
    ("👍\u200d", False),
    ("\ufe0f", False),
])
async def test_reactions_accept_one_emoji_only(api, room, emoji, accepted):
    msg = await send(api, room["owner"], room["channel"], "react to me")
    status, body = await api.call("POST", f"/api/messages/{msg['id']}/reactions", room["member"]["access_token"],
                                  {"emoji": emoji})
    if accepted:
        assert status == 200 and [r["emoji"] for r in body["reactions"]] == [emoji]
    else:
        assert status == 422 and "emoji" in body["details"]
        assert api.backend.db.scalar("SELECT COUNT(*) FROM reactions") == 0


async def test_distinct_reactions_per_message_are_bounded(api, room):
    msg = await send(api, room["owner"], room["channel"], "react to me")
    path = f"/api/messages/{msg['id']}/reactions"
    faces = [chr(0x1F600 + i) for i in range(21)]
    for face in faces[:20]:
        assert (await api.call("POST", path, room["member"]["access_token"], {"emoji": face}))[0] == 200
    status, body = await api.call("POST", path, room["owner"]["access_token"], {"emoji": faces[20]})
    assert status == 422 and "emoji" in body["details"]
    # Joining an existing reaction and taking one back still work; the freed place can be used.
    assert (await api.call("POST", path, room["owner"]["access_token"], {"emoji": faces[0]}))[0] == 200
    assert (await api.call("POST", path, room["member"]["access_token"], {"emoji": faces[1]}))[0] == 200
    status, body = await api.call("POST", path, room["owner"]["access_token"], {"emoji": faces[20]})
    assert status == 200 and len(body["reactions"]) == 20
