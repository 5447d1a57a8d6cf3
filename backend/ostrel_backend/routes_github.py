"""GitHub as the client sees it: the account link (OAuth through the local forge's stand-in
authorisation page, or a pasted token the provider checks), repository bindings per server, pull
requests with their files, diffs and reviews, the pull request summary and "Ask AI for a Change",
and the repository webhooks that post events into the bound server's channel.

Every call reaches the forge through the provider (forge.py). The user's token stays in the
database of this server: no answer carries it and no log line names it.
"""

from __future__ import annotations

import asyncio
import hmac
import html
import json
import logging
import re
import secrets
import sqlite3
from urllib.parse import urlencode

from aiohttp import web

from . import engine
from .community import MANAGE_WEBHOOKS, has_permission
from .context import BACKEND_KEY, Backend, backend_of, require_user
from .errors import ApiError, forbidden, invalid, not_found
from .forge import BRANCH_RE, FileChange, ForgeError, LocalForge, RepoEvent, safe_http_url
from .routes_messages import post_as_bot
from .routes_servers import visible_server
from .util import iso, new_id, now, sha256_hex
from .validation import Fields, json_body, parse_body

log = logging.getLogger("ostrel.github")

BINDING_EVENTS = ["push", "pull_request", "create", "delete", "check_run"]
FEED_CHANNEL_TYPES = ("text", "announcement")
MAX_HOOK_BODY = 64 * 1024
CONNECT_FIRST = "Connect your GitHub account first"
ZERO_SHA = "0" * 40


# ---- the provider and the account link ----------------------------------------------------------

def forge_of(backend: Backend) -> LocalForge:
    forge = getattr(backend, "forge", None)
    if forge is None:
        forge = LocalForge(backend.db, backend.settings.data_dir / "forge", lambda: backend.base_url,
                           on_event=lambda event: deliver_event(backend, event))
        backend.forge = forge
    if getattr(forge, "published_port", None) != backend.bound_port and backend.bound_port:
        forge.publish_hook_endpoint()  # hooks of pushes from outside find this start's address there
        forge.published_port = backend.bound_port
    return forge


def account_of(backend: Backend, user_id: str) -> sqlite3.Row | None:
    return backend.db.one("SELECT * FROM github_accounts WHERE user_id = ?", (user_id,))


def require_account(backend: Backend, user_id: str) -> sqlite3.Row:
    account = account_of(backend, user_id)
    if account is None:
        raise forbidden(CONNECT_FIRST)
    return account


def link_account(backend: Backend, user_id: str, token: str) -> str:
    """Checks the token with the provider and keeps it for the user; returns the login."""
    try:
        login = forge_of(backend).check_token(token)
    except ForgeError as exc:
        raise ApiError(401, "GitHub rejected that token") from exc
    other = backend.db.one("SELECT user_id FROM github_accounts WHERE login = ? COLLATE NOCASE AND user_id <> ?",
                           (login, user_id))
    if other is not None:
        raise ApiError(422, "That GitHub account is already linked to another user")
    backend.db.run("INSERT INTO github_accounts(user_id, login, token, connected_at) VALUES (?, ?, ?, ?) "
                   "ON CONFLICT(user_id) DO UPDATE SET login = excluded.login, token = excluded.token, "
                   "connected_at = excluded.connected_at", (user_id, login, token, iso()))
    return login


def forge_call(fn, *args, **kw):
    """A provider call whose refusals become API errors."""
    try:
        return fn(*args, **kw)
    except ForgeError as exc:
        raise ApiError(exc.status, exc.message) from None


async def status(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    forge = forge_of(backend)
    account = account_of(backend, user["id"])
    body = {"connected": account is not None, "oauth_available": forge.oauth_available, "provider": forge.kind,
            "token_url": forge.token_page_url()}
    if account is not None:
        body["github_username"] = account["login"]
    return web.json_response(body)


async def auth_url(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    state = secrets.token_urlsafe(24)
    backend.db.run("DELETE FROM github_oauth_states WHERE expires_at < ?", (now(),))
    backend.db.run("INSERT INTO github_oauth_states(state_hash, user_id, expires_at) VALUES (?, ?, ?)",
                   (sha256_hex(state), user["id"], now() + 600))
    url = forge_of(backend).authorize_url(state, f"{backend.base_url}/api/github/callback")
    return web.json_response({"url": url})


async def oauth_callback(request: web.Request) -> web.Response:
    """Where the authorisation page sends the browser back; answers a page for the person there."""
    backend = backend_of(request)
    state, code = request.query.get("state", ""), request.query.get("code", "")
    row = backend.db.one("SELECT * FROM github_oauth_states WHERE state_hash = ?", (sha256_hex(state),))
    if row is None or row["expires_at"] < now():
        return _page("GitHub sign-in", "<p>This sign-in link is invalid or has expired. Start again from Ostrel.</p>",
                     status=400)
    backend.db.run("DELETE FROM github_oauth_states WHERE state_hash = ?", (row["state_hash"],))
    try:
        token = forge_of(backend).exchange_code(code)
        login = link_account(backend, row["user_id"], token)
    except (ForgeError, ApiError) as exc:
        return _page("GitHub sign-in", f"<p>{html.escape(exc.message)}.</p>", status=400)
    return _page("GitHub connected", f"<p>Connected as <b>{html.escape(login)}</b>. You can close this window "
                 "and reopen the GitHub dialog in Ostrel.</p>")


async def connect_token(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    fields = Fields(await json_body(request))
    raw = fields.data.get("token")
    if not isinstance(raw, str) or not re.sub(r"\s+", "", raw):
        fields.fail("token", "Token is required")
    fields.check()
    login = link_account(backend, user["id"], re.sub(r"\s+", "", raw)[:400])
    return web.json_response({"connected": True, "github_username": login})


async def disconnect(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    backend.db.run("DELETE FROM github_accounts WHERE user_id = ?", (user["id"],))
    return web.json_response({"ok": True})


async def list_repos(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    account = require_account(backend, user["id"])
    return web.json_response({"repos": forge_call(forge_of(backend).list_repos, account["login"])})


# ---- bindings ---------------------------------------------------------------------------------------

def binding_json(backend: Backend, row: sqlite3.Row) -> dict:
    return {"id": row["id"], "server_id": row["server_id"], "repo": f"{row['owner']}/{row['name']}",
            "owner": row["owner"], "name": row["name"], "events": json.loads(row["events"]),
            "channel_id": row["channel_id"], "created_at": row["created_at"],
            "html_url": f"{backend.base_url}/forge/{row['owner']}/{row['name']}"}


def binding_of_server(backend: Backend, server_id: str) -> sqlite3.Row | None:
    return backend.db.one("SELECT * FROM github_bindings WHERE server_id = ? ORDER BY created_at, rowid LIMIT 1",
                          (server_id,))


def _require_manage(backend: Backend, server_id: str, user_id: str) -> None:
    if not has_permission(backend.db, server_id, user_id, MANAGE_WEBHOOKS):
        raise forbidden("You don't have permission to manage webhooks")


def bind_repo(backend: Backend, server_id: str, channel_id: str | None, owner: str, name: str,
              created_by: str | None) -> tuple[sqlite3.Row, str]:
    """Binds the repository to the server (or moves an existing binding's channel) and makes sure
    the repository delivers its events. Returns the binding and "created" or "updated"."""
    forge = forge_of(backend)
    repo = forge_call(forge.repo, owner, name)
    owner, name = repo["owner"]["login"], repo["name"]
    forge_call(forge.install_hook, owner, name)
    existing = backend.db.one("SELECT * FROM github_bindings WHERE server_id = ? AND owner = ? AND name = ?",
                              (server_id, owner, name))
    if existing is not None:
        backend.db.run("UPDATE github_bindings SET channel_id = ? WHERE id = ?", (channel_id, existing["id"]))
        registration = "updated"
        binding_id = existing["id"]
    else:
        binding_id = new_id()
        backend.db.run("INSERT INTO github_bindings(id, server_id, channel_id, owner, name, events, created_by, "
                       "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       (binding_id, server_id, channel_id, owner, name, json.dumps(BINDING_EVENTS), created_by, iso()))
        registration = "created"
    backend.db.run("UPDATE servers SET github_repo = ? WHERE id = ?", (f"{owner}/{name}", server_id))
    return backend.db.one("SELECT * FROM github_bindings WHERE id = ?", (binding_id,)), registration


async def create_binding(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    fields = Fields(await json_body(request))
    server_id = fields.text("server_id", max_len=100)
    channel_id = fields.text("channel_id", max_len=100)
    owner = fields.text("repo_owner", max_len=100)
    name = fields.text("repo_name", max_len=100)
    fields.check()
    server = visible_server(backend, server_id, user["id"])
    _require_manage(backend, server["id"], user["id"])
    require_account(backend, user["id"])
    channel = backend.db.one("SELECT * FROM channels WHERE id = ? AND server_id = ?", (channel_id, server["id"]))
    if channel is None or channel["type"] not in FEED_CHANNEL_TYPES:
        raise invalid({"channel_id": ["Repository events go to a text channel of this server"]})
    row, registration = bind_repo(backend, server["id"], channel["id"], owner, name, user["id"])
    return web.json_response({"webhook": {**binding_json(backend, row), "registration": registration}},
                             status=201 if registration == "created" else 200)


async def list_bindings(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    server = visible_server(backend, request.match_info["server_id"], user["id"])
    rows = backend.db.all("SELECT * FROM github_bindings WHERE server_id = ? ORDER BY created_at, rowid",
                          (server["id"],))
    return web.json_response({"webhooks": [binding_json(backend, r) for r in rows]})


def _managed_binding(backend: Backend, request: web.Request, user: sqlite3.Row) -> sqlite3.Row:
    row = backend.db.one("SELECT * FROM github_bindings WHERE id = ?", (request.match_info["binding_id"],))
    if row is None or not backend.is_member(user["id"], row["server_id"]):
        raise not_found("Repository binding not found")
    _require_manage(backend, row["server_id"], user["id"])
    return row


async def resync_binding(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    row = _managed_binding(backend, request, user)
    require_account(backend, user["id"])
    changed = forge_call(forge_of(backend).install_hook, row["owner"], row["name"])
    if sorted(json.loads(row["events"])) != sorted(BINDING_EVENTS):
        backend.db.run("UPDATE github_bindings SET events = ? WHERE id = ?", (json.dumps(BINDING_EVENTS), row["id"]))
        changed = True
    row = backend.db.one("SELECT * FROM github_bindings WHERE id = ?", (row["id"],))
    return web.json_response({"status": "resynced" if changed else "already_current",
                              "webhook": binding_json(backend, row)})


async def delete_binding(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    row = _managed_binding(backend, request, user)
    backend.db.run("DELETE FROM github_bindings WHERE id = ?", (row["id"],))
    return web.json_response({"ok": True})


# ---- pull requests --------------------------------------------------------------------------------

def readable_repo(backend: Backend, user: sqlite3.Row, owner: str, name: str) -> tuple[str, str]:
    """A repository the caller may read: through their own link to the forge, or because a server
    they belong to is bound to it (the backend reads it for the server)."""
    forge = forge_of(backend)
    repo = None
    try:
        repo = forge.repo(owner, name)
    except ForgeError:
        pass
    bound = backend.db.one("SELECT 1 FROM github_bindings b JOIN server_members m ON m.server_id = b.server_id "
                           "WHERE m.user_id = ? AND b.owner = ? COLLATE NOCASE AND b.name = ? COLLATE NOCASE",
                           (user["id"], owner, name))
    if bound is None and account_of(backend, user["id"]) is None:
        raise forbidden(CONNECT_FIRST)
    if repo is None:
        raise not_found("Repository not found")
    return repo["owner"]["login"], repo["name"]


def _pull_target(backend: Backend, request: web.Request, user: sqlite3.Row) -> tuple[str, str, int]:
    owner, name = readable_repo(backend, user, request.match_info["owner"], request.match_info["repo"])
    raw = request.match_info.get("number", "0")
    if not raw.isdigit() or len(raw) > 9:
        raise not_found("Pull request not found")
    return owner, name, int(raw)


async def list_pulls(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    owner, name = readable_repo(backend, user, request.match_info["owner"], request.match_info["repo"])
    return web.json_response({"pulls": forge_call(forge_of(backend).list_pulls, owner, name)})


async def get_pull(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    owner, name, number = _pull_target(backend, request, user)
    forge = forge_of(backend)
    pull = forge_call(forge.pull, owner, name, number)
    return web.json_response({"pull": {**pull, "reviews": forge.reviews(owner, name, number)}})


async def pull_files(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    owner, name, number = _pull_target(backend, request, user)
    return web.json_response({"files": forge_call(forge_of(backend).pull_files, owner, name, number)})


async def pull_diff(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    owner, name, number = _pull_target(backend, request, user)
    return web.json_response({"diff": forge_call(forge_of(backend).pull_diff, owner, name, number)})


async def list_reviews(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    owner, name, number = _pull_target(backend, request, user)
    return web.json_response({"reviews": forge_call(forge_of(backend).reviews, owner, name, number)})


async def submit_review(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    owner, name, number = _pull_target(backend, request, user)
    fields = Fields(await json_body(request))
    event = fields.text("event", max_len=32)
    body = fields.text("body", required=False, nullable=True, max_len=65536)
    fields.check()
    account = require_account(backend, user["id"])
    review = forge_call(forge_of(backend).submit_review, owner, name, number, account["login"], event, body)
    return web.json_response({"review": review}, status=201)


async def pr_summary(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    fields = Fields(await json_body(request))
    owner = fields.text("owner", max_len=100)
    name = fields.text("repo", max_len=100)
    number = fields.integer("number", minimum=1, maximum=10 ** 9)
    fields.check()
    owner, name = readable_repo(backend, user, owner, name)
    forge = forge_of(backend)
    pull = forge_call(forge.pull, owner, name, number)
    summary = engine.summarize_pull(pull, forge.pull_files(owner, name, number), forge.reviews(owner, name, number))
    return web.json_response({"summary": summary, "engine": "deterministic"})


def branch_slug(text: str) -> str:
    slug = re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")[:40].strip("-")
    return slug or "change"


async def propose(request: web.Request) -> web.Response:
    """Ask AI for a Change: the engine rewrites one file on a new branch and opens a pull request."""
    backend = backend_of(request)
    user = require_user(request)
    fields = Fields(await json_body(request))
    server_id = fields.text("server_id", max_len=100)
    path = fields.text("path", max_len=400)
    instruction = fields.text("instruction", max_len=4000)
    fields.check()
    server = visible_server(backend, server_id, user["id"])
    account = require_account(backend, user["id"])
    binding = binding_of_server(backend, server["id"])
    if binding is None:
        raise ApiError(409, "Link a repository to this server first")
    forge = forge_of(backend)
    repo = forge_call(forge.repo, binding["owner"], binding["name"])
    base = repo["default_branch"]
    try:
        target = engine.safe_repo_path(path)
        edits = engine.parse_request(instruction, default_path=target)
        if any(edit.path != target for edit in edits):
            raise engine.EngineError(f"This dialog changes one file: {target}")
        proposals = engine.propose(edits, lambda p: forge.read_file(binding["owner"], binding["name"], base, p))
    except engine.UnsafePath as exc:
        raise invalid({"path": [str(exc)]}) from None
    except engine.EngineError as exc:
        raise invalid({"instruction": [str(exc)]}) from None
    if not proposals:
        raise invalid({"instruction": ["That instruction changes nothing"]})
    branch = f"ostrel-ai/{branch_slug(edits[0].description)}-{secrets.token_hex(3)}"
    title = "; ".join(e.description for e in edits)[:200]
    changes = [FileChange(p.path, p.action, p.new) for p in proposals]
    forge_call(forge.commit, binding["owner"], binding["name"], branch, base, changes, title, account["login"])
    pull = forge_call(forge.open_pull, binding["owner"], binding["name"], branch, base, title,
                      f"Asked in Ostrel: {instruction}\n\n{proposals[0].reason}\n\n"
                      f"Written by the {engine.ENGINE_LABEL}.", account["login"])
    return web.json_response({"pull_request": pull}, status=201)


# ---- repository events into channels -------------------------------------------------------------

def _event_card(event: RepoEvent) -> tuple[str, str, dict] | None:
    """(binding event name, message text, card metadata) for one repository event."""
    full = f"{event.owner}/{event.name}"
    p = event.payload
    if event.event == "push":
        count = p["count"]
        meta = {"kind": "event", "event": "push", "repo": full, "branch": p["ref"], "actor": p["actor"],
                "count": count, "url": safe_http_url(p.get("compare")),
                "commits": [{"id": c["id"], "message": c["message"]} for c in p["commits"][:20]]}
        return "push", f"{p['actor']} pushed {count} commit{'s' if count != 1 else ''} to {p['ref']}", meta
    if event.event in ("create", "delete"):
        verb = "created" if event.event == "create" else "deleted"
        meta = {"kind": "event", "event": event.event, "ref_type": "branch", "repo": full, "branch": p["ref"],
                "actor": p["actor"]}
        return event.event, f"{p['actor']} {verb} branch {p['ref']} in {full}", meta
    if event.event in ("pull_request", "pull_request_review"):
        pull = p["pull"]
        if event.event == "pull_request":
            action, actor = p["action"], p["actor"]
        else:
            action = {"APPROVED": "approved", "CHANGES_REQUESTED": "changes requested",
                      "COMMENTED": "commented"}[p["review"]["state"]]
            actor = p["review"]["user"]["login"]
        meta = {"kind": "event", "event": "pull_request", "repo": full, "branch": pull["head"]["ref"],
                "action": action, "actor": actor, "number": pull["number"], "title": pull["title"],
                "url": safe_http_url(pull["html_url"])}
        if event.event == "pull_request_review":
            meta["review_state"] = p["review"]["state"]
            if p["review"]["body"]:
                meta["review_body"] = p["review"]["body"][:500]
        return "pull_request", f"Pull request #{pull['number']} {action} by {actor}: {pull['title']}", meta
    if event.event == "check_run":
        meta = {"kind": "event", "event": "check_run", "repo": full, "branch": p["branch"], "name": p["name"]}
        for key in ("conclusion", "duration_ms"):
            if p.get(key) is not None:
                meta[key] = p[key]
        if safe_http_url(p.get("url")):
            meta["url"] = p["url"]
        text = f"{p['name']} {p['conclusion']}" if p.get("conclusion") else f"{p['name']} running"
        return "check_run", f"{text} on {p['branch']}", meta
    return None


def deliver_event(backend: Backend, event: RepoEvent) -> int:
    """Posts the event into the channel of every server bound to the repository that asked for it."""
    card = _event_card(event)
    if card is None:
        return 0
    kind, text, meta = card
    meta = {k: v for k, v in meta.items() if v is not None}
    rows = backend.db.all("SELECT * FROM github_bindings WHERE owner = ? COLLATE NOCASE AND name = ? COLLATE NOCASE "
                          "AND channel_id IS NOT NULL", (event.owner, event.name))
    delivered = 0
    for row in rows:
        if kind in json.loads(row["events"]):
            post_as_bot(backend, "ostrel", row["channel_id"], text[:4000], metadata=meta)
            delivered += 1
    return delivered


async def local_hook(request: web.Request) -> web.Response:
    """The post-receive hook of a local repository delivers its ref updates here, signed like a
    GitHub webhook (X-Hub-Signature-256 over the body with the repository's secret)."""
    backend = backend_of(request)
    raw = await request.content.read(MAX_HOOK_BODY + 1)
    if len(raw) > MAX_HOOK_BODY:
        raise ApiError(413, "Request body too large")
    data = parse_body(raw)
    forge = forge_of(backend)
    full = data.get("repository")
    if not isinstance(full, str) or full.count("/") != 1:
        raise invalid({"repository": ["Repository is required"]})
    owner, name = full.split("/")
    try:
        secret = forge.hook_secret(owner, name)
    except ForgeError:
        raise not_found("Repository not found") from None
    expected = "sha256=" + hmac.new(secret.encode(), raw, "sha256").hexdigest()
    if not hmac.compare_digest(expected, request.headers.get("X-Hub-Signature-256", "")):
        raise ApiError(401, "Bad signature")
    updates = data.get("updates")
    if not isinstance(updates, list):
        raise invalid({"updates": ["Updates must be a list"]})
    delivered = 0
    for update in updates[:50]:
        if not isinstance(update, dict):
            continue
        ref, before, after = update.get("ref"), update.get("before"), update.get("after")
        if not (isinstance(ref, str) and ref.startswith("refs/heads/") and isinstance(before, str)
                and isinstance(after, str) and re.fullmatch(r"[0-9a-f]{40}", before)
                and re.fullmatch(r"[0-9a-f]{40}", after)):
            continue
        branch = ref[len("refs/heads/"):]
        if not BRANCH_RE.fullmatch(branch):
            continue
        actor = _pusher(forge, owner, name, after)
        if after == ZERO_SHA:
            delivered += deliver_event(backend, RepoEvent(owner, name, "delete", {"ref": branch, "actor": actor}))
            continue
        if before == ZERO_SHA:
            delivered += deliver_event(backend, RepoEvent(owner, name, "create", {"ref": branch, "actor": actor}))
        payload = forge_call(forge.push_payload, owner, name, branch, None if before == ZERO_SHA else before,
                             after, actor)
        if payload["count"]:
            delivered += deliver_event(backend, RepoEvent(owner, name, "push", payload))
    return web.json_response({"ok": True, "delivered": delivered})


def _pusher(forge: LocalForge, owner: str, name: str, sha: str) -> str:
    """A push over the file system names no account; the newest commit's author stands in."""
    if sha == ZERO_SHA:
        return "someone"
    try:
        return forge.git(owner, name).text("log", "-1", "--format=%an", sha).strip() or "someone"
    except ForgeError:
        return "someone"


# ---- the local forge's own pages --------------------------------------------------------------------

def _page(title: str, body: str, status: int = 200) -> web.Response:
    doc = (f"<!doctype html><html><head><meta charset='utf-8'><title>{html.escape(title)}</title>"
           "<style>body{font:14px system-ui,sans-serif;max-width:860px;margin:2em auto;padding:0 1em}"
           "pre{background:#f4f4f6;padding:8px;overflow:auto}.add{color:#116329}.del{color:#a40e26}"
           "input{font:inherit;padding:4px}</style></head>"
           f"<body><h1>{html.escape(title)}</h1>{body}<p><small>Local forge of the Ostrel reference backend"
           "</small></p></body></html>")
    return web.Response(text=doc, status=status, content_type="text/html", headers={
        "Content-Security-Policy": "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'",
        "X-Frame-Options": "DENY", "X-Content-Type-Options": "nosniff", "Cache-Control": "no-store"})


def _diff_html(diff: str) -> str:
    lines = []
    for line in diff.split("\n"):
        cls = "add" if line.startswith("+") else "del" if line.startswith("-") else ""
        lines.append(f"<span class='{cls}'>{html.escape(line)}</span>" if cls else html.escape(line))
    return "<pre>" + "\n".join(lines) + "</pre>"


async def authorize_page(request: web.Request) -> web.Response:
    backend = backend_of(request)
    params = request.query if request.method == "GET" else await request.post()
    state, redirect_uri = params.get("state", ""), params.get("redirect_uri", "")
    if redirect_uri != f"{backend.base_url}/api/github/callback" or not state:
        return _page("Authorize", "<p>This authorisation request is not valid.</p>", status=400)
    if request.method == "POST":
        try:
            code = forge_of(backend).grant_code(str(params.get("login", "")).strip())
        except ForgeError as exc:
            return _page("Authorize", f"<p>{html.escape(exc.message)}.</p>", status=400)
        raise web.HTTPFound(f"{redirect_uri}?{urlencode({'code': code, 'state': state})}")
    return _page("Authorize Ostrel", (
        "<p>Ostrel asks for access to your repositories (scope <code>repo</code>). This local forge has no "
        "passwords: sign in by naming your account.</p>"
        "<form method='post'>"
        f"<input type='hidden' name='state' value='{html.escape(state, quote=True)}'>"
        f"<input type='hidden' name='redirect_uri' value='{html.escape(redirect_uri, quote=True)}'>"
        "<label>Account <input name='login' required pattern='[A-Za-z0-9][A-Za-z0-9-]{0,38}'></label> "
        "<button type='submit'>Authorize Ostrel</button></form>"))


async def token_page(request: web.Request) -> web.Response:
    """The local forge's "new personal access token" page; the token is shown once, here only."""
    backend = backend_of(request)
    if request.method == "POST":
        form = await request.post()
        try:
            token = forge_of(backend).issue_token(str(form.get("login", "")).strip(), "repo",
                                                  str(form.get("description", "Ostrel"))[:100])
        except ForgeError as exc:
            return _page("New token", f"<p>{html.escape(exc.message)}.</p>", status=400)
        return _page("New token", "<p>Copy this token now; it is not shown again.</p>"
                     f"<pre>{html.escape(token)}</pre>")
    description = request.query.get("description", "Ostrel")[:100]
    return _page("New personal access token", (
        "<form method='post'><p><label>Account <input name='login' required></label></p>"
        f"<p><label>Note <input name='description' value='{html.escape(description, quote=True)}'></label></p>"
        "<p>Scope: <code>repo</code></p><button type='submit'>Generate token</button></form>"))


async def repo_page(request: web.Request) -> web.Response:
    forge = forge_of(backend_of(request))
    owner, name = request.match_info["owner"], request.match_info["repo"]
    try:
        repo = forge.repo(owner, name)
        pulls = forge.list_pulls(owner, name)
        branches = forge.branches(owner, name)
    except ForgeError:
        raise web.HTTPNotFound() from None
    items = "".join(f"<li><a href='{html.escape(p['html_url'], quote=True)}'>#{p['number']} "
                    f"{html.escape(p['title'])}</a></li>" for p in pulls) or "<li>none</li>"
    return _page(repo["full_name"], f"<p>Clone: <code>{html.escape(repo['clone_url'])}</code></p>"
                 f"<h2>Open pull requests</h2><ul>{items}</ul><h2>Branches</h2><ul>"
                 + "".join(f"<li>{html.escape(b)}</li>" for b in branches) + "</ul>")


async def pull_page(request: web.Request) -> web.Response:
    forge = forge_of(backend_of(request))
    owner, name, raw = request.match_info["owner"], request.match_info["repo"], request.match_info["number"]
    try:
        pull = forge.pull(owner, name, int(raw))
        diff = forge.pull_diff(owner, name, int(raw))
        reviews = forge.reviews(owner, name, int(raw))
    except (ForgeError, ValueError):
        raise web.HTTPNotFound() from None
    review_items = "".join(f"<li>{html.escape(r['user']['login'])}: {html.escape(r['state'])} "
                           f"{html.escape(r['body'])}</li>" for r in reviews) or "<li>none</li>"
    return _page(f"#{pull['number']} {pull['title']}", (
        f"<p>{html.escape(pull['user']['login'])} wants to merge <code>{html.escape(pull['head']['ref'])}</code> "
        f"into <code>{html.escape(pull['base']['ref'])}</code> ({html.escape(pull['state'])})</p>"
        f"<p>{html.escape(pull['body'] or '')}</p><h2>Reviews</h2><ul>{review_items}</ul>"
        f"<h2>Changes</h2>{_diff_html(diff)}"))


async def compare_page(request: web.Request) -> web.Response:
    forge = forge_of(backend_of(request))
    owner, name, revisions = request.match_info["owner"], request.match_info["repo"], request.match_info["revisions"]
    match = re.fullmatch(r"([0-9a-f]{7,40})\.\.\.([0-9a-f]{7,40})", revisions)
    if match is None:
        raise web.HTTPNotFound()
    try:
        git = forge.git(owner, name)
        base, head = git.rev(match.group(1)), git.rev(match.group(2))
        if base is None or head is None:
            raise web.HTTPNotFound()
        log_text = git.text("log", "--format=%h %s (%an)", f"{base}..{head}") if base != head else \
            git.text("log", "-1", "--format=%h %s (%an)", head)
        diff = git.text("diff", "--no-color", "--no-ext-diff", base, head) if base != head else \
            git.text("show", "--format=", "--no-color", "--no-ext-diff", head)
    except ForgeError:
        raise web.HTTPNotFound() from None
    return _page(f"{owner}/{name}: {revisions}", f"<pre>{html.escape(log_text)}</pre>{_diff_html(diff)}")


def setup(app: web.Application) -> None:
    async def publish_hook_endpoint(_app: web.Application) -> None:
        # The port is known only once the site listens, after start-up hooks have run.
        async def wait_for_port() -> None:
            backend = _app[BACKEND_KEY]
            while not backend.bound_port:
                await asyncio.sleep(0.05)
            forge_of(backend)
        _app["ostrel.forge_hook_endpoint"] = asyncio.get_running_loop().create_task(wait_for_port())

    async def stop_waiting(_app: web.Application) -> None:
        _app["ostrel.forge_hook_endpoint"].cancel()

    app.on_startup.append(publish_hook_endpoint)
    app.on_shutdown.append(stop_waiting)
    r = app.router
    r.add_get("/api/github/status", status)
    r.add_get("/api/github/auth-url", auth_url)
    r.add_get("/api/github/callback", oauth_callback)
    r.add_post("/api/github/connect-token", connect_token)
    r.add_delete("/api/github/disconnect", disconnect)
    r.add_get("/api/github/repos", list_repos)
    r.add_post("/api/github/webhooks", create_binding)
    r.add_get("/api/github/webhooks/{server_id}", list_bindings)
    r.add_post("/api/github/webhooks/{binding_id}/resync", resync_binding)
    r.add_delete("/api/github/webhooks/{binding_id}", delete_binding)
    r.add_get("/api/github/repos/{owner}/{repo}/pulls", list_pulls)
    r.add_get("/api/github/repos/{owner}/{repo}/pulls/{number}", get_pull)
    r.add_get("/api/github/repos/{owner}/{repo}/pulls/{number}/files", pull_files)
    r.add_get("/api/github/repos/{owner}/{repo}/pulls/{number}/diff", pull_diff)
    r.add_get("/api/github/repos/{owner}/{repo}/pulls/{number}/reviews", list_reviews)
    r.add_post("/api/github/repos/{owner}/{repo}/pulls/{number}/reviews", submit_review)
    r.add_post("/api/github/pr-summary", pr_summary)
    r.add_post("/api/github/propose", propose)
    r.add_post("/api/github/hooks/local", local_hook)
    r.add_get("/forge/login/oauth/authorize", authorize_page)
    r.add_post("/forge/login/oauth/authorize", authorize_page)
    r.add_get("/forge/settings/tokens/new", token_page)
    r.add_post("/forge/settings/tokens/new", token_page)
    r.add_get("/forge/{owner}/{repo}", repo_page)
    r.add_get("/forge/{owner}/{repo}/pull/{number}", pull_page)
    r.add_get("/forge/{owner}/{repo}/compare/{revisions}", compare_page)
