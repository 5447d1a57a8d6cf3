"""The signed-in user's own account."""

from __future__ import annotations

import re

from aiohttp import web

from . import social
from .context import backend_of, require_user
from .errors import conflict, invalid, unauthorized
from .records import user_json
from .routes_servers import member_json
from .routes_auth import (email_field, end_reset_links, issue_tokens, password_checks, password_field,
                          revoke_all_sessions)
from .validation import Fields, json_body

URL_RE = re.compile(r"https?://\S+")


def me_json(row) -> dict:
    # The owner sees the status they chose (invisible included); others see the effective one.
    return user_json(row, status=int(row["chosen_status"]), include_private=True)


async def check_current_password(request: web.Request, user, password: str) -> bool:
    # The same budget as signing in to this account: a stolen access token must not turn these
    # confirmations into an unlimited password oracle.
    return await password_checks(request).check(
        backend_of(request), request, user["email"], user["password_hash"], password,
        refusal="Too many password attempts — try again in a few minutes")


async def get_me(request: web.Request) -> web.Response:
    return web.json_response(me_json(require_user(request)))


async def patch_me(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    fields = Fields(await json_body(request))
    changes: dict[str, object] = {}
    if fields.has("display_name"):
        changes["display_name"] = fields.text("display_name", max_len=64)
    for key, limit in (("status_text", 128), ("bio", 1024)):
        if fields.has(key):
            value = fields.text(key, required=False, max_len=limit, nullable=True)
            changes[key] = value or None
    for key in ("avatar_url", "banner_url"):
        if fields.has(key):
            value = fields.text(key, required=False, max_len=2048, nullable=True, pattern=URL_RE,
                                pattern_message="Must be an http or https address")
            changes[key] = value or None
    if fields.has("status"):
        changes["status"] = fields.integer("status", choices=(0, 1, 2, 3))
    fields.check()

    status = changes.pop("status", None)
    if status is not None:
        changes["chosen_status"] = status
    if changes:
        assignments = ", ".join(f"{column} = ?" for column in changes)  # column names are ours
        backend.db.run(f"UPDATE users SET {assignments} WHERE id = ?", (*changes.values(), user["id"]))
    if status is not None and status != user["chosen_status"]:
        backend.hub.presence_changed(user["id"])
    row = backend.db.one("SELECT * FROM users WHERE id = ?", (user["id"],))
    changed = {key for key in PROFILE_FIELDS if row[key] != user[key]}
    if changed:
        announce_profile(backend, row, changed)
    return web.json_response(me_json(row))


# What others see of a person: a change to any of these reaches everyone who shows them.
PROFILE_FIELDS = ("display_name", "avatar_url", "status_text", "bio", "banner_url")
MEMBER_FIELDS = {"display_name", "avatar_url"}


def announce_profile(backend, row, changed: set[str]) -> None:
    """member_updated on every server of the user when a member row shows the change; user_updated
    on the user's own topic (their other devices) and on the topics of friends and conversation peers."""
    db = backend.db
    hidden = social.blocked_ids(db, row["id"])
    if changed & MEMBER_FIELDS:
        for member in db.all("SELECT u.*, m.nickname, m.role_id, m.server_id FROM server_members m "
                             "JOIN users u ON u.id = m.user_id WHERE m.user_id = ?", (row["id"],)):
            body = member_json(backend, member)
            backend.hub.broadcast(f"server:{member['server_id']}", "member_updated",
                                  {"server_id": member["server_id"], "member": body},
                                  masked_for=hidden, masked={"server_id": member["server_id"],
                                                             "member": {**body, "status": 0}})
    backend.hub.broadcast(f"user:{row['id']}", "user_updated", {"user": me_json(row)})
    public = user_json(row, status=backend.user_status(row))
    masked = {**public, "status": 0, "status_text": None, "last_seen_at": None}
    for peer in sorted(social.presence_audience(db, row["id"])):
        backend.hub.broadcast(f"user:{peer}", "user_updated", {"user": masked if peer in hidden else public})


async def change_password(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    fields = Fields(await json_body(request))
    current = fields.data.get("current_password")
    if not isinstance(current, str) or not current:
        fields.fail("current_password", "Current password is required")
    password = password_field(fields)
    confirmation = fields.data.get("password_confirmation")
    if password is not None and confirmation is not None and confirmation != password:
        fields.fail("password_confirmation", "The two new passwords do not match")
    fields.check()
    if not await check_current_password(request, user, current):
        raise invalid({"current_password": ["Current password is incorrect"]})
    backend.db.run("UPDATE users SET password_hash = ? WHERE id = ?",
                   (await backend.passwords.hash(password, client=request.remote or ""), user["id"]))
    end_reset_links(backend, user["id"])
    # Every other device must sign in again; this one continues on a fresh session.
    revoke_all_sessions(backend, user["id"])
    return web.json_response(issue_tokens(backend, user["id"]))


async def change_email(request: web.Request) -> web.Response:
    backend = backend_of(request)
    user = require_user(request)
    fields = Fields(await json_body(request))
    email = email_field(fields)
    current = fields.data.get("current_password")
    if not isinstance(current, str) or not current:
        fields.fail("current_password", "Current password is required")
    fields.check()
    if not await check_current_password(request, user, current):
        raise invalid({"current_password": ["Current password is incorrect"]})
    if backend.db.one("SELECT 1 FROM users WHERE email = ? AND id <> ?", (email, user["id"])):
        raise conflict("This email is already registered", {"email": ["This email is already registered"]})
    backend.db.run("UPDATE users SET email = ? WHERE id = ?", (email, user["id"]))
    end_reset_links(backend, user["id"])  # they went to the old address
    row = backend.db.one("SELECT * FROM users WHERE id = ?", (user["id"],))
    return web.json_response(me_json(row))


def setup(app: web.Application) -> None:
    app.router.add_get("/api/users/me", get_me)
    app.router.add_patch("/api/users/me", patch_me)
    app.router.add_post("/api/users/me/password", change_password)
    app.router.add_patch("/api/users/me/email", change_email)


__all__ = ["setup", "me_json", "unauthorized"]
