"""The forge behind the GitHub features: one provider interface, and the local provider over real
git repositories on disk.

GitHub cannot be reached from here, so every GitHub call of the backend goes through `ForgeProvider`.
`LocalForge` keeps bare repositories under <data dir>/forge/<owner>/<name>.git; a pull request is a
pair of branches (head into base) whose files and patches git computes; reviews are stored rows.
git always runs with an argument list, never through a shell, and every path that comes from a
request or a repository is checked by `safe_repo_path` before it is used.
"""

from __future__ import annotations

import json
import os
import re
import secrets
import shutil
import sqlite3
import subprocess
import tempfile
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable

from .db import Database
from .util import iso, new_id, now, sha256_hex

NAME_RE = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]{0,99}")
LOGIN_RE = re.compile(r"[A-Za-z0-9](?:[A-Za-z0-9-]{0,38})")
BRANCH_RE = re.compile(r"[A-Za-z0-9][A-Za-z0-9._/-]{0,199}")
TOKEN_PREFIX = "ghp_"  # the shape of a classic personal access token, so pasted tokens look familiar
MAX_PATCH_LINES = 20000  # beyond this a file's patch is left out, as GitHub does for huge files
CHECK_FILE = ".ostrel/check"
CHECK_TIMEOUT = 60.0
REVIEW_STATES = {"APPROVE": "APPROVED", "REQUEST_CHANGES": "CHANGES_REQUESTED", "COMMENT": "COMMENTED"}


class ForgeError(Exception):
    """A refusal of the forge, with the HTTP status the backend answers it with."""

    def __init__(self, status: int, message: str):
        super().__init__(message)
        self.status = status
        self.message = message


class UnsafePath(ValueError):
    pass


def safe_repo_path(path: object) -> str:
    """A repository-relative file path, normalised, or UnsafePath: no absolute paths, no "..", no
    backslashes or control characters, nothing inside .git, nothing git could read as an option."""
    if not isinstance(path, str) or not path.strip():
        raise UnsafePath("A file path is required")
    if "\\" in path or any(ord(c) < 32 or ord(c) == 127 for c in path):
        raise UnsafePath("The path contains characters that are not allowed")
    if path.startswith("/") or re.match(r"^[A-Za-z]:", path) or path.startswith("~"):
        raise UnsafePath("The path must be relative to the repository")
    parts = [p for p in path.split("/") if p not in ("", ".")]
    if not parts:
        raise UnsafePath("A file path is required")
    for part in parts:
        if part == "..":
            raise UnsafePath("The path must stay inside the repository")
        if part.lower() == ".git":
            raise UnsafePath("The path must not point into .git")
    if parts[0].startswith("-"):
        raise UnsafePath("The path must not start with a dash")
    if len(path) > 400:
        raise UnsafePath("The path is too long")
    return "/".join(parts)


def safe_http_url(url: str | None) -> str | None:
    """The link itself when it is http(s), else None: cards only ever open web pages."""
    if isinstance(url, str) and re.match(r"^https?://[^\s]+$", url):
        return url
    return None


@dataclass
class FileChange:
    path: str
    action: str  # "create", "update" or "delete"
    content: str | None = None  # new content; None for a deletion


@dataclass
class RepoEvent:
    """What a repository webhook delivers: push, pull_request, create or delete, or check_run."""
    owner: str
    name: str
    event: str
    payload: dict = field(default_factory=dict)


class ForgeProvider:
    """What the backend needs from a forge. The local provider implements it over git; a GitHub
    provider would implement it over GitHub's REST API with the user's token."""

    kind = "abstract"
    oauth_available = False

    def check_token(self, token: str) -> str:
        """The login the token belongs to; ForgeError(401) when the forge rejects it."""
        raise NotImplementedError

    def authorize_url(self, state: str, redirect_uri: str) -> str:
        raise NotImplementedError

    def exchange_code(self, code: str) -> str:
        raise NotImplementedError

    def token_page_url(self) -> str:
        raise NotImplementedError

    def list_repos(self, login: str) -> list[dict]:
        raise NotImplementedError

    def repo(self, owner: str, name: str) -> dict:
        raise NotImplementedError

    def list_pulls(self, owner: str, name: str) -> list[dict]:
        raise NotImplementedError

    def pull(self, owner: str, name: str, number: int) -> dict:
        raise NotImplementedError

    def pull_files(self, owner: str, name: str, number: int) -> list[dict]:
        raise NotImplementedError

    def pull_diff(self, owner: str, name: str, number: int) -> str:
        raise NotImplementedError

    def reviews(self, owner: str, name: str, number: int) -> list[dict]:
        raise NotImplementedError

    def submit_review(self, owner: str, name: str, number: int, login: str, event: str, body: str | None) -> dict:
        raise NotImplementedError

    def read_file(self, owner: str, name: str, ref: str, path: str) -> str | None:
        raise NotImplementedError

    def list_files(self, owner: str, name: str, ref: str) -> list[str]:
        raise NotImplementedError

    def commit(self, owner: str, name: str, branch: str, base: str, changes: list[FileChange], message: str,
               login: str) -> str:
        raise NotImplementedError

    def open_pull(self, owner: str, name: str, head: str, base: str, title: str, body: str, login: str,
                  draft: bool = False) -> dict:
        raise NotImplementedError

    def check_command(self, owner: str, name: str, ref: str) -> list[str] | None:
        raise NotImplementedError

    def checkout(self, owner: str, name: str, ref: str) -> "Checkout":
        raise NotImplementedError

    def install_hook(self, owner: str, name: str) -> bool:
        """Makes sure the repository delivers its events; True when something had to change."""
        raise NotImplementedError


class Checkout:
    """A throw-away working tree of one commit, for running a repository's check command."""

    def __init__(self, git: "Git", path: Path):
        self.git = git
        self.path = path

    def close(self) -> None:
        self.git.run("worktree", "remove", "--force", str(self.path), check=False)
        shutil.rmtree(self.path, ignore_errors=True)
        self.git.run("worktree", "prune", check=False)


class Git:
    """git on one bare repository, always with an argument list."""

    def __init__(self, git_dir: Path):
        self.git_dir = git_dir

    def run(self, *args: str, input_bytes: bytes | None = None, env: dict | None = None,
            check: bool = True) -> bytes:
        full_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.git_dir),
                    "GIT_CONFIG_NOSYSTEM": "1", "LC_ALL": "C", "GIT_TERMINAL_PROMPT": "0"}
        full_env.update(env or {})
        proc = subprocess.run(["git", "--git-dir", str(self.git_dir), "-c", "core.quotePath=false", *args],
                              input=input_bytes, capture_output=True, env=full_env, timeout=60)
        if check and proc.returncode != 0:
            raise ForgeError(502, f"git {args[0]} failed: {proc.stderr.decode(errors='replace').strip()[:300]}")
        return proc.stdout

    def ok(self, *args: str) -> bool:
        proc = subprocess.run(["git", "--git-dir", str(self.git_dir), *args], capture_output=True,
                              env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "GIT_CONFIG_NOSYSTEM": "1"},
                              timeout=60)
        return proc.returncode == 0

    def text(self, *args: str, **kw) -> str:
        return self.run(*args, **kw).decode("utf-8", errors="replace")

    def rev(self, ref: str) -> str | None:
        out = self.run("rev-parse", "--verify", "--quiet", f"{ref}^{{commit}}", check=False).strip()
        return out.decode() or None


def _status_name(code: str) -> str:
    return {"A": "added", "D": "removed", "M": "modified", "R": "renamed", "C": "copied",
            "T": "changed"}.get(code[:1], "modified")


def split_patch(diff_text: str) -> str | None:
    """The hunks of one file's `git diff` output (GitHub's "patch"), None for a binary file or a
    change without hunks (a pure rename or mode change)."""
    lines = diff_text.split("\n")
    for index, line in enumerate(lines):
        if line.startswith("@@"):
            body = "\n".join(lines[index:])
            return body[:-1] if body.endswith("\n") else body
        if line.startswith("Binary files ") or line.startswith("GIT binary patch"):
            return None
    return None


class LocalForge(ForgeProvider):
    kind = "local"
    oauth_available = True

    def __init__(self, db: Database, root: Path, base_url: Callable[[], str],
                 on_event: Callable[[RepoEvent], None] | None = None):
        self.db = db
        self.root = root
        self._base_url = base_url
        self.on_event = on_event or (lambda _event: None)

    # ---- accounts and tokens ------------------------------------------------------------------

    def issue_token(self, login: str, scopes: str = "repo", description: str | None = None) -> str:
        if not LOGIN_RE.fullmatch(login or ""):
            raise ForgeError(422, "A login is letters, digits and dashes")
        token = TOKEN_PREFIX + secrets.token_urlsafe(27)
        self.db.run("INSERT INTO forge_tokens(token_hash, login, scopes, description, created_at) VALUES (?, ?, ?, ?, ?)",
                    (sha256_hex(token), login, scopes, description, iso()))
        return token

    def check_token(self, token: str) -> str:
        row = self.db.one("SELECT * FROM forge_tokens WHERE token_hash = ? AND revoked_at IS NULL",
                          (sha256_hex(token or ""),))
        if row is None or "repo" not in row["scopes"].split(","):
            raise ForgeError(401, "The forge rejected that token (401)")
        return row["login"]

    def authorize_url(self, state: str, redirect_uri: str) -> str:
        from urllib.parse import urlencode
        return f"{self._base_url()}/forge/login/oauth/authorize?" + urlencode(
            {"client_id": "ostrel", "state": state, "redirect_uri": redirect_uri, "scope": "repo"})

    def token_page_url(self) -> str:
        return f"{self._base_url()}/forge/settings/tokens/new?scopes=repo&description=Ostrel"

    def grant_code(self, login: str) -> str:
        if not LOGIN_RE.fullmatch(login or ""):
            raise ForgeError(422, "A login is letters, digits and dashes")
        code = secrets.token_urlsafe(24)
        self.db.run("INSERT INTO forge_oauth_codes(code_hash, login, expires_at) VALUES (?, ?, ?)",
                    (sha256_hex(code), login, now() + 600))
        return code

    def exchange_code(self, code: str) -> str:
        row = self.db.one("SELECT * FROM forge_oauth_codes WHERE code_hash = ?", (sha256_hex(code or ""),))
        if row is None or row["used_at"] is not None or row["expires_at"] < now():
            raise ForgeError(401, "The sign-in code is invalid or has expired")
        self.db.run("UPDATE forge_oauth_codes SET used_at = ? WHERE code_hash = ?", (now(), row["code_hash"]))
        return self.issue_token(row["login"], description="OAuth sign-in")

    # ---- repositories -------------------------------------------------------------------------

    def git_dir(self, owner: str, name: str) -> Path:
        if not LOGIN_RE.fullmatch(owner or "") or not NAME_RE.fullmatch(name or "") or name.endswith(".git"):
            raise ForgeError(404, "Repository not found")
        return self.root / owner / f"{name}.git"

    def _repo_row(self, owner: str, name: str) -> sqlite3.Row:
        row = self.db.one("SELECT * FROM forge_repos WHERE owner = ? COLLATE NOCASE AND name = ? COLLATE NOCASE",
                          (owner, name))
        if row is None or not self.git_dir(row["owner"], row["name"]).is_dir():
            raise ForgeError(404, "Repository not found")
        return row

    def git(self, owner: str, name: str) -> Git:
        row = self._repo_row(owner, name)
        return Git(self.git_dir(row["owner"], row["name"]))

    def create_repo(self, owner: str, name: str, files: dict[str, str], login: str,
                    message: str = "Initial commit", default_branch: str = "main") -> dict:
        git_dir = self.git_dir(owner, name)
        if self.db.one("SELECT 1 FROM forge_repos WHERE owner = ? AND name = ?", (owner, name)):
            raise ForgeError(422, "A repository with that name already exists")
        git_dir.mkdir(parents=True, exist_ok=True)
        git = Git(git_dir)
        git.run("init", "--bare", "--quiet", f"--initial-branch={default_branch}")
        self.db.run("INSERT INTO forge_repos(id, owner, name, default_branch, hook_secret, created_at) "
                    "VALUES (?, ?, ?, ?, ?, ?)", (new_id(), owner, name, default_branch, secrets.token_hex(32), iso()))
        self._write_commit(git, default_branch, None, [FileChange(p, "create", c) for p, c in files.items()],
                           message, login)
        self.install_hook(owner, name)
        return self.repo(owner, name)

    def _repo_json(self, row: sqlite3.Row) -> dict:
        full = f"{row['owner']}/{row['name']}"
        return {"id": row["id"], "full_name": full, "name": row["name"], "owner": {"login": row["owner"]},
                "default_branch": row["default_branch"], "private": False,
                "html_url": f"{self._base_url()}/forge/{full}",
                "clone_url": str(self.git_dir(row["owner"], row["name"]))}

    def list_repos(self, login: str) -> list[dict]:
        # The local forge is one shared organisation: every account sees every repository.
        rows = self.db.all("SELECT * FROM forge_repos ORDER BY owner, name")
        return [self._repo_json(r) for r in rows if self.git_dir(r["owner"], r["name"]).is_dir()]

    def repo(self, owner: str, name: str) -> dict:
        return self._repo_json(self._repo_row(owner, name))

    def branches(self, owner: str, name: str) -> list[str]:
        out = self.git(owner, name).text("for-each-ref", "--format=%(refname:strip=2)", "refs/heads/")
        return [line for line in out.splitlines() if line]

    def read_file(self, owner: str, name: str, ref: str, path: str) -> str | None:
        path = safe_repo_path(path)
        git = self.git(owner, name)
        sha = git.rev(ref)
        if sha is None:
            raise ForgeError(404, f"Branch {ref} not found")
        if not git.ok("cat-file", "-e", f"{sha}:{path}"):
            return None
        out = git.run("cat-file", "blob", f"{sha}:{path}")
        return out.decode("utf-8", errors="replace")

    def list_files(self, owner: str, name: str, ref: str) -> list[str]:
        git = self.git(owner, name)
        out = git.run("ls-tree", "-r", "-z", "--name-only", ref).decode("utf-8", errors="replace")
        files = []
        for path in out.split("\0"):
            try:
                files.append(safe_repo_path(path))
            except UnsafePath:
                continue
        return files

    def _write_commit(self, git: Git, branch: str, base: str | None, changes: list[FileChange], message: str,
                      login: str) -> str:
        """Writes one commit on branch (created from base when missing) without a working tree:
        blobs, a temporary index, write-tree, commit-tree, update-ref."""
        current = git.rev(f"refs/heads/{branch}")
        parent = current or (git.rev(f"refs/heads/{base}") if base else None)
        if base and parent is None:
            raise ForgeError(404, f"Branch {base} not found")
        with tempfile.TemporaryDirectory(prefix="ostrel-index-") as tmp:
            env = {"GIT_INDEX_FILE": str(Path(tmp) / "index")}
            if parent:
                git.run("read-tree", parent, env=env)
            entries = []
            for change in changes:
                path = safe_repo_path(change.path)
                if change.action == "delete":
                    entries.append(f"0 {'0' * 40}\t{path}")
                    continue
                blob = git.text("hash-object", "-w", "--stdin", input_bytes=(change.content or "").encode()).strip()
                entries.append(f"100644 {blob}\t{path}")
            if entries:
                git.run("update-index", "-z", "--index-info", env=env,
                        input_bytes="".join(e + "\0" for e in entries).encode())
            tree = git.text("write-tree", env=env).strip()
        ident = {"GIT_AUTHOR_NAME": login, "GIT_AUTHOR_EMAIL": f"{login}@forge.ostrel.invalid",
                 "GIT_COMMITTER_NAME": login, "GIT_COMMITTER_EMAIL": f"{login}@forge.ostrel.invalid"}
        args = ["commit-tree", tree, "-m", message] + (["-p", parent] if parent else [])
        commit = git.text(*args, env=ident).strip()
        # The expected old value makes a concurrent update of the branch fail instead of being lost.
        git.run("update-ref", f"refs/heads/{branch}", commit, current or "0" * 40)
        return commit

    def commit(self, owner: str, name: str, branch: str, base: str, changes: list[FileChange], message: str,
               login: str) -> str:
        if not BRANCH_RE.fullmatch(branch) or ".." in branch:
            raise ForgeError(422, "That is not a valid branch name")
        git = self.git(owner, name)
        old = git.rev(f"refs/heads/{branch}")
        sha = self._write_commit(git, branch, base, changes, message, login)
        row = self._repo_row(owner, name)
        if old is None:
            self.on_event(RepoEvent(row["owner"], row["name"], "create", {"ref": branch, "actor": login}))
        self.on_event(RepoEvent(row["owner"], row["name"], "push", self.push_payload(
            row["owner"], row["name"], branch, old, sha, login)))
        return sha

    def push_payload(self, owner: str, name: str, branch: str, old: str | None, new: str, actor: str) -> dict:
        git = self.git(owner, name)
        # A new branch brings only the commits no other branch has, as GitHub counts them.
        span = [f"{old}..{new}"] if old else [new, "--not", f"--exclude={branch}", "--branches"]
        log = git.text("log", "--format=%H%x00%s", "-n", "20", *span)
        commits = [{"id": sha, "message": subject} for sha, _, subject in
                   (line.partition("\0") for line in log.splitlines() if line)]
        count = int(git.text("rev-list", "--count", *span).strip() or 0)
        compare = f"{self._base_url()}/forge/{owner}/{name}/compare/{(old or new)[:12]}...{new[:12]}"
        return {"ref": branch, "before": old, "after": new, "actor": actor, "count": count,
                "commits": commits, "compare": compare}

    # ---- pull requests ------------------------------------------------------------------------

    def _pull_row(self, owner: str, name: str, number: int) -> sqlite3.Row:
        repo = self._repo_row(owner, name)
        row = self.db.one("SELECT * FROM forge_pulls WHERE repo_id = ? AND number = ?", (repo["id"], number))
        if row is None:
            raise ForgeError(404, "Pull request not found")
        return row

    def _pull_json(self, repo: sqlite3.Row, row: sqlite3.Row) -> dict:
        git = Git(self.git_dir(repo["owner"], repo["name"]))
        full = f"{repo['owner']}/{repo['name']}"
        return {
            "number": row["number"], "title": row["title"], "body": row["body"], "state": row["state"],
            "draft": bool(row["draft"]),
            "user": {"login": row["author_login"], "avatar_url": None},
            "head": {"ref": row["head"], "sha": git.rev(f"refs/heads/{row['head']}")},
            "base": {"ref": row["base"], "sha": git.rev(f"refs/heads/{row['base']}")},
            "created_at": row["created_at"], "updated_at": row["updated_at"],
            "html_url": f"{self._base_url()}/forge/{full}/pull/{row['number']}",
        }

    def list_pulls(self, owner: str, name: str) -> list[dict]:
        repo = self._repo_row(owner, name)
        rows = self.db.all("SELECT * FROM forge_pulls WHERE repo_id = ? AND state = 'open' ORDER BY number DESC",
                           (repo["id"],))
        return [self._pull_json(repo, r) for r in rows]

    def pull(self, owner: str, name: str, number: int) -> dict:
        row = self._pull_row(owner, name, number)
        return self._pull_json(self._repo_row(owner, name), row)

    def _span(self, git: Git, row: sqlite3.Row) -> tuple[str, str]:
        head = git.rev(f"refs/heads/{row['head']}")
        base = git.rev(f"refs/heads/{row['base']}")
        if head is None or base is None:
            raise ForgeError(404, "A branch of this pull request no longer exists")
        merge_base = git.text("merge-base", base, head, check=False).strip() or base
        return merge_base, head

    def pull_files(self, owner: str, name: str, number: int) -> list[dict]:
        git = self.git(owner, name)
        base, head = self._span(git, self._pull_row(owner, name, number))
        statuses = git.run("diff", "--name-status", "-z", "-M", base, head).decode("utf-8", "replace").split("\0")
        numstats = git.run("diff", "--numstat", "-z", "-M", base, head).decode("utf-8", "replace").split("\0")
        counts: list[tuple[int, int]] = []
        i = 0
        while i < len(numstats) and numstats[i]:
            added, deleted, rest = numstats[i].split("\t", 2)
            counts.append((int(added) if added.isdigit() else 0, int(deleted) if deleted.isdigit() else 0))
            i += 3 if rest == "" else 1  # a rename is "a\td\t" then the old and new paths
        files = []
        i = 0
        while i < len(statuses) and statuses[i]:
            code = statuses[i]
            if code[:1] in ("R", "C"):
                old_path, new_path = statuses[i + 1], statuses[i + 2]
                i += 3
            else:
                old_path = new_path = statuses[i + 1]
                i += 2
            additions, deletions = counts[len(files)] if len(files) < len(counts) else (0, 0)
            try:
                paths = {safe_repo_path(old_path), safe_repo_path(new_path)}
            except UnsafePath:
                continue  # a crafted tree may name such a path; it never reaches a client
            entry = {"filename": new_path, "status": _status_name(code), "additions": additions,
                     "deletions": deletions, "changes": additions + deletions}
            if old_path != new_path:
                entry["previous_filename"] = old_path
            diff = git.text("diff", "-M", "--no-color", "--no-ext-diff", base, head, "--", *sorted(paths))
            patch = split_patch(diff)
            if patch is not None and patch.count("\n") < MAX_PATCH_LINES:
                entry["patch"] = patch
            files.append(entry)
        return files

    def pull_diff(self, owner: str, name: str, number: int) -> str:
        git = self.git(owner, name)
        base, head = self._span(git, self._pull_row(owner, name, number))
        return git.text("diff", "-M", "--no-color", "--no-ext-diff", base, head)

    def open_pull(self, owner: str, name: str, head: str, base: str, title: str, body: str, login: str,
                  draft: bool = False) -> dict:
        repo = self._repo_row(owner, name)
        git = Git(self.git_dir(repo["owner"], repo["name"]))
        if git.rev(f"refs/heads/{head}") is None or git.rev(f"refs/heads/{base}") is None:
            raise ForgeError(422, "Both branches of a pull request must exist")
        if head == base:
            raise ForgeError(422, "A pull request needs two different branches")
        if self.db.one("SELECT 1 FROM forge_pulls WHERE repo_id = ? AND head = ? AND base = ? AND state = 'open'",
                       (repo["id"], head, base)):
            raise ForgeError(422, f"A pull request already exists for {head}")
        number = self.db.scalar("SELECT COALESCE(MAX(number), 0) + 1 FROM forge_pulls WHERE repo_id = ?",
                                (repo["id"],))
        stamp = iso()
        self.db.run("INSERT INTO forge_pulls(id, repo_id, number, title, body, head, base, author_login, draft, "
                    "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    (new_id(), repo["id"], number, title, body, head, base, login, int(draft), stamp, stamp))
        pull = self.pull(owner, name, number)
        self.on_event(RepoEvent(repo["owner"], repo["name"], "pull_request",
                                {"action": "opened", "actor": login, "pull": pull}))
        return pull

    def close_pull(self, owner: str, name: str, number: int, login: str) -> dict:
        row = self._pull_row(owner, name, number)
        self.db.run("UPDATE forge_pulls SET state = 'closed', updated_at = ? WHERE id = ?", (iso(), row["id"]))
        pull = self.pull(owner, name, number)
        self.on_event(RepoEvent(owner, name, "pull_request", {"action": "closed", "actor": login, "pull": pull}))
        return pull

    def reviews(self, owner: str, name: str, number: int) -> list[dict]:
        row = self._pull_row(owner, name, number)
        rows = self.db.all("SELECT * FROM forge_reviews WHERE pull_id = ? ORDER BY submitted_at, rowid", (row["id"],))
        return [{"id": r["id"], "user": {"login": r["login"]}, "state": r["state"], "body": r["body"] or "",
                 "commit_id": r["commit_id"], "submitted_at": r["submitted_at"]} for r in rows]

    def submit_review(self, owner: str, name: str, number: int, login: str, event: str, body: str | None) -> dict:
        row = self._pull_row(owner, name, number)
        state = REVIEW_STATES.get(event)
        if state is None:
            raise ForgeError(422, "The review event must be APPROVE, REQUEST_CHANGES or COMMENT")
        if row["state"] != "open":
            raise ForgeError(422, "This pull request is closed")
        if event in ("APPROVE", "REQUEST_CHANGES") and row["author_login"].lower() == login.lower():
            raise ForgeError(422, "You can't approve or request changes on your own pull request")
        if event in ("REQUEST_CHANGES", "COMMENT") and not (body or "").strip():
            raise ForgeError(422, "A review that requests changes or comments needs a body")
        git = self.git(owner, name)
        review_id = new_id()
        self.db.run("INSERT INTO forge_reviews(id, pull_id, login, state, body, commit_id, submitted_at) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)",
                    (review_id, row["id"], login, state, body or None, git.rev(f"refs/heads/{row['head']}"), iso()))
        self.db.run("UPDATE forge_pulls SET updated_at = ? WHERE id = ?", (iso(), row["id"]))
        review = next(r for r in self.reviews(owner, name, number) if r["id"] == review_id)
        self.on_event(RepoEvent(self._repo_row(owner, name)["owner"], self._repo_row(owner, name)["name"],
                                "pull_request_review", {"review": review, "pull": self.pull(owner, name, number)}))
        return review

    # ---- checks and hooks ---------------------------------------------------------------------

    def check_command(self, owner: str, name: str, ref: str) -> list[str] | None:
        """The repository's own check: the first line of .ostrel/check, split into words like a
        shell would but never run by one."""
        import shlex
        text = self.read_file(owner, name, ref, CHECK_FILE)
        if not text or not text.strip():
            return None
        try:
            words = shlex.split(text.strip().splitlines()[0])
        except ValueError:
            return None
        return words or None

    def checkout(self, owner: str, name: str, ref: str) -> Checkout:
        git = self.git(owner, name)
        sha = git.rev(ref)
        if sha is None:
            raise ForgeError(404, f"Branch {ref} not found")
        path = Path(tempfile.mkdtemp(prefix="ostrel-check-"))
        path.rmdir()
        git.run("worktree", "add", "--detach", "--quiet", str(path), sha)
        return Checkout(git, path)

    def hook_secret(self, owner: str, name: str) -> str:
        return self._repo_row(owner, name)["hook_secret"]

    def hook_endpoint_file(self) -> Path:
        return self.root / "hook-endpoint"

    def publish_hook_endpoint(self) -> None:
        """The post-receive hooks read the backend's current address from here (the port may change
        between starts)."""
        self.root.mkdir(parents=True, exist_ok=True)
        self.hook_endpoint_file().write_text(f"{self._base_url()}/api/github/hooks/local\n")

    def install_hook(self, owner: str, name: str) -> bool:
        row = self._repo_row(owner, name)
        hook = self.git_dir(row["owner"], row["name"]) / "hooks" / "post-receive"
        script = POST_RECEIVE.replace("@ENDPOINT_FILE@", json.dumps(str(self.hook_endpoint_file()))) \
                             .replace("@REPO@", json.dumps(f"{row['owner']}/{row['name']}"))
        current = hook.read_text() if hook.exists() else None
        if current == script and os.access(hook, os.X_OK):
            return False
        hook.parent.mkdir(parents=True, exist_ok=True)
        hook.write_text(script)
        hook.chmod(0o755)
        # The secret lives in the repository's own config, readable by the hook, not in the script.
        Git(hook.parent.parent).run("config", "ostrel.hooksecret", row["hook_secret"])
        return True

    def hook_installed(self, owner: str, name: str) -> bool:
        row = self._repo_row(owner, name)
        hook = self.git_dir(row["owner"], row["name"]) / "hooks" / "post-receive"
        return hook.exists() and os.access(hook, os.X_OK)


# Delivered like a GitHub webhook: JSON body, HMAC-SHA256 of it in X-Hub-Signature-256. The hook
# only reports the ref updates; the backend reads the commits from the repository itself.
POST_RECEIVE = '''#!/usr/bin/python3
import hashlib, hmac, json, subprocess, sys, urllib.request
endpoint_file = @ENDPOINT_FILE@
updates = []
for line in sys.stdin:
    parts = line.split()
    if len(parts) == 3:
        updates.append({"before": parts[0], "after": parts[1], "ref": parts[2]})
secret = subprocess.run(["git", "config", "ostrel.hooksecret"], capture_output=True, text=True).stdout.strip()
try:
    endpoint = open(endpoint_file).read().strip()
except OSError:
    sys.exit(0)
body = json.dumps({"repository": @REPO@, "updates": updates}).encode()
signature = "sha256=" + hmac.new(secret.encode(), body, hashlib.sha256).hexdigest()
request = urllib.request.Request(endpoint, data=body, method="POST", headers={
    "Content-Type": "application/json", "X-Hub-Signature-256": signature, "X-GitHub-Event": "push"})
try:
    urllib.request.urlopen(request, timeout=5).read()
except Exception as exc:
    print(f"ostrel: the webhook was not delivered: {exc}", file=sys.stderr)
'''
