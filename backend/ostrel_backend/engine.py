"""The deterministic engine behind the "AI" features: no language model is reachable from this
backend, so plans, file changes and pull request summaries come from fixed rules that read a few
plain request forms and make real, small edits:

- add a section "Title" to README.md
- add a function stub named parse_args to src/app.py
- rename OLD to NEW in path
- create a file docs/notes.md (optionally: saying "some text")
- delete the file path

Several requests can be joined with ";", a new line or "and then". Everything here is pure text
work; git computes the patches (`file_patch`).
"""

from __future__ import annotations

import os
import re
import subprocess
import tempfile
from dataclasses import dataclass
from pathlib import Path

from .forge import UnsafePath, safe_repo_path, split_patch

ENGINE_LABEL = "deterministic engine (no language model is connected)"

_PATH = r"(?P<path>[^\s\"'`]+)"
_WHERE = rf"(?:\s+(?:to|in|into|inside|of)\s+(?:the\s+file\s+|file\s+)?[`\"']?{_PATH}[`\"']?)?"
_SECTION_RE = re.compile(
    r"^add\s+(?:a\s+|an\s+|the\s+)?(?:new\s+)?(?:section|heading|chapter)\s+(?:called\s+|named\s+|titled\s+)?"
    r"[\"“'`]?(?P<title>[^\"”'`]+?)[\"”'`]?" + _WHERE + r"$", re.I)
_FUNCTION_RE = re.compile(
    r"^add\s+(?:a\s+|an\s+|the\s+)?(?:new\s+)?(?:function|func|method)(?:\s+stub)?\s+(?:stub\s+)?"
    r"(?:called\s+|named\s+)?[`\"']?(?P<name>[A-Za-z_][A-Za-z0-9_]*)(?:\(\))?[`\"']?" + _WHERE + r"$", re.I)
_RENAME_RE = re.compile(
    r"^rename\s+(?:the\s+\w+\s+)?[`\"']?(?P<old>[A-Za-z_][A-Za-z0-9_]*)[`\"']?\s+to\s+"
    r"[`\"']?(?P<new>[A-Za-z_][A-Za-z0-9_]*)[`\"']?" + _WHERE + r"$", re.I)
_CREATE_RE = re.compile(
    r"^(?:create|add)\s+(?:a\s+|an\s+)?(?:new\s+)?file\s+(?:called\s+|named\s+)?[`\"']?" + _PATH +
    r"[`\"']?(?:\s+(?:saying|containing|with(?:\s+the\s+text)?)\s+[\"“]?(?P<text>.+?)[\"”]?)?$", re.I)
_DELETE_RE = re.compile(r"^(?:delete|remove)\s+(?:the\s+)?file\s+[`\"']?" + _PATH + r"[`\"']?$", re.I)
_SPLIT_RE = re.compile(r";|\n|\band then\b|\bthen also\b", re.I)

STUBS = {
    ".py": "def {name}():\n    \"\"\"TODO: implement {name}.\"\"\"\n    raise NotImplementedError\n",
    ".js": "function {name}() {{\n  throw new Error(\"TODO: implement {name}\");\n}}\n",
    ".ts": "function {name}(): void {{\n  throw new Error(\"TODO: implement {name}\");\n}}\n",
    ".c": "void {name}(void)\n{{\n    /* TODO: implement {name} */\n}}\n",
    ".cpp": "void {name}()\n{{\n    // TODO: implement {name}\n}}\n",
    ".go": "func {name}() {{\n\t// TODO: implement {name}\n}}\n",
    ".rs": "fn {name}() {{\n    todo!(\"implement {name}\")\n}}\n",
    ".sh": "{name}() {{\n  : # TODO: implement {name}\n}}\n",
}
STUBS[".mjs"] = STUBS[".js"]
STUBS[".cc"] = STUBS[".cxx"] = STUBS[".hpp"] = STUBS[".h"] = STUBS[".cpp"]
_DEFINED = {
    ".py": r"^\s*def\s+{name}\s*\(", ".go": r"^func\s+{name}\s*\(", ".rs": r"\bfn\s+{name}\s*\(",
}


class EngineError(ValueError):
    """A request the engine cannot carry out, worded for the person who asked."""


@dataclass
class Edit:
    """One understood request: what it does, to which file."""
    kind: str  # section, function, rename, create, delete
    path: str
    description: str
    title: str = ""
    name: str = ""
    old: str = ""
    new: str = ""
    text: str = ""


@dataclass
class Proposal:
    path: str
    action: str  # create, update, delete
    old: str | None
    new: str | None
    reason: str


def understood_forms() -> str:
    return ('add a section "Title" to README.md; add a function stub named name to a file; '
            'rename OLD to NEW in a file; create a file path; delete the file path')


def parse_request(text: str, default_path: str | None = None) -> list[Edit]:
    """Every clause of the request as an Edit; EngineError when a clause is not one of the forms or
    names a path outside the repository."""
    edits: list[Edit] = []
    clauses = [c.strip().strip(".").strip() for c in _SPLIT_RE.split(text or "")]
    clauses = [re.sub(r"^(?:please\s+|and\s+|also\s+)", "", c, flags=re.I).strip() for c in clauses if c]
    if not clauses:
        raise EngineError("Say what to change, for example: " + understood_forms())
    for clause in clauses:
        edits.append(_parse_clause(clause, default_path))
    return edits


def _path_of(match: re.Match, default_path: str | None, clause: str) -> str:
    raw = match.groupdict().get("path") or default_path
    if not raw:
        raise EngineError(f"Name the file for “{clause}”")
    try:
        return safe_repo_path(raw.rstrip(".,:;!?"))
    except UnsafePath as exc:
        raise EngineError(f"{exc}: {raw}") from None


def _parse_clause(clause: str, default_path: str | None) -> Edit:
    if m := _DELETE_RE.match(clause):
        path = _path_of(m, default_path, clause)
        return Edit("delete", path, f"Delete {path}")
    if m := _CREATE_RE.match(clause):
        path = _path_of(m, default_path, clause)
        return Edit("create", path, f"Create {path}", text=(m.group("text") or "").strip())
    if m := _SECTION_RE.match(clause):
        path = _path_of(m, default_path, clause)
        title = m.group("title").strip()
        return Edit("section", path, f"Add the section “{title}” to {path}", title=title)
    if m := _FUNCTION_RE.match(clause):
        path = _path_of(m, default_path, clause)
        return Edit("function", path, f"Add a stub of {m.group('name')}() to {path}", name=m.group("name"))
    if m := _RENAME_RE.match(clause):
        path = _path_of(m, default_path, clause)
        return Edit("rename", path, f"Rename {m.group('old')} to {m.group('new')} in {path}",
                    old=m.group("old"), new=m.group("new"))
    raise EngineError(f"I can't read “{clause[:120]}” as an edit. The deterministic engine understands: "
                      + understood_forms())


def apply_edit(edit: Edit, content: str | None) -> tuple[str | None, str]:
    """The file's new content (None: deleted) and the reason shown with the change."""
    if edit.kind == "delete":
        if content is None:
            raise EngineError(f"{edit.path} does not exist")
        return None, f"Removes {edit.path} as asked."
    if edit.kind == "create":
        if content is not None:
            raise EngineError(f"{edit.path} already exists")
        body = edit.text + "\n" if edit.text else ""
        return body, f"Creates {edit.path}" + (" with the text asked for." if edit.text else " (empty).")
    if edit.kind == "section":
        base = content or ""
        heading = f"## {edit.title}"
        if any(line.strip() == heading for line in base.splitlines()):
            raise EngineError(f"{edit.path} already has the section “{edit.title}”")
        return (f"{_blank_line_after(base)}{heading}\n\nTODO: write the {edit.title} section.\n",
                f"Appends a “{edit.title}” section with a placeholder paragraph.")
    if edit.kind == "function":
        ext = Path(edit.path).suffix.lower()
        if ext not in STUBS:
            raise EngineError(f"The deterministic engine has no function stub form for {ext or 'files without an extension'}")
        base = content or ""
        pattern = _DEFINED.get(ext, r"\b{name}\s*\(").format(name=re.escape(edit.name))
        if re.search(pattern, base, re.M):
            raise EngineError(f"{edit.path} already defines {edit.name}")
        stub = STUBS[ext].format(name=edit.name)
        if ext == ".py" and base.strip():
            base = _blank_line_after(base) + "\n"  # two blank lines before a top-level def
        return _blank_line_after(base) + stub, f"Adds an empty {edit.name}() to fill in later."
    if edit.kind == "rename":
        if content is None:
            raise EngineError(f"{edit.path} does not exist")
        updated, count = re.subn(rf"\b{re.escape(edit.old)}\b", edit.new, content)
        if count == 0:
            raise EngineError(f"{edit.path} does not mention {edit.old}")
        return updated, f"Renames {count} occurrence{'s' if count != 1 else ''} of {edit.old}."
    raise EngineError("Unknown edit")


def _blank_line_after(text: str) -> str:
    """text followed by exactly the line break(s) that leave one blank line before what comes next."""
    if not text:
        return ""
    if text.endswith("\n\n"):
        return text
    return text + ("\n" if text.endswith("\n") else "\n\n")


def propose(edits: list[Edit], read) -> list[Proposal]:
    """Applies the edits in order, file by file (several edits may touch one file); read(path)
    gives a file's content on the base branch or None."""
    current: dict[str, str | None] = {}
    original: dict[str, str | None] = {}
    reasons: dict[str, list[str]] = {}
    for edit in edits:
        if edit.path not in current:
            original[edit.path] = current[edit.path] = read(edit.path)
        current[edit.path], reason = apply_edit(edit, current[edit.path])
        reasons.setdefault(edit.path, []).append(reason)
    proposals = []
    for path, new in current.items():
        old = original[path]
        if old == new:
            continue
        action = "create" if old is None else ("delete" if new is None else "update")
        proposals.append(Proposal(path, action, old, new, " ".join(reasons[path])))
    return proposals


def file_patch(old: str | None, new: str | None) -> tuple[str, int, int]:
    """git's unified diff of one file's change (hunks only), with its added and removed line counts."""
    with tempfile.TemporaryDirectory(prefix="ostrel-patch-") as tmp:
        a, b = Path(tmp) / "a", Path(tmp) / "b"
        a.write_bytes((old or "").encode())
        b.write_bytes((new or "").encode())
        proc = subprocess.run(["git", "diff", "--no-index", "--no-color", "--no-ext-diff", "--", str(a), str(b)],
                              capture_output=True, timeout=30,
                              env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "GIT_CONFIG_NOSYSTEM": "1",
                                   "HOME": tmp})
    patch = split_patch(proc.stdout.decode("utf-8", errors="replace")) or ""
    lines = patch.split("\n") if patch else []
    additions = sum(1 for line in lines if line.startswith("+"))
    deletions = sum(1 for line in lines if line.startswith("-"))
    return patch, additions, deletions


def summarize_pull(pull: dict, files: list[dict], reviews: list[dict]) -> str:
    """A plain account of what a pull request changes, from its files and reviews alone."""
    additions = sum(f.get("additions", 0) for f in files)
    deletions = sum(f.get("deletions", 0) for f in files)
    lines = [f"#{pull['number']} {pull['title']} — {pull['head']['ref']} → {pull['base']['ref']}, "
             f"by {pull['user']['login']}.",
             f"{len(files)} file{'s' if len(files) != 1 else ''} changed, +{additions} −{deletions}."]
    by_status: dict[str, list[str]] = {}
    for f in files:
        by_status.setdefault(f["status"], []).append(f["filename"])
    for status in ("added", "modified", "renamed", "removed", "copied", "changed"):
        names = by_status.get(status)
        if names:
            shown = ", ".join(names[:6]) + (f" and {len(names) - 6} more" if len(names) > 6 else "")
            lines.append(f"{status.capitalize()}: {shown}.")
    largest = max(files, key=lambda f: f.get("changes", 0), default=None)
    if largest is not None and len(files) > 1:
        lines.append(f"Most of the change is in {largest['filename']} ({largest.get('changes', 0)} lines).")
    if reviews:
        latest: dict[str, str] = {}
        for review in reviews:
            latest[review["user"]["login"]] = review["state"]
        lines.append("Reviews: " + ", ".join(f"{login} {state.lower().replace('_', ' ')}"
                                              for login, state in latest.items()) + ".")
    else:
        lines.append("No reviews yet.")
    lines.append(f"(Written by the {ENGINE_LABEL}.)")
    return "\n".join(lines)
