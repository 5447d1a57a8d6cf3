"""The process as launchers see it: start-up line, demo seeding, status, appcast, schema upgrades."""

from __future__ import annotations

import sqlite3
import time
import xml.etree.ElementTree as ET

from ostrel_backend.db import MIGRATIONS, Database, all_migrations

DEMO = {"email": "alice@demo.ostrel.test", "password": "ostrel-demo"}


def test_demo_start_and_restart_with_the_same_data_dir(live, tmp_path):
    first = live("--demo")
    status, login = first.request("POST", "/api/auth/login", body=DEMO)
    assert status == 200
    token = login["access_token"]
    servers = first.request("GET", "/api/servers", token)[1]["servers"]
    assert {s["name"] for s in servers} == {"Ostrel HQ", "Frag Squad"}

    # The demo carries the rich message kinds the client draws as cards, replies and reactions.
    seen_kinds, replies, reactions = set(), 0, 0
    for server in servers:
        for cat in first.request("GET", f"/api/servers/{server['id']}/channels", token)[1]["categories"]:
            for channel in cat["channels"]:
                messages = first.request("GET", f"/api/channels/{channel['id']}/messages", token)[1]["messages"]
                seen_kinds |= {(m["metadata"] or {}).get("kind") for m in messages}
                replies += sum(1 for m in messages if m.get("reply_to"))
                reactions += sum(len(m["reactions"]) for m in messages)
    assert {"event", "cs2_match"} <= seen_kinds and replies >= 2 and reactions >= 5

    # Friends, a request to answer, conversations with history and an unread message, ranked roles.
    assert len(first.request("GET", "/api/friends", token)[1]["friends"]) >= 2
    assert [r["direction"] for r in first.request("GET", "/api/friends/pending", token)[1]["requests"]] == ["incoming"]
    dms = first.request("GET", "/api/dms", token)[1]["dms"]
    assert {d["is_group"] for d in dms} == {False, True} and sum(d["unread_count"] for d in dms) >= 1
    assert all(first.request("GET", f"/api/channels/{d['id']}/messages", token)[1]["messages"] for d in dms)
    for server in servers:
        roles = first.request("GET", f"/api/servers/{server['id']}/roles", token)[1]["roles"]
        assert len(roles) >= 3 and roles[-1]["is_default"]
    # The demo webhook's address is printed once; it posts into its channel.
    hook_url = next(line.split(": ", 1)[1] for line in first.log().splitlines() if "Demo webhook" in line)
    hook_path = hook_url.removeprefix(first.url)
    status, message = first.request("POST", hook_path, body={"content": "Build passed"})
    assert status == 201 and message["author_display_name"] == "CI"
    # Other webhook addresses never reach the log: the token is masked in the access log.
    status, created = first.request("POST", f"/api/servers/{servers[0]['id']}/webhooks", token,
                                    {"channel_id": message["channel_id"], "name": "Deploy"})
    assert status == 201
    new_hook = created["webhook"]
    assert first.request("POST", f"/api/webhooks/{new_hook['id']}/{new_hook['token']}", body={"content": "x"})[0] == 201
    masked = f"/api/webhooks/{new_hook['id']}/*** 201"
    for _ in range(50):  # the access line is written just after the answer
        if masked in first.log():
            break
        time.sleep(0.05)
    assert masked in first.log() and new_hook["token"] not in first.log()
    status, renamed = first.request("PATCH", f"/api/servers/{servers[0]['id']}", token, {"name": "Renamed HQ"})
    assert status == 200
    assert first.stop() == ""  # nothing on stdout but the one line already read
    assert "alice@demo.ostrel.test" in first.log()

    second = live("--demo")
    token = second.request("POST", "/api/auth/login", body=DEMO)[1]["access_token"]
    names = sorted(s["name"] for s in second.request("GET", "/api/servers", token)[1]["servers"])
    assert names == ["Frag Squad", "Renamed HQ"]  # not seeded twice, changes kept
    assert second.log().count("Demo webhook") == 1  # the address is not known any more
    assert second.request("POST", hook_path, body={"content": "still works"})[0] == 201


def test_status_reports_checks_and_counts(live):
    server = live("--demo")
    status, body = server.request("GET", "/api/status")
    assert status == 200
    assert body["status"] == "partial"  # voice, GitHub and game statistics are not configured
    components = {c["key"]: c for c in body["components"]}
    assert components["database"]["status"] == "ok" and components["database"]["latency_ms"] >= 0
    assert components["realtime"]["status"] == "ok"
    assert components["media"]["status"] == "unconfigured"
    assert all(c["label"] for c in body["components"])
    assert body["users"] == {"online": 0, "total": 12}  # the four demo logins and the eight squad players
    assert isinstance(body["uptime_seconds"], int) and body["version"]


def test_appcast_is_built_in_or_the_configured_file(live, tmp_path):
    default = live()
    status, text = default.request("GET", "/downloads/appcast.xml")
    assert status == 200
    channel = ET.fromstring(text).find("channel")
    assert channel is not None and channel.find("item") is None
    default.stop()

    feed = tmp_path / "appcast.xml"
    feed.write_text('<?xml version="1.0"?><rss version="2.0" '
                    'xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><item>'
                    '<enclosure url="https://x.test/Ostrel-Setup-1.15.0.exe" sparkle:os="windows" '
                    'sparkle:version="1.15.0" length="10"/></item></channel></rss>')
    configured = live("--appcast", str(feed), data_dir=tmp_path / "other")
    assert configured.request("GET", "/downloads/appcast.xml") == (200, feed.read_text())


def test_schema_upgrades_keep_existing_rows(tmp_path):
    path = tmp_path / "old.sqlite3"
    old = sqlite3.connect(path, isolation_level=None)
    old.executescript(f"BEGIN; {MIGRATIONS[0]} PRAGMA user_version = 1; COMMIT;")
    old.execute("INSERT INTO users(id, email, username, display_name, created_at) VALUES ('u1', 'a@b.c', 'abc', 'A', 'now')")
    old.close()

    db = Database(path)
    assert db.migrate() == max(all_migrations()) > 1
    assert db.scalar("SELECT username FROM users WHERE id = 'u1'") == "abc"
    assert db.scalar("SELECT COUNT(*) FROM uploads") == 0
    assert db.migrate() == max(all_migrations())  # idempotent
    db.close()


def test_signing_key_is_generated_private_and_kept(live, tmp_path):
    server = live()
    key_path = tmp_path / "data" / "signing.key"
    assert key_path.stat().st_mode & 0o077 == 0
    key = key_path.read_bytes()
    status, reg = server.request("POST", "/api/auth/register",
                                 body={"email": "k@example.test", "username": "keeper", "password": "longenough"})
    server.stop()
    again = live()
    assert key_path.read_bytes() == key
    assert again.request("GET", "/api/users/me", reg["access_token"])[0] == 200
