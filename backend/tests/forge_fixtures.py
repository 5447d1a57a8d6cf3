"""A real repository in the local forge, and helpers that work on it with the git command line."""

from __future__ import annotations

import asyncio
import subprocess
from pathlib import Path

CHECK_SCRIPT = '''import pathlib, py_compile, sys
failed = False
for path in sorted(pathlib.Path(".").rglob("*")):
    if ".git" in path.parts or not path.is_file():
        continue
    if path.suffix == ".py":
        try:
            py_compile.compile(str(path), doraise=True)
        except py_compile.PyCompileError as exc:
            print(f"{path}: does not compile"); failed = True
    if path.suffix == ".md" and "FAIL_CHECK" in path.read_text():
        print(f"{path}: carries the failure marker"); failed = True
print("checked")
sys.exit(1 if failed else 0)
'''

REPO_FILES = {
    "README.md": "# Demo\n\nA small project.\n",
    "src/app.py": "import sys\n\nTIMEOUT = 30\n\n\ndef main():\n    return TIMEOUT\n",
    "docs/old-name.md": "Moved soon.\nSecond line.\nThird line.\n",
    "check.py": CHECK_SCRIPT,
    ".ostrel/check": "python3 check.py\n",
}


def git(cwd: Path, *args: str, input_text: str | None = None) -> str:
    proc = subprocess.run(["git", "-c", "user.name=carol", "-c", "user.email=carol@example.test", *args],
                          cwd=cwd, capture_output=True, timeout=60,
                          input=None if input_text is None else input_text.encode())
    assert proc.returncode == 0, proc.stderr
    return proc.stdout.decode()  # bytes first: text mode would turn CRLF into LF


async def git_async(cwd: Path, *args: str) -> str:
    """For pushes: the post-receive hook calls back into the server running on this event loop."""
    return await asyncio.to_thread(git, cwd, *args)


def clone(forge, owner: str, name: str, into: Path) -> Path:
    git(into.parent, "clone", "--quiet", str(forge.git_dir(owner, name)), str(into))
    return into


def make_feature_branch(work: Path) -> None:
    """A branch that touches files in every way a pull request can: modify, add, remove, rename,
    binary, no newline at the end, CRLF line endings."""
    git(work, "checkout", "--quiet", "-b", "feature/search")
    (work / "src/app.py").write_text("import sys\n\nTIMEOUT = 45\n\n\ndef main():\n    return TIMEOUT\n")
    (work / "src/search.py").write_text("def search(q):\n    return q.strip()")  # no newline at the end
    (work / "notes.txt").write_bytes(b"first\r\nsecond\r\n")
    (work / "logo.bin").write_bytes(bytes(range(256)))
    git(work, "mv", "docs/old-name.md", "docs/new-name.md")
    git(work, "rm", "--quiet", "README.md")
    git(work, "add", "-A")
    git(work, "commit", "--quiet", "-m", "Add search")
