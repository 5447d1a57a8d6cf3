"""One error type for refusals, and the middleware that turns every failure under /api into JSON."""

from __future__ import annotations

import logging

from aiohttp import web

from .accesslog import loggable_path

log = logging.getLogger("ostrel.http")


class ApiError(Exception):
    def __init__(self, status: int, message: str, details: dict[str, list[str]] | None = None):
        super().__init__(message)
        self.status = status
        self.message = message
        self.details = details


def unauthorized(message: str = "Authentication required") -> ApiError:
    return ApiError(401, message)


def forbidden(message: str = "You don't have permission to do that") -> ApiError:
    return ApiError(403, message)


def not_found(message: str = "Not found") -> ApiError:
    return ApiError(404, message)


def conflict(message: str, details: dict[str, list[str]] | None = None) -> ApiError:
    return ApiError(409, message, details)


def invalid(details: dict[str, list[str]], message: str | None = None) -> ApiError:
    if message is None:
        first_field = next(iter(details))
        message = details[first_field][0]
    return ApiError(422, message, details)


def error_response(status: int, message: str, details: dict | None = None) -> web.Response:
    body: dict = {"error": message or "Request failed"}
    if details:
        body["details"] = details
    return web.json_response(body, status=status)


_API_PREFIXES = ("/api", "/storage", "/files")


@web.middleware
async def error_middleware(request: web.Request, handler):
    try:
        return await handler(request)
    except ApiError as exc:
        return error_response(exc.status, exc.message, exc.details)
    except web.HTTPException as exc:
        if exc.status < 400 or not request.path.startswith(_API_PREFIXES):
            raise
        reasons = {404: "Not found", 405: "Method not allowed", 413: "Request body too large"}
        return error_response(exc.status, reasons.get(exc.status, exc.reason))
    except Exception:
        log.exception("Unhandled error on %s %s", request.method, loggable_path(request.path))
        return error_response(500, "Internal server error")
