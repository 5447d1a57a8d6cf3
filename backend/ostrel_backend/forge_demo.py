"""The demo's repository: ostrel/desktop in the local forge, bound to Ostrel HQ, with two open pull
requests; alice and bob have linked forge accounts, carol and dave have not (so the connection
dialog has someone to show it to)."""

from __future__ import annotations

import sys

from .context import Backend
from .forge import FileChange
from .routes_github import bind_repo, forge_of
from .util import iso

CHECK = '''import pathlib, py_compile, sys
failed = False
for path in sorted(pathlib.Path(".").rglob("*.py")):
    try:
        py_compile.compile(str(path), doraise=True)
    except py_compile.PyCompileError:
        print(f"{path}: does not compile")
        failed = True
print("compiled every Python file")
sys.exit(1 if failed else 0)
'''

FILES = {
    "README.md": "# Ostrel desktop\n\nThe native desktop client.\n\n## Building\n\nRun `scripts/build.sh`.\n",
    "src/reconnect.py": ("BACKOFF_SECONDS = [1, 2, 4, 8, 16, 30]\n\n\n"
                         "def delay(attempt):\n    return BACKOFF_SECONDS[min(attempt, len(BACKOFF_SECONDS) - 1)]\n"),
    "docs/realtime.md": "# Realtime\n\nOne socket, Phoenix Channels v2.\n",
    "check.py": CHECK,
    ".ostrel/check": "python3 check.py\n",
}


def seed(backend: Backend, ids: dict[str, str], server_id: str, channel_id: str) -> None:
    forge = forge_of(backend)
    forge.create_repo("ostrel", "desktop", FILES, "alice", message="Import the desktop client")
    forge.commit("ostrel", "desktop", "feature/search", "main", [
        FileChange("src/search.py", "create",
                   "def matches(text, query):\n    query = query.strip()\n"
                   "    return bool(query) and query.lower() in text.lower()\n"),
        FileChange("README.md", "update", FILES["README.md"] + "\n## Search\n\nCtrl+F searches the open channel.\n"),
    ], "Add channel message search", "carol")
    forge.open_pull("ostrel", "desktop", "feature/search", "main", "Add channel message search",
                    "Searches one channel; `%` and `_` are matched literally.", "carol")
    forge.commit("ostrel", "desktop", "docs/reconnect", "main", [
        FileChange("docs/realtime.md", "update", FILES["docs/realtime.md"] +
                   "\n## Reconnecting\n\nBack-off: 1, 2, 4, 8, 16, then 30 s.\n"),
    ], "Document the reconnect back-off", "dave")
    forge.open_pull("ostrel", "desktop", "docs/reconnect", "main", "Document the reconnect back-off",
                    "Numbers from the socket code.", "dave", draft=True)
    for name in ("alice", "bob"):
        backend.db.run("INSERT INTO github_accounts(user_id, login, token, connected_at) VALUES (?, ?, ?, ?)",
                       (ids[name], name, forge.issue_token(name, description="demo"), iso()))
    bind_repo(backend, server_id, channel_id, "ostrel", "desktop", ids["alice"])
    print(f"Demo repository (push to it to post into #github-feed): {forge.git_dir('ostrel', 'desktop')}",
          file=sys.stderr, flush=True)
