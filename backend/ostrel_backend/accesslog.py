"""Access log without query strings: socket addresses carry access tokens and upload addresses
carry signed grants, neither of which may reach a log."""

from __future__ import annotations

from aiohttp.abc import AbstractAccessLogger


class RedactingAccessLogger(AbstractAccessLogger):
    def log(self, request, response, time):  # noqa: A002 - name fixed by aiohttp
        self.logger.info('%s %s %s %s %.1fms', request.remote, request.method, request.path,
                         response.status, time * 1000)
