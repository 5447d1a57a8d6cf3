"""Reading and checking JSON request bodies; every refusal lists its fields."""

from __future__ import annotations

import json
import re
from typing import Any

from aiohttp import web

from .errors import ApiError, invalid


MAX_JSON_DEPTH = 32


def _refuse_constant(name: str):
    raise ValueError(f"{name} is not JSON")


def _finite_float(text: str) -> float:
    value = float(text)
    if value in (float("inf"), float("-inf")):
        raise ValueError(f"{text} is out of range")
    return value


def parse_json(text: str | bytes):
    """json.loads without the extensions that would come back out as invalid JSON (NaN, Infinity,
    1e999). Deep nesting raises ValueError instead of RecursionError."""
    try:
        return json.loads(text, parse_constant=_refuse_constant, parse_float=_finite_float)
    except RecursionError:
        raise ValueError("nested too deeply") from None


def is_valid_text(value: str) -> bool:
    """False for text with a lone UTF-16 surrogate: JSON may escape one, UTF-8 (and so the
    database) cannot hold it."""
    try:
        value.encode("utf-8")
    except UnicodeEncodeError:
        return False
    return True


def json_problem(value, max_depth: int = MAX_JSON_DEPTH) -> str | None:
    """"text" when a string or key inside value holds a lone surrogate, "depth" when it nests
    deeper than max_depth, else None."""
    pending = [(value, 0)]
    while pending:
        item, depth = pending.pop()
        if depth > max_depth:
            return "depth"
        if isinstance(item, str):
            if not is_valid_text(item):
                return "text"
        elif isinstance(item, dict):
            for key, inner in item.items():
                if not is_valid_text(key):
                    return "text"
                pending.append((inner, depth + 1))
        elif isinstance(item, list):
            pending.extend((inner, depth + 1) for inner in item)
    return None


def unstorable_field(data: dict) -> str | None:
    """The top-level key whose value cannot be stored ("body" for a broken key or deep nesting)."""
    for key, value in data.items():
        problem = json_problem(key) or json_problem(value, MAX_JSON_DEPTH - 1)
        if problem == "depth" or not is_valid_text(key):
            return "body"
        if problem == "text":
            return key
    return None


async def json_body(request: web.Request, *, optional: bool = False) -> dict:
    return parse_body(await request.read(), optional=optional)


def parse_body(raw: bytes, *, optional: bool = False) -> dict:
    """A request body as a JSON object, refused (422) as json_body explains."""
    if not raw.strip():
        if optional:
            return {}
        raise invalid({"body": ["A JSON object is required"]}, "Request body must be a JSON object")
    try:
        data = parse_json(raw)
    except (ValueError, UnicodeDecodeError):
        raise invalid({"body": ["Malformed JSON"]}, "Request body must be a JSON object") from None
    if not isinstance(data, dict):
        raise invalid({"body": ["A JSON object is required"]}, "Request body must be a JSON object")
    field = unstorable_field(data)
    if field == "body":
        raise invalid({"body": ["Nested too deeply or not valid Unicode"]}, "Request body cannot be stored")
    if field is not None:
        raise invalid({field: ["Contains characters that are not valid Unicode"]})
    return data


class Fields:
    """Collects every problem of a body before refusing it, so a form can mark all fields at once."""

    def __init__(self, data: dict):
        self.data = data
        self.errors: dict[str, list[str]] = {}

    def fail(self, key: str, message: str) -> None:
        self.errors.setdefault(key, []).append(message)

    def has(self, key: str) -> bool:
        return key in self.data

    def text(self, key: str, *, required: bool = True, strip: bool = True, min_len: int = 0,
             max_len: int | None = None, pattern: re.Pattern | None = None, pattern_message: str = "",
             nullable: bool = False, label: str | None = None) -> str | None:
        label = label or key.replace("_", " ").capitalize()
        value = self.data.get(key)
        if value is None:
            if key in self.data and nullable:
                return None
            if required:
                self.fail(key, f"{label} is required")
            return None
        if not isinstance(value, str):
            self.fail(key, f"{label} must be text")
            return None
        if strip:
            value = value.strip()
        if required and not value:
            self.fail(key, f"{label} is required")
            return None
        if value and len(value) < min_len:
            self.fail(key, f"{label} must be at least {min_len} characters")
            return None
        if max_len is not None and len(value) > max_len:
            self.fail(key, f"{label} must be at most {max_len} characters")
            return None
        if value and pattern is not None and not pattern.fullmatch(value):
            self.fail(key, pattern_message or f"{label} is not valid")
            return None
        return value

    def integer(self, key: str, *, required: bool = True, choices: tuple[int, ...] | None = None,
                minimum: int | None = None, maximum: int | None = None, label: str | None = None) -> int | None:
        label = label or key.replace("_", " ").capitalize()
        value: Any = self.data.get(key)
        if value is None:
            if required:
                self.fail(key, f"{label} is required")
            return None
        if isinstance(value, bool) or not isinstance(value, int):
            self.fail(key, f"{label} must be an integer")
            return None
        if choices is not None and value not in choices:
            self.fail(key, f"{label} must be one of {', '.join(map(str, choices))}")
            return None
        if (minimum is not None and value < minimum) or (maximum is not None and value > maximum):
            self.fail(key, f"{label} must be between {minimum} and {maximum}")
            return None
        return value

    def check(self) -> None:
        if self.errors:
            raise invalid(self.errors)


def query_int(request: web.Request, key: str, default: int, minimum: int, maximum: int) -> int:
    raw = request.query.get(key)
    if raw is None or raw == "":
        return default
    try:
        value = int(raw)
    except ValueError:
        raise ApiError(422, f"{key} must be an integer", {key: ["Must be an integer"]}) from None
    return max(minimum, min(maximum, value))
