"""The dev agent: a session per request, driven through its states by the requester's card buttons.

    planning → plan_review ─approve_plan→ implementing → diff_review ⇄ revising_file
                 │  ↑ revise_plan                          │ (every file approved or denied)
                 │  └─ planning                            ↓
                 └─deny_plan→ denied              committing → checks_running ─open_pr→ opening_pr → pr_opened
                                                               │ revise_after_checks → diff_review (again)
    cancel: any state that is not final → cancelled; an error on the way → failed.

Plans and file changes come from the deterministic engine (engine.py); the commit, the branch and the
pull request are real, in the forge; the checks are the repository's own check command, run in a
throw-away checkout. Each step is shown as card messages in the channel: one status card for the
whole session, a plan card, one diff card per proposed file, a confirm card for the commit and its
checks, and the pull request card. A card changes by updating its message, which sends
"message_updated" with the new payload.
"""

from __future__ import annotations

import asyncio
import json
import logging
import os
import secrets
import sqlite3
import time

from . import engine
from .context import Backend
from .errors import ApiError, conflict, forbidden, invalid, not_found
from .forge import FileChange, ForgeError, RepoEvent
from .records import message_json
from .routes_github import account_of, binding_of_server, branch_slug, deliver_event, forge_of
from .routes_messages import post_as_bot
from .util import iso, new_id

log = logging.getLogger("ostrel.agent")

AGENT_BOT = "ostrel_ai"
STAGE_LABELS = {
    "planning": "Planning", "plan_review": "Waiting for plan approval", "implementing": "Implementing",
    "diff_review": "Waiting for file review", "revising_file": "Revising a file", "committing": "Committing",
    "checks_running": "Running checks", "opening_pr": "Opening pull request", "pr_opened": "Pull request opened",
    "denied": "Denied", "cancelled": "Cancelled", "failed": "Failed",
}
TERMINAL = ("pr_opened", "denied", "cancelled", "failed")
# Which action each state waits for; anything else is refused with 409.
ACTIONS = {
    "approve_plan": ("plan_review",), "revise_plan": ("plan_review",), "deny_plan": ("plan_review",),
    "approve_file": ("diff_review",), "revise_file": ("diff_review",), "deny_file": ("diff_review",),
    "open_pr": ("checks_running",), "revise_after_checks": ("checks_running",),
    "cancel": tuple(s for s in STAGE_LABELS if s not in TERMINAL),
}
NEEDS_COMMENT = ("revise_plan", "revise_file", "revise_after_checks")
MAX_PATCH_LINES = 400  # a diff card carries at most this much; the full diff is on the forge after the commit
CHECK_TIMEOUT = 60.0
MAX_LOG = 40
NONCES_KEPT = 100


class Session:
    """One agent session: its row and its JSON data, saved back as a whole."""

    def __init__(self, backend: Backend, row: sqlite3.Row):
        self.backend = backend
        self.id = row["id"]
        self.server_id = row["server_id"]
        self.channel_id = row["channel_id"]
        self.requester_id = row["requester_id"]
        self.owner = row["owner"]
        self.name = row["name"]
        self.prompt = row["prompt"]
        self.state = row["state"]
        self.created_at = row["created_at"]
        self.data: dict = json.loads(row["data"])

    @classmethod
    def load(cls, backend: Backend, session_id: str) -> "Session | None":
        row = backend.db.one("SELECT * FROM agent_sessions WHERE id = ?", (session_id,))
        return None if row is None else cls(backend, row)

    def save(self) -> None:
        self.backend.db.run("UPDATE agent_sessions SET state = ?, data = ?, updated_at = ? WHERE id = ?",
                            (self.state, json.dumps(self.data), iso(), self.id))

    @property
    def forge(self):
        return forge_of(self.backend)

    @property
    def login(self) -> str:
        return self.data["login"]

    # ---- cards ------------------------------------------------------------------------------------

    def _post(self, content: str, metadata: dict) -> str:
        return post_as_bot(self.backend, AGENT_BOT, self.channel_id, content[:4000], metadata=metadata)["id"]

    def _update(self, message_id: str | None, content: str, metadata: dict) -> None:
        if not message_id:
            return
        db = self.backend.db
        db.run("UPDATE messages SET content = ?, metadata = ? WHERE id = ?",
               (content[:4000], json.dumps(metadata), message_id))
        row = db.one("SELECT * FROM messages WHERE id = ?", (message_id,))
        if row is not None:
            self.backend.hub.broadcast(f"channel:{row['channel_id']}", "message_updated", message_json(db, row))

    def note(self, text: str) -> None:
        self.data["log"] = (self.data.get("log", []) + [text])[-MAX_LOG:]

    def status_payload(self) -> dict:
        payload = {"kind": "agent_status", "session_id": self.id, "state": self.state,
                   "stage_label": STAGE_LABELS[self.state], "log": [{"text": t} for t in reversed(self.data["log"])],
                   "requester_id": self.requester_id, "repo": f"{self.owner}/{self.name}"}
        if self.data.get("error"):
            payload["error"] = self.data["error"]
        return payload

    def move(self, state: str, note: str | None = None) -> None:
        """Enters a state and shows it on the status card at once, so watchers see every step."""
        self.state = state
        if note:
            self.note(note)
        self.save()
        payload = self.status_payload()
        content = f"Dev agent — {payload['stage_label']}"
        if self.data["messages"].get("status"):
            self._update(self.data["messages"]["status"], content, payload)
        else:
            self.data["messages"]["status"] = self._post(content, payload)
            self.save()

    def plan_payload(self, state: str | None = None) -> dict:
        plan = self.data["plan"]
        return {"kind": "agent_plan", "session_id": self.id, "state": state or self.state,
                "revision": self.data["revision"], "title": plan["title"], "summary": plan["summary"],
                "steps": plan["steps"], "requester_id": self.requester_id}

    def show_plan(self, state: str | None = None) -> None:
        payload = self.plan_payload(state)
        content = f"Plan: {payload['title']}"
        if self.data["messages"].get("plan"):
            self._update(self.data["messages"]["plan"], content, payload)
        else:
            self.data["messages"]["plan"] = self._post(content, payload)
        self.save()

    def diff_payload(self, change: dict) -> dict:
        payload = {"kind": "agent_diff", "session_id": self.id, "change_id": change["change_id"],
                   "path": change["path"], "action": change["action"], "status": change["status"],
                   "session_state": self.state, "revision": change["revision"], "patch": change["patch"],
                   "truncated": change["truncated"], "additions": change["additions"],
                   "deletions": change["deletions"], "reason": change["reason"], "requester_id": self.requester_id}
        if change.get("comment"):
            payload["comment"] = change["comment"]
        return payload

    def show_change(self, change: dict) -> None:
        payload = self.diff_payload(change)
        content = f"Proposed change to {change['path']} ({change['status']})"
        if change.get("message_id"):
            self._update(change["message_id"], content, payload)
        else:
            change["message_id"] = self._post(content, payload)
        self.save()

    def confirm_payload(self) -> dict:
        payload = {"kind": "agent_confirm", "session_id": self.id, "state": self.data.get("confirm_state", self.state),
                   "branch": self.data["branch"], "checks_state": self.data.get("checks_state", "pending"),
                   "files": [{"path": c["path"], "action": c["action"]} for c in self.committed()],
                   "checks": self.data.get("checks", []), "head_sha": self.data.get("head_sha"),
                   "requester_id": self.requester_id}
        if self.data.get("compare_url"):
            payload["compare_url"] = self.data["compare_url"]
        return payload

    def show_confirm(self, state: str | None = None) -> None:
        self.data["confirm_state"] = state or self.state
        payload = self.confirm_payload()
        content = f"Committed to {self.data['branch']}"
        if self.data["messages"].get("confirm"):
            self._update(self.data["messages"]["confirm"], content, payload)
        else:
            self.data["messages"]["confirm"] = self._post(content, payload)
        self.save()

    # ---- changes ----------------------------------------------------------------------------------

    def open_changes(self) -> list[dict]:
        """The changes of the current round (older rounds are already committed)."""
        return [c for c in self.data["changes"] if c["round"] == self.data["round"]]

    def committed(self) -> list[dict]:
        seen: dict[str, dict] = {}
        for change in self.data["changes"]:
            if change["status"] == "approved" and change.get("committed"):
                seen[change["path"]] = change
        return list(seen.values())

    def make_change(self, proposal: engine.Proposal) -> dict:
        patch, additions, deletions = engine.file_patch(proposal.old, proposal.new)
        lines = patch.split("\n")
        truncated = len(lines) > MAX_PATCH_LINES
        return {"change_id": secrets.token_hex(6), "path": proposal.path, "action": proposal.action,
                "new": proposal.new, "reason": proposal.reason, "status": "proposed", "revision": 1,
                "patch": "\n".join(lines[:MAX_PATCH_LINES]) if truncated else patch, "truncated": truncated,
                "additions": additions, "deletions": deletions, "round": self.data["round"]}

    def fail(self, error: str) -> None:
        self.data["error"] = error
        self.move("failed", "Stopped: " + error)


def _plan_from(edits: list[engine.Edit], prompt: str) -> dict:
    paths = sorted({e.path for e in edits})
    title = edits[0].description if len(edits) == 1 else f"{len(edits)} small edits in {', '.join(paths[:3])}"
    return {"title": title[:200],
            "summary": (f"Asked: “{prompt[:300]}”. The {engine.ENGINE_LABEL} makes these edits on a new branch; "
                        "each file is shown for review before anything is committed."),
            "steps": [{"description": e.description, "paths": [e.path]} for e in edits]}


def _edits_json(edits: list[engine.Edit]) -> list[dict]:
    return [e.__dict__.copy() for e in edits]


def _edits_of(data: list[dict]) -> list[engine.Edit]:
    return [engine.Edit(**e) for e in data]


# ---- starting ------------------------------------------------------------------------------------

def start(backend: Backend, user: sqlite3.Row, channel: sqlite3.Row, prompt: str) -> Session:
    if channel["server_id"] is None:
        raise invalid({"channel_id": ["The dev agent works in server channels"]})
    if prompt.lower().startswith("/dev "):
        prompt = prompt[5:].strip() or prompt
    binding = binding_of_server(backend, channel["server_id"])
    if binding is None:
        raise conflict("Link a repository to this server before asking the dev agent")
    forge = forge_of(backend)
    try:
        repo = forge.repo(binding["owner"], binding["name"])
    except ForgeError as exc:
        raise ApiError(exc.status, exc.message) from None
    account = account_of(backend, user["id"])
    session_id = new_id()
    data = {"login": account["login"] if account else "ostrel-agent", "base": repo["default_branch"],
            "branch": f"ostrel-agent/{branch_slug(prompt)[:30]}-{session_id[:6]}", "revision": 1, "round": 1,
            "plan": None, "edits": [], "changes": [], "messages": {}, "log": [], "nonces": [], "checks": []}
    stamp = iso()
    backend.db.run("INSERT INTO agent_sessions(id, server_id, channel_id, requester_id, owner, name, prompt, state, "
                   "data, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'planning', ?, ?, ?)",
                   (session_id, channel["server_id"], channel["id"], user["id"], repo["owner"]["login"],
                    repo["name"], prompt, json.dumps(data), stamp, stamp))
    session = Session.load(backend, session_id)
    session.move("planning", f"Reading {repo['full_name']} at {repo['default_branch']}")
    _plan(session, prompt)
    return session


def _check_edits(session: Session, edits: list[engine.Edit], ref: str) -> list[engine.Proposal]:
    return engine.propose(edits, lambda p: session.forge.read_file(session.owner, session.name, ref, p))


def _plan(session: Session, request: str) -> None:
    try:
        edits = engine.parse_request(request)
        _check_edits(session, edits, session.data["base"])
    except (engine.EngineError, ForgeError) as exc:
        session.fail(exc.message if isinstance(exc, ForgeError) else str(exc))
        return
    session.data["edits"] = _edits_json(edits)
    session.data["plan"] = _plan_from(edits, request)
    session.move("plan_review", f"Planned {len(edits)} step{'s' if len(edits) != 1 else ''}")
    session.show_plan()


# ---- acting --------------------------------------------------------------------------------------

def act(backend: Backend, user: sqlite3.Row, session_id: str, action: str, comment: str | None,
        change_id: str | None, nonce: str | None) -> tuple[Session, bool]:
    """Carries out one button press; returns the session and whether it was a repeat (same nonce)."""
    session = Session.load(backend, session_id)
    if session is None or not backend.can_read_channel(user["id"], session.channel_id):
        raise not_found("Agent session not found")
    if session.requester_id != user["id"]:
        raise forbidden("Only the person who started this session can drive it")
    if action not in ACTIONS:
        raise invalid({"action": [f"Unknown action {action}"]})
    if nonce and nonce in session.data["nonces"]:
        return session, True
    if session.state not in ACTIONS[action]:
        raise conflict(f"The session is not waiting for that now ({STAGE_LABELS[session.state].lower()})")
    if action in NEEDS_COMMENT and not (comment or "").strip():
        raise invalid({"comment": ["Say what should be different"]})
    if action in ("approve_file", "revise_file", "deny_file"):
        change = next((c for c in session.open_changes() if c["change_id"] == change_id), None)
        if change is None:
            raise invalid({"change_id": ["No such change in this session"]})
        if change["status"] != "proposed":
            raise conflict("That change is already resolved")
    else:
        change = None
    HANDLERS[action](session, (comment or "").strip(), change)
    if nonce:  # only a press that was carried out makes its repeats harmless
        session.data["nonces"] = (session.data["nonces"] + [nonce])[-NONCES_KEPT:]
        session.save()
    return session, False


def _approve_plan(session: Session, _comment: str, _change) -> None:
    session.show_plan("plan_approved")
    session.move("implementing", "Plan approved; writing the changes")
    try:
        proposals = _check_edits(session, _edits_of(session.data["edits"]), session.data["base"])
    except (engine.EngineError, ForgeError) as exc:
        session.fail(exc.message if isinstance(exc, ForgeError) else str(exc))
        return
    if not proposals:
        session.fail("The plan changes nothing")
        return
    _stage(session, proposals)


def _stage(session: Session, proposals: list[engine.Proposal]) -> None:
    """Posts one diff card per file while implementing, then opens them for review."""
    changes = [session.make_change(p) for p in proposals]
    session.data["changes"].extend(changes)
    for change in changes:
        session.note(f"Staged {change['path']} (+{change['additions']} −{change['deletions']})")
        session.show_change(change)
    session.move("diff_review", f"{len(changes)} file{'s' if len(changes) != 1 else ''} ready for review")
    for change in changes:
        session.show_change(change)


def _revise_plan(session: Session, comment: str, _change) -> None:
    try:
        edits = engine.parse_request(comment)
        _check_edits(session, edits, session.data["base"])
    except (engine.EngineError, ForgeError) as exc:
        raise invalid({"comment": [exc.message if isinstance(exc, ForgeError) else str(exc)]}) from None
    session.move("planning", "Revising the plan: " + comment[:200])
    session.show_plan("planning")
    session.data["revision"] += 1
    session.data["edits"] = _edits_json(edits)
    session.data["plan"] = _plan_from(edits, f"{session.prompt} — revised: {comment}")
    session.move("plan_review", f"Plan revision {session.data['revision']} ready")
    session.show_plan()


def _deny_plan(session: Session, _comment: str, _change) -> None:
    session.move("denied", "The plan was denied")
    session.show_plan("denied")


def _resolve(session: Session, change: dict, status: str) -> None:
    change["status"] = status
    session.note(f"{change['path']}: {status}")
    session.show_change(change)
    if any(c["status"] == "proposed" for c in session.open_changes()):
        session.move("diff_review")
        return
    if not any(c["status"] == "approved" for c in session.open_changes()):
        if session.committed():
            # The rework was turned down: back to the commit as it stood.
            session.move("checks_running", "The rework was denied; the earlier commit stands")
            session.show_confirm()
            return
        session.move("denied", "Every proposed change was denied")
        return
    _commit(session)


def _approve_file(session: Session, _comment: str, change: dict) -> None:
    _resolve(session, change, "approved")


def _deny_file(session: Session, _comment: str, change: dict) -> None:
    _resolve(session, change, "denied")


def _revise_file(session: Session, comment: str, change: dict) -> None:
    ref = session.data["branch"] if session.committed() else session.data["base"]
    try:
        edits = engine.parse_request(comment, default_path=change["path"])
        if any(e.path != change["path"] for e in edits):
            raise engine.EngineError(f"A revision changes this file only: {change['path']}")
        proposals = _check_edits(session, edits, ref)
    except (engine.EngineError, ForgeError) as exc:
        raise invalid({"comment": [exc.message if isinstance(exc, ForgeError) else str(exc)]}) from None
    if not proposals:
        raise invalid({"comment": ["That revision changes nothing"]})
    change["status"], change["comment"] = "revising", comment
    session.move("revising_file", f"Revising {change['path']}: {comment[:200]}")
    session.show_change(change)
    fresh = session.make_change(proposals[0])
    for key in ("action", "new", "reason", "patch", "truncated", "additions", "deletions"):
        change[key] = fresh[key]
    change["status"], change["revision"] = "proposed", change["revision"] + 1
    session.move("diff_review", f"{change['path']} revision {change['revision']} ready")
    session.show_change(change)


def _commit(session: Session) -> None:
    approved = [c for c in session.open_changes() if c["status"] == "approved"]
    session.move("committing", f"Committing {len(approved)} file{'s' if len(approved) != 1 else ''} "
                               f"to {session.data['branch']}")
    try:
        forge = session.forge
        before = forge.git(session.owner, session.name).rev(f"refs/heads/{session.data['branch']}")
        sha = forge.commit(session.owner, session.name, session.data["branch"], session.data["base"],
                           [FileChange(c["path"], c["action"], c["new"]) for c in approved],
                           session.data["plan"]["title"], session.login)
    except ForgeError as exc:
        session.fail(exc.message)
        return
    for change in approved:
        change["committed"] = True
    base_sha = before or forge.git(session.owner, session.name).rev(f"refs/heads/{session.data['base']}")
    session.data.update({"head_sha": sha, "checks_state": "pending", "checks": [
        {"name": "check", "status": "in_progress"}],
        "compare_url": f"{session.backend.base_url}/forge/{session.owner}/{session.name}/compare/"
                       f"{base_sha[:12]}...{sha[:12]}"})
    session.data["round"] += 1
    session.move("checks_running", f"Committed {sha[:7]}; running the repository's check")
    session.show_confirm()
    task = asyncio.get_event_loop().create_task(run_checks(session.backend, session.id, sha))
    tasks = session.backend.__dict__.setdefault("agent_tasks", set())
    tasks.add(task)
    task.add_done_callback(tasks.discard)


async def run_checks(backend: Backend, session_id: str, sha: str) -> None:
    """Runs the repository's check command on the committed tree and reports on the confirm card."""
    session = Session.load(backend, session_id)
    forge = forge_of(backend)
    branch = session.data["branch"]
    deliver_event(backend, RepoEvent(session.owner, session.name, "check_run", {"branch": branch, "name": "check"}))
    started = time.monotonic()
    words = None
    output, conclusion = "", "failure"
    try:
        words = forge.check_command(session.owner, session.name, sha)
        if words is None:
            conclusion, output = "skipped", f"No check command ({'.ostrel/check'} is missing)"
        else:
            checkout = forge.checkout(session.owner, session.name, sha)
            try:
                proc = await asyncio.create_subprocess_exec(
                    *words, cwd=str(checkout.path), stdout=asyncio.subprocess.PIPE, stderr=asyncio.subprocess.STDOUT,
                    env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(checkout.path), "LC_ALL": "C"})
                try:
                    out, _ = await asyncio.wait_for(proc.communicate(), CHECK_TIMEOUT)
                    conclusion = "success" if proc.returncode == 0 else "failure"
                    output = out.decode("utf-8", errors="replace")
                except asyncio.TimeoutError:
                    proc.kill()
                    await proc.wait()
                    conclusion, output = "timed_out", f"Stopped after {int(CHECK_TIMEOUT)} s"
            finally:
                checkout.close()
    except (ForgeError, OSError) as exc:
        conclusion, output = "failure", getattr(exc, "message", None) or str(exc)
    duration = int((time.monotonic() - started) * 1000)
    session = Session.load(backend, session_id)
    if session is None or session.state != "checks_running" or session.data.get("head_sha") != sha:
        return  # cancelled or superseded while the check ran
    name = "check: " + " ".join(words) if words else "check"
    session.data["checks"] = [{"name": name[:120], "status": "completed", "conclusion": conclusion,
                               "duration_ms": duration}]
    session.data["checks_state"] = {"success": "success", "skipped": "success", "timed_out": "timed_out"}.get(
        conclusion, "failure")
    for line in [l for l in output.strip().splitlines() if l.strip()][-5:]:
        session.note(line[:200])
    session.move("checks_running", f"Check {conclusion} in {duration / 1000:.1f} s")
    session.show_confirm()
    deliver_event(backend, RepoEvent(session.owner, session.name, "check_run", {
        "branch": branch, "name": "check", "conclusion": conclusion, "duration_ms": duration}))


def _open_pr(session: Session, _comment: str, _change) -> None:
    if session.data.get("checks_state", "pending") == "pending":
        raise conflict("The checks are still running")
    session.move("opening_pr", f"Opening a pull request from {session.data['branch']}")
    plan = session.data["plan"]
    body = "\n".join([f"Asked in Ostrel: {session.prompt}", ""] + [f"- {s['description']}" for s in plan["steps"]]
                     + ["", f"Checks: {session.data['checks_state']}.", f"Written by the {engine.ENGINE_LABEL}."])
    try:
        pull = session.forge.open_pull(session.owner, session.name, session.data["branch"], session.data["base"],
                                       plan["title"], body, session.login,
                                       draft=session.data["checks_state"] != "success")
    except ForgeError as exc:
        session.fail(exc.message)
        return
    session.data["pull"] = {"number": pull["number"], "url": pull["html_url"], "title": pull["title"],
                            "draft": pull["draft"]}
    session.move("pr_opened", f"Opened pull request #{pull['number']}")
    session.show_confirm()
    session.data["messages"]["pr"] = session._post(
        f"PR #{pull['number']}: {pull['title']}",
        {"kind": "agent_pr", "session_id": session.id, "number": pull["number"], "url": pull["html_url"],
         "title": pull["title"], "draft": pull["draft"], "requester_id": session.requester_id})
    session.save()


def _revise_after_checks(session: Session, comment: str, _change) -> None:
    first = session.committed()[0]["path"] if session.committed() else None
    try:
        edits = engine.parse_request(comment, default_path=first)
        proposals = _check_edits(session, edits, session.data["branch"])
    except (engine.EngineError, ForgeError) as exc:
        raise invalid({"comment": [exc.message if isinstance(exc, ForgeError) else str(exc)]}) from None
    if not proposals:
        raise invalid({"comment": ["That rework changes nothing"]})
    session.show_confirm("revising")
    session.move("implementing", "Reworking: " + comment[:200])
    _stage(session, proposals)


def _cancel(session: Session, _comment: str, _change) -> None:
    previous = session.state
    session.move("cancelled", "Cancelled by the requester")
    if previous == "plan_review":
        session.show_plan("cancelled")
    if session.data["messages"].get("confirm"):
        session.show_confirm("cancelled")


HANDLERS = {
    "approve_plan": _approve_plan, "revise_plan": _revise_plan, "deny_plan": _deny_plan,
    "approve_file": _approve_file, "revise_file": _revise_file, "deny_file": _deny_file,
    "open_pr": _open_pr, "revise_after_checks": _revise_after_checks, "cancel": _cancel,
}


def session_json(session: Session) -> dict:
    data = session.data
    return {
        "id": session.id, "state": session.state, "stage_label": STAGE_LABELS[session.state],
        "server_id": session.server_id, "channel_id": session.channel_id, "requester_id": session.requester_id,
        "repo": f"{session.owner}/{session.name}", "prompt": session.prompt, "branch": data["branch"],
        "base": data["base"], "revision": data["revision"], "plan": data["plan"],
        "changes": [{"change_id": c["change_id"], "path": c["path"], "action": c["action"], "status": c["status"],
                     "revision": c["revision"]} for c in data["changes"]],
        "checks_state": data.get("checks_state"), "checks": data.get("checks", []), "head_sha": data.get("head_sha"),
        "pull": data.get("pull"), "error": data.get("error"), "message_ids": data["messages"],
        "created_at": session.created_at,
    }
