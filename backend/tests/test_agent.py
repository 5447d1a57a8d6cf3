"""The dev agent: every state of a session, the cards as others see them change, and who may drive it."""

from __future__ import annotations

import asyncio

import pytest

from ostrel_backend.community import add_member, create_server
from ostrel_backend.routes_github import bind_repo, forge_of

from .forge_fixtures import REPO_FILES


@pytest.fixture
async def room(api):
    people = {name: await api.register(name) for name in ("alice", "bob", "carol", "mallory")}
    server = create_server(api.backend.db, people["alice"]["user"]["id"], "HQ", "dev")
    for name in ("bob", "carol"):
        add_member(api.backend.db, server, people[name]["user"]["id"])
    channel = api.backend.db.scalar("SELECT id FROM channels WHERE server_id = ? AND name = 'general'", (server,))
    forge = forge_of(api.backend)
    forge.create_repo("acme", "site", REPO_FILES, "alice")
    bind_repo(api.backend, server, None, "acme", "site", people["alice"]["user"]["id"])
    watcher = await api.socket(people["alice"]["access_token"])
    await watcher.join(f"channel:{channel}")
    yield {**people, "server": server, "channel": channel, "forge": forge, "watcher": watcher}
    await watcher.close()


class Driver:
    def __init__(self, api, room, who="bob"):
        self.api, self.room, self.token = api, room, room[who]["access_token"]
        self.session = None

    async def start(self, prompt):
        status, body = await self.api.call("POST", "/api/agent/sessions", self.token,
                                           {"channel_id": self.room["channel"], "prompt": prompt})
        assert status == 201, body
        self.session = body["session"]
        return self.session

    async def act(self, action, token=None, expect=200, **extra):
        body = {"action": action, **extra}
        status, answer = await self.api.call("POST", f"/api/agent/sessions/{self.session['id']}/actions",
                                             token or self.token, body)
        assert status == expect, (action, answer)
        if status == 200:
            self.session = answer["session"]
        return answer

    def change(self, path):
        return next(c for c in self.session["changes"] if c["path"] == path and c["status"] == "proposed")

    async def settle_checks(self):
        for _ in range(200):
            status, body = await self.api.call("GET", f"/api/agent/sessions/{self.session['id']}", self.token)
            self.session = body["session"]
            if self.session["checks_state"] != "pending":
                return self.session
            await asyncio.sleep(0.05)
        raise AssertionError("the checks did not finish")


async def cards_seen(room) -> list[dict]:
    """The agent payloads the watcher received since the last look, in order."""
    frames = await room["watcher"].sync()
    cards = [f[4]["metadata"] | {"_event": f[3], "_id": f[4]["id"]} for f in frames
             if f[3] in ("new_message", "message_updated")
             and (f[4].get("metadata") or {}).get("kind", "").startswith("agent_")]
    room.setdefault("history", []).extend(cards)
    return cards


def status_states(room) -> set[str]:
    return {c["state"] for c in room.get("history", []) if c["kind"] == "agent_status"}


async def test_a_session_from_request_to_pull_request(api, room):
    bob = Driver(api, room)
    session = await bob.start('add a section "Setup" to README.md; add a function stub named parse_args to src/app.py')
    assert session["state"] == "plan_review" and session["plan"]["steps"][1]["paths"] == ["src/app.py"]
    seen = await cards_seen(room)
    status_ids = {c["_id"] for c in seen if c["kind"] == "agent_status"}
    assert len(status_ids) == 1  # one status card, updated in place
    plan = next(c for c in seen if c["kind"] == "agent_plan")
    assert (plan["state"], plan["revision"], plan["requester_id"]) == ("plan_review", 1, room["bob"]["user"]["id"])

    # Only the requester drives; an outsider does not even learn the session exists.
    for who, expected in (("alice", 403), ("carol", 403), ("mallory", 404)):
        answer = await bob.act("approve_plan", token=room[who]["access_token"], expect=expected)
        assert answer["error"]
    await bob.act("approve_file", expect=409, change_id="x")  # not in that state yet
    await bob.act("revise_plan", expect=422)  # a revision says what to change

    await bob.act("revise_plan", comment='add a section "Install" to README.md; add a function stub named '
                                         'parse_args to src/app.py', nonce="n1")
    assert bob.session["revision"] == 2 and bob.session["state"] == "plan_review"
    repeat = await bob.act("revise_plan", comment="x", nonce="n1")  # a repeated click changes nothing
    assert repeat["duplicate"] is True and bob.session["revision"] == 2

    await bob.act("approve_plan")
    assert bob.session["state"] == "diff_review"
    diffs = [c for c in await cards_seen(room) if c["kind"] == "agent_diff"]
    readme = [d for d in diffs if d["path"] == "README.md"]
    assert readme[0]["_event"] == "new_message" and readme[0]["session_state"] == "implementing"
    assert readme[-1]["_event"] == "message_updated" and readme[-1]["session_state"] == "diff_review"
    assert "+## Install" in readme[-1]["patch"] and readme[-1]["additions"] == 4 and readme[-1]["action"] == "update"

    await bob.act("revise_file", change_id=bob.change("README.md")["change_id"],
                  comment='add a section "Getting started"')
    revised = [c for c in await cards_seen(room) if c["kind"] == "agent_diff"]
    assert [(c["status"], c["session_state"]) for c in revised] == [("revising", "revising_file"),
                                                                    ("proposed", "diff_review")]
    assert revised[-1]["revision"] == 2 and "+## Getting started" in revised[-1]["patch"]
    assert "Install" not in revised[-1]["patch"] and revised[-1]["comment"] == 'add a section "Getting started"'

    await bob.act("approve_file", change_id=bob.change("README.md")["change_id"])
    assert bob.session["state"] == "diff_review"
    await bob.act("approve_file", change_id=bob.change("src/app.py")["change_id"])
    assert bob.session["state"] == "checks_running"
    await bob.act("open_pr", expect=409)  # the checks have not reported yet
    session = await bob.settle_checks()
    assert session["checks_state"] == "success" and session["checks"][0]["conclusion"] == "success"
    confirm = [c for c in await cards_seen(room) if c["kind"] == "agent_confirm"][-1]
    assert confirm["checks_state"] == "success" and confirm["branch"] == session["branch"]
    assert sorted(f["path"] for f in confirm["files"]) == ["README.md", "src/app.py"]
    assert confirm["compare_url"].startswith("http://") and confirm["checks"][0]["duration_ms"] >= 0

    await bob.act("open_pr")
    assert bob.session["state"] == "pr_opened"
    cards = await cards_seen(room)
    pr = next(c for c in cards if c["kind"] == "agent_pr")
    assert pr["draft"] is False and pr["url"].endswith(f"/forge/acme/site/pull/{pr['number']}")
    states = [c["state"] for c in cards if c["kind"] == "agent_status"]
    assert states[-2:] == ["opening_pr", "pr_opened"]

    forge = room["forge"]
    pulled = forge.pull("acme", "site", pr["number"])
    assert pulled["head"]["ref"] == session["branch"] and pulled["base"]["ref"] == "main"
    files = {f["filename"]: f for f in forge.pull_files("acme", "site", pr["number"])}
    assert "+## Getting started" in files["README.md"]["patch"] and "## Install" not in files["README.md"]["patch"]
    assert "+def parse_args():" in files["src/app.py"]["patch"]
    await bob.act("cancel", expect=409)  # over
    await cards_seen(room)
    assert status_states(room) == {"planning", "plan_review", "implementing", "diff_review", "revising_file",
                                   "committing", "checks_running", "opening_pr", "pr_opened"}


async def test_every_other_ending(api, room):
    readme = 'add a section "Notes" to README.md'
    # denied at the plan
    d = Driver(api, room)
    await d.start(readme)
    await d.act("deny_plan")
    assert d.session["state"] == "denied"
    # cancelled while the plan waits
    d = Driver(api, room)
    await d.start(readme)
    await d.act("cancel")
    assert d.session["state"] == "cancelled"
    # a request the planner cannot read fails, with the reason on the status card
    d = Driver(api, room)
    session = await d.start("make the app faster please")
    assert session["state"] == "failed" and "can't read" in session["error"]
    failed = [c for c in await cards_seen(room) if c["kind"] == "agent_status"][-1]
    assert failed["state"] == "failed" and failed["error"] == session["error"]
    # a path outside the repository is never planned
    d = Driver(api, room)
    session = await d.start("add a section X to ../../outside.md")
    assert session["state"] == "failed" and "inside the repository" in session["error"]
    # every file denied
    d = Driver(api, room)
    await d.start(readme)
    await d.act("approve_plan")
    await d.act("deny_file", change_id=d.change("README.md")["change_id"])
    assert d.session["state"] == "denied"
    await cards_seen(room)
    assert {"denied", "cancelled", "failed"} <= status_states(room)


async def test_failing_checks_rework_and_a_draft_pull_request(api, room):
    d = Driver(api, room, who="carol")
    await d.start("create a file notes/bad.md saying FAIL_CHECK")
    await d.act("approve_plan")
    await d.act("approve_file", change_id=d.change("notes/bad.md")["change_id"])
    session = await d.settle_checks()
    assert session["checks_state"] == "failure" and session["state"] == "checks_running"
    log = [c for c in await cards_seen(room) if c["kind"] == "agent_status"][-1]["log"]
    assert any("carries the failure marker" in entry["text"] for entry in log)

    await d.act("revise_after_checks", comment="delete the file notes/bad.md")
    assert d.session["state"] == "diff_review"
    await d.act("approve_file", change_id=d.change("notes/bad.md")["change_id"])
    session = await d.settle_checks()
    assert session["checks_state"] == "success"
    await d.act("open_pr")
    pull = room["forge"].pull("acme", "site", d.session["pull"]["number"])
    assert pull["draft"] is False and room["forge"].pull_files("acme", "site", pull["number"]) == []

    # Opening anyway after a failure makes a draft.
    d = Driver(api, room, who="carol")
    await d.start("create a file notes/other.md saying FAIL_CHECK")
    await d.act("approve_plan")
    await d.act("approve_file", change_id=d.change("notes/other.md")["change_id"])
    await d.settle_checks()
    await d.act("open_pr")
    assert d.session["pull"]["draft"] is True


async def test_starting_needs_a_readable_server_channel_with_a_repository(api, room):
    token = room["bob"]["access_token"]
    other = create_server(api.backend.db, room["bob"]["user"]["id"], "Unbound")
    general = api.backend.db.scalar("SELECT id FROM channels WHERE server_id = ? AND name = 'general'", (other,))
    for who, channel, expected in [
        (token, general, 409),                                   # no repository linked
        (room["mallory"]["access_token"], room["channel"], 404),  # not a member
        (token, "nope", 404),
    ]:
        status, body = await api.call("POST", "/api/agent/sessions", who, {"channel_id": channel, "prompt": "x"})
        assert status == expected, body
    status, body = await api.call("POST", "/api/agent/sessions", token, {"channel_id": room["channel"]})
    assert status == 422 and "prompt" in body["details"]
