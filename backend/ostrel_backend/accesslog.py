"""Access log without secrets: socket addresses carry access tokens and upload addresses signed
grants in their query strings, which are left out; webhook addresses carry their token in the path,
which is masked."""

from __future__ import annotations

import re

from aiohttp.abc import AbstractAccessLogger

_WEBHOOK_TOKEN = re.compile(r"^(/api/webhooks/[^/]+/)[^/]+")


def loggable_path(path: str) -> str:
    return _WEBHOOK_TOKEN.sub(r"\1***", path)


class RedactingAccessLogger(AbstractAccessLogger):
    def log(self, request, response, time):  # noqa: A002 - name fixed by aiohttp
        self.logger.info('%s %s %s %s %.1fms', request.remote, request.method, loggable_path(request.path),
                         response.status, time * 1000)
