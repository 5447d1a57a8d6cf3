"""GitHub through the local forge: sign-in, pasted tokens, bindings and who may use them, pull
requests and reviews, the summary and "Ask AI for a Change", and repository events in channels."""

from __future__ import annotations

import hashlib
import hmac
import json
from urllib.parse import parse_qs, urlsplit

import pytest

from ostrel_backend.community import add_member, create_server
from ostrel_backend.forge import FileChange
from ostrel_backend.routes_github import forge_of

from .forge_fixtures import REPO_FILES, clone, git, git_async


def channel_named(api, server_id, name):
    return api.backend.db.scalar("SELECT id FROM channels WHERE server_id = ? AND name = ?", (server_id, name))


async def connect(api, person, login=None):
    token = forge_of(api.backend).issue_token(login or person["user"]["username"])
    status, body = await api.call("POST", "/api/github/connect-token", person["access_token"], {"token": token})
    assert status == 200, body
    return token


@pytest.fixture
async def hq(api):
    people = {name: await api.register(name) for name in ("alice", "bob", "mallory")}
    server = create_server(api.backend.db, people["alice"]["user"]["id"], "HQ", "dev")
    add_member(api.backend.db, server, people["bob"]["user"]["id"])
    forge = forge_of(api.backend)
    forge.create_repo("acme", "site", REPO_FILES, "alice")
    return {**people, "server": server, "feed": channel_named(api, server, "github-feed"), "forge": forge}


async def bind(api, hq):
    return await api.call("POST", "/api/github/webhooks", hq["alice"]["access_token"], {
        "server_id": hq["server"], "channel_id": hq["feed"], "repo_owner": "acme", "repo_name": "site"})


async def test_oauth_round_trip_through_the_stand_in_page(api, hq):
    alice = hq["alice"]["access_token"]
    assert (await api.call("GET", "/api/github/status", alice))[1] == {
        "connected": False, "oauth_available": True, "provider": "local",
        "token_url": f"{api.backend.base_url}/forge/settings/tokens/new?scopes=repo&description=Ostrel"}
    status, body = await api.call("GET", "/api/github/auth-url", alice)
    url = urlsplit(body["url"])
    query = {k: v[0] for k, v in parse_qs(url.query).items()}
    assert url.path == "/forge/login/oauth/authorize" and query["redirect_uri"].endswith("/api/github/callback")

    page = await api.client.get(url.path + "?" + url.query)
    assert page.status == 200 and "Authorize Ostrel" in await page.text()
    assert "default-src 'none'" in page.headers["Content-Security-Policy"]
    granted = await api.client.post(url.path, data={"state": query["state"], "redirect_uri": query["redirect_uri"],
                                                     "login": "alice-gh"}, allow_redirects=False)
    assert granted.status == 302
    back = urlsplit(granted.headers["Location"])
    assert back.path == "/api/github/callback"
    done = await api.client.get(back.path + "?" + back.query)
    assert done.status == 200 and "Connected as <b>alice-gh</b>" in await done.text()
    status, body = await api.call("GET", "/api/github/status", alice)
    assert body["connected"] is True and body["github_username"] == "alice-gh"
    again = await api.client.get(back.path + "?" + back.query)  # the state is used up
    assert again.status == 400

    # The page only ever sends the browser back to this backend's own callback.
    evil = await api.client.post(url.path, data={"state": query["state"], "redirect_uri": "https://evil.test/cb",
                                                 "login": "x"}, allow_redirects=False)
    assert evil.status == 400 and "Location" not in evil.headers


async def test_pasted_token_is_checked_kept_private_and_unique_per_account(api, hq):
    alice, bob = hq["alice"]["access_token"], hq["bob"]["access_token"]
    token = hq["forge"].issue_token("alice")
    spaced = f"  {token[:10]} \n{token[10:]}\t"
    status, body = await api.call("POST", "/api/github/connect-token", alice, {"token": spaced})
    assert status == 200 and body == {"connected": True, "github_username": "alice"}
    for path in ("/api/github/status", "/api/github/repos"):
        assert token not in json.dumps((await api.call("GET", path, alice))[1])
    assert (await api.call("GET", "/api/github/repos", alice))[1]["repos"][0]["full_name"] == "acme/site"

    cases = [
        ({"token": "ghp_not-a-real-token"}, 401, "GitHub rejected that token"),
        ({"token": "  \n "}, 422, "Token is required"),
        ({}, 422, "Token is required"),
        ({"token": hq["forge"].issue_token("alice")}, 422, "That GitHub account is already linked to another user"),
    ]
    for body, expected, text in cases:
        status, answer = await api.call("POST", "/api/github/connect-token", bob, body)
        assert (status, answer["error"]) == (expected, text), body
    assert (await api.call("GET", "/api/github/status", bob))[1]["connected"] is False
    assert (await api.call("GET", "/api/github/repos", bob))[0] == 403

    assert (await api.call("DELETE", "/api/github/disconnect", alice))[0] == 200
    assert (await api.call("GET", "/api/github/status", alice))[1]["connected"] is False
    page = await api.client.post("/forge/settings/tokens/new", data={"login": "carol", "description": "Ostrel"})
    shown = await page.text()
    assert page.status == 200 and "ghp_" in shown  # shown once on the forge's own page


async def test_binding_and_who_may_do_what(api, hq):
    alice, bob, mallory = (hq[n]["access_token"] for n in ("alice", "bob", "mallory"))
    server, feed = hq["server"], hq["feed"]
    body = {"server_id": server, "channel_id": feed, "repo_owner": "acme", "repo_name": "site"}
    assert (await api.call("POST", "/api/github/webhooks", alice, body))[1]["error"] == "Connect your GitHub account first"
    await connect(api, hq["alice"])
    await connect(api, hq["mallory"])
    status, created = await api.call("POST", "/api/github/webhooks", alice, body)
    assert status == 201 and created["webhook"]["registration"] == "created"
    assert created["webhook"]["repo"] == "acme/site" and created["webhook"]["channel_id"] == feed
    assert {"push", "pull_request", "create", "delete"} <= set(created["webhook"]["events"])
    status, again = await api.call("POST", "/api/github/webhooks", alice, body)
    assert status == 200 and again["webhook"]["id"] == created["webhook"]["id"]
    binding = created["webhook"]["id"]
    hq["forge"].commit("acme", "site", "topic", "main", [], "empty", "alice")
    hq["forge"].open_pull("acme", "site", "topic", "main", "Topic", "", "alice")

    pulls, files = "/api/github/repos/acme/site/pulls", "/api/github/repos/acme/site/pulls/1/files"
    table = [
        # (who, method, path, body, status)
        (bob, "POST", "/api/github/webhooks", body, 403),               # member without Manage webhooks
        (mallory, "POST", "/api/github/webhooks", body, 404),           # not a member
        (bob, "GET", f"/api/github/webhooks/{server}", None, 200),     # members read the binding
        (mallory, "GET", f"/api/github/webhooks/{server}", None, 404),
        (bob, "POST", f"/api/github/webhooks/{binding}/resync", None, 403),
        (mallory, "POST", f"/api/github/webhooks/{binding}/resync", None, 404),
        (bob, "GET", pulls, None, 200),                                 # through the server's binding
        (bob, "GET", files, None, 200),
        (bob, "POST", pulls + "/1/reviews", {"event": "APPROVE"}, 403),  # a review is signed by one's own account
        (mallory, "GET", pulls, None, 200),                             # her own link reads the shared forge
        (mallory, "GET", "/api/github/repos/acme/nope/pulls", None, 404),
        (bob, "GET", "/api/github/repos/acme/nope/pulls", None, 403),  # neither linked nor bound
        (bob, "GET", "/api/github/repos/acme/site/pulls/99/files", None, 404),
        (bob, "GET", "/api/github/repos/acme/site/pulls/x/files", None, 404),
        (bob, "DELETE", f"/api/github/webhooks/{binding}", None, 403),
    ]
    for who, method, path, payload, expected in table:
        status, answer = await api.call(method, path, who, payload)
        assert status == expected, (method, path, answer)
    status, answer = await api.call("POST", pulls + "/1/reviews", bob, {"event": "APPROVE"})
    assert answer["error"] == "Connect your GitHub account first"
    outsider = await api.register("outsider")
    assert (await api.call("GET", pulls, outsider["access_token"]))[1]["error"] == "Connect your GitHub account first"

    listed = (await api.call("GET", f"/api/github/webhooks/{server}", bob))[1]["webhooks"]
    assert [(w["id"], w["repo"], w["channel_id"]) for w in listed] == [(binding, "acme/site", feed)]
    status, answer = await api.call("POST", f"/api/github/webhooks/{binding}/resync", alice)
    assert (status, answer["status"]) == (200, "already_current")
    api.backend.db.run("UPDATE github_bindings SET events = ? WHERE id = ?", (json.dumps(["push"]), binding))
    (hq["forge"].git_dir("acme", "site") / "hooks" / "post-receive").unlink()
    status, answer = await api.call("POST", f"/api/github/webhooks/{binding}/resync", alice)
    assert answer["status"] == "resynced" and "delete" in answer["webhook"]["events"]
    assert hq["forge"].hook_installed("acme", "site")


async def test_pull_requests_review_summary_and_ai_change(api, hq):
    alice, bob = hq["alice"]["access_token"], hq["bob"]["access_token"]
    await connect(api, hq["alice"])
    await connect(api, hq["bob"])
    await bind(api, hq)
    forge = hq["forge"]
    forge.commit("acme", "site", "feature/x", "main", [FileChange("src/app.py", "update", "TIMEOUT = 45\n")],
                 "Raise the timeout", "bob")
    forge.open_pull("acme", "site", "feature/x", "main", "Raise the timeout", "Because.", "bob")

    watcher = await api.socket(bob)
    await watcher.join(f"channel:{hq['feed']}")
    status, body = await api.call("GET", "/api/github/repos/acme/site/pulls", alice)
    pull = body["pulls"][0]
    assert (pull["number"], pull["title"], pull["draft"], pull["user"]["login"], pull["head"]["ref"],
            pull["base"]["ref"], pull["body"], pull["state"]) == (
        1, "Raise the timeout", False, "bob", "feature/x", "main", "Because.", "open")
    files = (await api.call("GET", "/api/github/repos/acme/site/pulls/1/files", alice))[1]["files"]
    assert [(f["filename"], f["status"], f["additions"], f["deletions"]) for f in files] == [
        ("src/app.py", "modified", 1, 7)]
    assert "+TIMEOUT = 45" in files[0]["patch"]
    diff = (await api.call("GET", "/api/github/repos/acme/site/pulls/1/diff", alice))[1]["diff"]
    assert diff.startswith("diff --git a/src/app.py b/src/app.py")

    reviews = "/api/github/repos/acme/site/pulls/1/reviews"
    for who, payload, expected in [
        (alice, {"event": "REQUEST_CHANGES"}, 422),          # needs a comment
        (bob, {"event": "APPROVE"}, 422),                     # one's own pull request
        (alice, {"event": "MERGE"}, 422),
        (alice, {"event": "APPROVE", "body": "Ship it"}, 201),
    ]:
        status, answer = await api.call("POST", reviews, who, payload)
        assert status == expected, (payload, answer)
    assert answer["review"]["state"] == "APPROVED" and answer["review"]["user"]["login"] == "alice"
    card = await watcher.recv_until(lambda f: f[3] == "new_message")
    meta = card[4]["metadata"]
    assert (meta["kind"], meta["event"], meta["action"], meta["actor"], meta["number"]) == (
        "event", "pull_request", "approved", "alice", 1)
    assert meta["url"].startswith("http://127.0.0.1:") and meta["url"].endswith("/forge/acme/site/pull/1")
    assert [r["state"] for r in (await api.call("GET", reviews, bob))[1]["reviews"]] == ["APPROVED"]

    status, body = await api.call("POST", "/api/github/pr-summary", bob, {
        "owner": "acme", "repo": "site", "number": 1, "title": "Raise the timeout", "channel_id": hq["feed"]})
    assert status == 200 and "1 file changed, +1 −7" in body["summary"] and "alice approved" in body["summary"]
    assert "deterministic engine" in body["summary"]

    status, body = await api.call("POST", "/api/github/propose", bob, {
        "server_id": hq["server"], "path": "README.md", "instruction": 'add a section "FAQ"'})
    assert status == 201, body
    number = body["pull_request"]["number"]
    files = (await api.call("GET", f"/api/github/repos/acme/site/pulls/{number}/files", bob))[1]["files"]
    assert [f["filename"] for f in files] == ["README.md"] and "+## FAQ" in files[0]["patch"]
    assert forge.read_file("acme", "site", "main", "README.md") == REPO_FILES["README.md"]  # main untouched
    for payload, field in [
        ({"path": "../etc/passwd", "instruction": "add a section X"}, "path"),
        ({"path": "/etc/passwd", "instruction": "add a section X"}, "path"),
        ({"path": "README.md", "instruction": "make it nicer"}, "instruction"),
        ({"path": "README.md", "instruction": "add a section X to src/app.py"}, "instruction"),
        ({"path": "README.md", "instruction": ""}, "instruction"),
    ]:
        status, answer = await api.call("POST", "/api/github/propose", bob, {"server_id": hq["server"], **payload})
        assert status == 422 and field in answer["details"], payload
    await watcher.close()


async def test_pushes_to_the_repository_reach_the_bound_channel(api, hq, tmp_path):
    await connect(api, hq["alice"])
    await bind(api, hq)
    watcher = await api.socket(hq["bob"]["access_token"])
    await watcher.join(f"channel:{hq['feed']}")
    work = clone(hq["forge"], "acme", "site", tmp_path / "work")
    git(work, "checkout", "--quiet", "-b", "feature/live")
    (work / "live.md").write_text("live\n")
    git(work, "add", "live.md")
    git(work, "commit", "--quiet", "-m", "Go live")
    await git_async(work, "push", "--quiet", "origin", "feature/live")

    created = await watcher.recv_until(lambda f: f[3] == "new_message")
    pushed = await watcher.recv_until(lambda f: f[3] == "new_message")
    assert created[4]["metadata"]["event"] == "create" and created[4]["content"] == \
        "carol created branch feature/live in acme/site"
    meta = pushed[4]["metadata"]
    assert (meta["event"], meta["branch"], meta["count"], meta["actor"], meta["repo"]) == (
        "push", "feature/live", 1, "carol", "acme/site")
    assert meta["commits"][0]["message"] == "Go live" and "/forge/acme/site/compare/" in meta["url"]
    page = await api.client.get(urlsplit(meta["url"]).path)
    assert page.status == 200 and "+live" in await page.text()

    await git_async(work, "push", "--quiet", "origin", "--delete", "feature/live")
    deleted = await watcher.recv_until(lambda f: f[3] == "new_message")
    assert deleted[4]["metadata"]["event"] == "delete"

    body = json.dumps({"repository": "acme/site", "updates": []}).encode()
    for signature, expected in [("sha256=" + "0" * 64, 401), ("", 401)]:
        resp = await api.client.post("/api/github/hooks/local", data=body,
                                     headers={"X-Hub-Signature-256": signature})
        assert resp.status == expected
    secret = hq["forge"].hook_secret("acme", "site")
    good = "sha256=" + hmac.new(secret.encode(), body, hashlib.sha256).hexdigest()
    resp = await api.client.post("/api/github/hooks/local", data=body, headers={"X-Hub-Signature-256": good})
    assert resp.status == 200 and (await resp.json())["delivered"] == 0
    await watcher.close()


def test_demo_repository_is_bound_and_a_push_shows_in_the_feed(live, tmp_path):
    import re
    import time

    server = live("--demo")
    alice = server.request("POST", "/api/auth/login",
                           body={"email": "alice@demo.ostrel.test", "password": "ostrel-demo"})[1]["access_token"]
    hq = next(s for s in server.request("GET", "/api/servers", alice)[1]["servers"] if s["name"] == "Ostrel HQ")
    bindings = server.request("GET", f"/api/github/webhooks/{hq['id']}", alice)[1]["webhooks"]
    assert [b["repo"] for b in bindings] == ["ostrel/desktop"]
    feed = bindings[0]["channel_id"]
    status, body = server.request("GET", "/api/github/status", alice)
    assert body["connected"] is True and body["github_username"] == "alice"
    pulls = server.request("GET", "/api/github/repos/ostrel/desktop/pulls", alice)[1]["pulls"]
    assert [(p["number"], p["draft"], p["user"]["login"]) for p in pulls] == [(2, True, "dave"), (1, False, "carol")]
    files = server.request("GET", "/api/github/repos/ostrel/desktop/pulls/1/files", alice)[1]["files"]
    assert {f["filename"]: f["status"] for f in files} == {"README.md": "modified", "src/search.py": "added"}

    repo_path = re.search(r"Demo repository \(push to it to post into #github-feed\): (\S+)", server.log()).group(1)
    work = tmp_path / "work"
    git(tmp_path, "clone", "--quiet", repo_path, str(work))
    (work / "CHANGELOG.md").write_text("# Changes\n")
    git(work, "add", "CHANGELOG.md")
    git(work, "commit", "--quiet", "-m", "Start a changelog")
    git(work, "push", "--quiet", "origin", "main")
    for _ in range(50):
        messages = server.request("GET", f"/api/channels/{feed}/messages?limit=5", alice)[1]["messages"]
        meta = messages[0].get("metadata") or {}
        if meta.get("event") == "push" and meta.get("branch") == "main":
            break
        time.sleep(0.1)
    assert messages[0]["content"] == "carol pushed 1 commit to main"
    assert meta["commits"][0]["message"] == "Start a changelog" and meta["repo"] == "ostrel/desktop"

    # A token made on the forge's page and pasted in: checked, linked, and in no log line.
    import urllib.parse
    import urllib.request
    form = urllib.parse.urlencode({"login": "carol-gh", "description": "Ostrel"}).encode()
    with urllib.request.urlopen(server.url + "/forge/settings/tokens/new", data=form, timeout=5) as page:
        token = re.search(r"ghp_[A-Za-z0-9_-]+", page.read().decode()).group(0)
    carol = server.request("POST", "/api/auth/login",
                           body={"email": "carol@demo.ostrel.test", "password": "ostrel-demo"})[1]["access_token"]
    assert server.request("POST", "/api/github/connect-token", carol, {"token": token}) == (
        200, {"connected": True, "github_username": "carol-gh"})
    server.stop()
    assert token not in server.log() and alice not in server.log()
    assert "POST /api/github/connect-token 200" in server.log()


async def test_forge_pages_escape_what_people_wrote(api, hq):
    hq["forge"].commit("acme", "site", "xss", "main", [FileChange("a.md", "create", "<img src=x onerror=alert(1)>\n")],
                       "<b>bold</b>", "alice")
    hq["forge"].open_pull("acme", "site", "xss", "main", "<script>alert(1)</script>", "<i>body</i>", "alice")
    for path in ("/forge/acme/site", "/forge/acme/site/pull/1"):
        page = await api.client.get(path)
        text = await page.text()
        assert page.status == 200 and "<script>alert" not in text and "&lt;script&gt;" in text, path
        assert "<img src=x" not in text and "<i>body" not in text
    for path in ("/forge/acme/site/pull/2", "/forge/acme/nope", "/forge/acme/site/compare/main...xss",
                 "/forge/..%2F..%2Fetc/site"):
        assert (await api.client.get(path)).status == 404, path
