"""The local forge over real git repositories, path confinement, the deterministic engine and the
schema runner's tolerance for numbers that land out of order."""

from __future__ import annotations

import sqlite3

import pytest

from ostrel_backend import engine
from ostrel_backend.db import Database
from ostrel_backend.forge import FileChange, ForgeError, LocalForge, UnsafePath, safe_http_url, safe_repo_path

from .forge_fixtures import REPO_FILES, clone, git, make_feature_branch


@pytest.fixture
def forge(tmp_path):
    db = Database(tmp_path / "db.sqlite3")
    db.migrate()
    events = []
    forge = LocalForge(db, tmp_path / "forge", lambda: "http://127.0.0.1:9", on_event=events.append)
    forge.events = events
    forge.create_repo("acme", "site", REPO_FILES, "alice")
    yield forge
    db.close()


def test_pull_request_files_and_patches_are_what_git_says(forge, tmp_path):
    work = clone(forge, "acme", "site", tmp_path / "work")
    make_feature_branch(work)
    git(work, "push", "--quiet", "origin", "feature/search")
    pull = forge.open_pull("acme", "site", "feature/search", "main", "Add search", "Body", "carol")
    assert pull["number"] == 1 and pull["head"]["ref"] == "feature/search" and pull["user"]["login"] == "carol"
    assert pull["head"]["sha"] == git(work, "rev-parse", "HEAD").strip()

    files = {f["filename"]: f for f in forge.pull_files("acme", "site", 1)}
    numstat = {}
    for line in git(work, "diff", "--numstat", "-M", "main", "feature/search").splitlines():
        added, deleted, path = line.split("\t")
        numstat[path] = (added, deleted)
    assert set(files) == {"src/app.py", "src/search.py", "notes.txt", "logo.bin", "docs/new-name.md", "README.md"}
    assert {name: f["status"] for name, f in files.items()} == {
        "src/app.py": "modified", "src/search.py": "added", "notes.txt": "added", "logo.bin": "added",
        "docs/new-name.md": "renamed", "README.md": "removed"}
    for name in ("src/app.py", "src/search.py", "notes.txt", "README.md"):
        assert (str(files[name]["additions"]), str(files[name]["deletions"])) == numstat[name]
        # GitHub's patch is git's diff of the file from its first hunk on.
        full = git(work, "diff", "main", "feature/search", "--", name)
        assert files[name]["patch"] == full[full.index("@@"):].rstrip("\n")
    assert files["src/app.py"]["patch"].startswith("@@ -1,6 +1,6 @@") and "-TIMEOUT = 30\n+TIMEOUT = 45" in \
        files["src/app.py"]["patch"]
    assert files["src/search.py"]["patch"].endswith("\\ No newline at end of file")
    assert "+first\r\n+second\r" in files["notes.txt"]["patch"]
    assert "patch" not in files["logo.bin"] and files["logo.bin"]["additions"] == 0  # binary
    assert files["docs/new-name.md"]["previous_filename"] == "docs/old-name.md"
    assert "patch" not in files["docs/new-name.md"]  # renamed without changes
    assert forge.pull_diff("acme", "site", 1) == git(work, "diff", "-M", "main", "feature/search")

    # The base moving on does not pull its own commits into the pull request (merge base, like GitHub).
    forge.commit("acme", "site", "main", "main", [FileChange("CHANGELOG.md", "create", "x\n")], "log", "alice")
    assert "CHANGELOG.md" not in {f["filename"] for f in forge.pull_files("acme", "site", 1)}


def test_commits_branch_events_and_reviews(forge):
    forge.events.clear()
    sha = forge.commit("acme", "site", "topic", "main", [FileChange("README.md", "update", "# New\n"),
                                                          FileChange("check.py", "delete")], "Edit", "bob")
    assert [e.event for e in forge.events] == ["create", "push"]
    push = forge.events[1].payload
    assert push["ref"] == "topic" and push["count"] == 1 and push["commits"][0]["message"] == "Edit"
    assert forge.read_file("acme", "site", "topic", "README.md") == "# New\n"
    assert forge.read_file("acme", "site", "topic", "check.py") is None
    assert forge.read_file("acme", "site", "main", "check.py") is not None  # main untouched
    assert sha == forge.git("acme", "site").rev("refs/heads/topic")

    forge.open_pull("acme", "site", "topic", "main", "Topic", "", "bob")
    with pytest.raises(ForgeError) as own:
        forge.submit_review("acme", "site", 1, "bob", "APPROVE", None)
    assert own.value.status == 422
    with pytest.raises(ForgeError) as bare:
        forge.submit_review("acme", "site", 1, "alice", "REQUEST_CHANGES", "  ")
    assert bare.value.status == 422
    review = forge.submit_review("acme", "site", 1, "alice", "APPROVE", None)
    assert review["state"] == "APPROVED" and review["user"]["login"] == "alice" and review["commit_id"] == sha
    forge.submit_review("acme", "site", 1, "dave", "COMMENT", "Looks fine")
    assert [(r["user"]["login"], r["state"], r["body"]) for r in forge.reviews("acme", "site", 1)] == [
        ("alice", "APPROVED", ""), ("dave", "COMMENTED", "Looks fine")]
    assert forge.events[-1].event == "pull_request_review"
    with pytest.raises(ForgeError):
        forge.open_pull("acme", "site", "topic", "main", "Again", "", "bob")  # one open PR per branch pair


def test_tokens_are_checked_and_stored_hashed(forge):
    token = forge.issue_token("carol")
    assert token.startswith("ghp_") and forge.check_token(token) == "carol"
    for bad in ("", token + "x", "ghp_" + "a" * 36):
        with pytest.raises(ForgeError) as refused:
            forge.check_token(bad)
        assert refused.value.status == 401
    stored = [row[0] for row in forge.db.all("SELECT token_hash FROM forge_tokens")]
    assert token not in stored and len(stored) == 1
    code = forge.grant_code("carol")
    assert forge.check_token(forge.exchange_code(code)) == "carol"
    with pytest.raises(ForgeError):
        forge.exchange_code(code)  # one use


@pytest.mark.parametrize("raw, expected", [
    ("README.md", "README.md"),
    ("./docs//guide.md", "docs/guide.md"),
    ("src/a..b.py", "src/a..b.py"),
    ("../etc/passwd", None),
    ("docs/../../x", None),
    ("/etc/passwd", None),
    ("C:/Windows/win.ini", None),
    ("~/x", None),
    ("src\\app.py", None),
    (".git/config", None),
    ("sub/.GIT/hooks/post-receive", None),
    ("--output=x", None),
    ("a\nb", None),
    ("a\x00b", None),
    ("", None),
    ("./", None),
    (42, None),
])
def test_paths_are_confined_to_the_repository(raw, expected):
    if expected is None:
        with pytest.raises(UnsafePath):
            safe_repo_path(raw)
    else:
        assert safe_repo_path(raw) == expected


@pytest.mark.parametrize("url, ok", [
    ("https://example.test/a", True), ("http://127.0.0.1:4000/forge/a/b/pull/1", True),
    ("javascript:alert(1)", False), ("file:///etc/passwd", False), ("https://a b", False), (None, False),
])
def test_links_are_web_links_only(url, ok):
    assert (safe_http_url(url) is not None) is ok


def test_engine_reads_requests_and_refuses_what_it_cannot_do(forge):
    read = lambda path: forge.read_file("acme", "site", "main", path)  # noqa: E731
    edits = engine.parse_request('Add a section "Setup" to README.md; add a function stub named parse_args '
                                 'to src/app.py and then rename TIMEOUT to LIMIT in src/app.py')
    proposals = {p.path: p for p in engine.propose(edits, read)}
    assert proposals["README.md"].new == "# Demo\n\nA small project.\n\n## Setup\n\nTODO: write the Setup section.\n"
    app = proposals["src/app.py"].new
    assert "LIMIT = 30" in app and "TIMEOUT" not in app and app.endswith(
        "\n\n\ndef parse_args():\n    \"\"\"TODO: implement parse_args.\"\"\"\n    raise NotImplementedError\n")
    patch, additions, deletions = engine.file_patch(proposals["README.md"].old, proposals["README.md"].new)
    assert (additions, deletions) == (4, 0) and patch.startswith("@@")

    for request, words in [
        ("make it faster", "can't read"),
        ("add a section Intro to ../outside.md", "inside the repository"),
        ("add a section Intro to /etc/motd", "relative"),
        ("rename NOPE to YES in src/app.py", "does not mention"),
        ("add a function stub named x to notes.txt", "no function stub"),
        ("delete the file missing.md", "does not exist"),
        ("create a file README.md", "already exists"),
    ]:
        with pytest.raises(engine.EngineError) as refused:
            engine.propose(engine.parse_request(request), read)
        assert words in str(refused.value), request


def test_migrations_landing_out_of_order_still_run(tmp_path, monkeypatch):
    from ostrel_backend import db as db_module
    top = max(db_module.all_migrations())
    path = tmp_path / "gap.sqlite3"
    monkeypatch.setitem(db_module.NUMBERED_MIGRATIONS, top + 2, "CREATE TABLE early_bird (id TEXT);")
    first = Database(path)
    first.migrate()  # every number up to top, then top + 2: the gap is someone else's number
    assert top + 2 in first.applied_migrations() and first.version == top + 2
    first.close()
    monkeypatch.setitem(db_module.NUMBERED_MIGRATIONS, top + 1, "CREATE TABLE late_arrival (id TEXT);")
    again = Database(path)
    again.migrate()
    assert again.one("SELECT name FROM sqlite_master WHERE name = 'late_arrival'") is not None
    assert again.applied_migrations() == set(range(1, top + 3))
    again.close()
    # A database from before the record existed counts its user_version as applied.
    old = sqlite3.connect(tmp_path / "old.sqlite3", isolation_level=None)
    old.executescript(f"BEGIN; {db_module.MIGRATIONS[0]} PRAGMA user_version = 1; COMMIT;")
    old.close()
    upgraded = Database(tmp_path / "old.sqlite3")
    assert upgraded.applied_migrations() == {1}
    upgraded.migrate()
    assert upgraded.applied_migrations() == set(db_module.all_migrations())
    upgraded.close()


def test_a_crafted_tree_cannot_put_paths_outside_the_repository_into_a_diff(forge):
    """git's own plumbing accepts tree entries named ".." or ".git"; such files never reach a client."""
    git = forge.git("acme", "site")
    blob = git.text("hash-object", "-w", "--stdin", input_bytes=b"payload\n").strip()
    inner = git.text("mktree", input_bytes=f"100644 blob {blob}\tevil\n".encode()).strip()
    base_tree = git.text("rev-parse", "main^{tree}").strip()
    listing = git.text("ls-tree", base_tree)
    crafted = git.text("mktree", input_bytes=(listing + f"100644 blob {blob}\t..\n"
                                              f"040000 tree {inner}\t.git\n100644 blob {blob}\tfine.txt\n").encode())
    commit = git.text("commit-tree", crafted.strip(), "-p", git.rev("main"), "-m", "crafted",
                      env={"GIT_AUTHOR_NAME": "m", "GIT_AUTHOR_EMAIL": "m@x", "GIT_COMMITTER_NAME": "m",
                           "GIT_COMMITTER_EMAIL": "m@x"}).strip()
    git.run("update-ref", "refs/heads/crafted", commit)
    assert ".git/evil" in git.text("diff", "--name-only", "main", "crafted")  # git itself lists them
    forge.open_pull("acme", "site", "crafted", "main", "Crafted", "", "mallory")
    assert [f["filename"] for f in forge.pull_files("acme", "site", 1)] == ["fine.txt"]
    assert ".." not in forge.list_files("acme", "site", "crafted")
    assert ".git/evil" not in forge.list_files("acme", "site", "crafted")
