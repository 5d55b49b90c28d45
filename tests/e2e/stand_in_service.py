"""The stand-in for the hosted service and for every other web site the tests need.

One HTTP server on loopback answers for all made-up hosts. The program reaches it as its HTTP
proxy (WebKit takes the proxy from http_proxy through GLib's libproxy resolver), so a request
arrives in proxy form ("GET http://a.keymoor.test:8080/x") and the server answers by path,
whatever the host: the same pages exist on the service, on its sub-domains and on foreign.test.
Every request is recorded; pages report what they see by fetching /report?ev=NAME&k=v.

Routes (any host):
  /                    302 to the page chosen with set_root_page() (the program's start URL)
  /pages/NAME          a file of tests/e2e/pages
  /report?ev=…         recorded, answered 204
  /redirect?to=URL     302 to URL
  /landing?…           a small page that reports its own load (navigation targets, form GETs)
  /slow?ms=N           the landing page after N milliseconds (a navigation that stays pending)
  /attachment?name=N&bytes=B&body=T
                       T (or B bytes of "x") as an attachment named N, sent in pieces when long
  CONNECT host:port    recorded and refused (no TLS here): proves that a https navigation left
                       the window for the network instead of the external opener; after
                       set_tls_server(port), tunnelled to that local port instead
While set_down(True) holds, every request is recorded and its connection closed unanswered: the
service (and every other site) cannot be reached.
"""

from __future__ import annotations

import dataclasses
import http.server
import mimetypes
import pathlib
import select
import socket
import threading
import time
import urllib.parse

PAGES_DIR = pathlib.Path(__file__).resolve().parent / "pages"

LANDING_PAGE = b"""<!doctype html>
<html><head><meta charset="utf-8"><title>Landing</title>
<script src="/pages/e2e.js"></script></head>
<body style="margin:0;font:16px sans-serif;background:#e8f0e8">
<p style="padding:2em">A page that navigations and form submissions land on.</p>
</body></html>
"""


@dataclasses.dataclass(frozen=True)
class Request:
    """One request as the server saw it."""

    at: float  # time.monotonic() on arrival
    method: str
    url: str  # absolute: http://host[:port]/path?query (CONNECT: host:port)
    host: str  # lower-case host name without port
    port: int
    path: str
    query: dict[str, str]
    headers: dict[str, str]

    @property
    def is_report(self) -> bool:
        return self.path == "/report"

    @property
    def event(self) -> str | None:
        return self.query.get("ev") if self.is_report else None


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server: "_Server"

    def log_message(self, format: str, *args: object) -> None:  # noqa: A002 - base signature
        pass  # the recorded request list is the log

    def do_CONNECT(self) -> None:  # noqa: N802 - http.server naming
        host, _, port = self.path.rpartition(":")
        self._record(self.path, host, int(port or 443), "", "")
        if self.server.down:
            self.close_connection = True
            return
        if self.server.tls_port:
            self._tunnel(self.server.tls_port)
            return
        self._answer(502, b"no TLS in the stand-in service\n", "text/plain")
        self.close_connection = True

    def _tunnel(self, port: int) -> None:
        """Carries the bytes of a CONNECT both ways between the client and a local port."""
        self.send_response(200, "Connection established")
        self.end_headers()
        self.close_connection = True
        with socket.create_connection(("127.0.0.1", port), timeout=10) as upstream:
            ends = [self.connection, upstream]
            while True:
                readable, _, _ = select.select(ends, [], [], 10)
                if not readable:
                    return
                for end in readable:
                    data = end.recv(65536)
                    if not data:
                        return
                    (upstream if end is self.connection else self.connection).sendall(data)

    def do_GET(self) -> None:  # noqa: N802
        self._serve()

    def do_POST(self) -> None:  # noqa: N802
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        self._serve()

    def _serve(self) -> None:
        if self.path.startswith(("http://", "https://")):
            parts = urllib.parse.urlsplit(self.path)
            url = self.path
        else:
            parts = urllib.parse.urlsplit("http://" + (self.headers.get("Host") or "") + self.path)
            url = urllib.parse.urlunsplit(parts)
        host = (parts.hostname or "").lower()
        port = parts.port or (443 if parts.scheme == "https" else 80)
        self._record(url, host, port, parts.path, parts.query)
        if self.server.down:
            self.close_connection = True
            return
        query = dict(urllib.parse.parse_qsl(parts.query, keep_blank_values=True))

        if parts.path == "/report":
            self._answer(204, b"", None)
        elif parts.path == "/slow":
            time.sleep(min(int(query.get("ms") or 0), 60_000) / 1000)
            self._answer(200, LANDING_PAGE, "text/html; charset=utf-8")
        elif parts.path == "/redirect" and "to" in query:
            self._redirect(query["to"])
        elif parts.path == "/" and self.server.root_page:
            root = self.server.root_page
            self._redirect(root if root.startswith("/") else "/pages/" + root)
        elif parts.path.startswith("/pages/"):
            self._serve_file(parts.path[len("/pages/"):])
        elif parts.path == "/landing":
            self._answer(200, LANDING_PAGE, "text/html; charset=utf-8")
        elif parts.path == "/attachment":
            self._attachment(query)
        else:
            self._answer(404, b"<!doctype html><title>Not found</title><p>Not found</p>",
                         "text/html; charset=utf-8")

    def _attachment(self, query: dict[str, str]) -> None:
        body = query.get("body", "").encode()
        size = len(body) if body else min(int(query.get("bytes") or 0), 256 * 1024 * 1024)
        name = query.get("name", "attachment.bin").replace('"', "")
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Disposition", f'attachment; filename="{name}"')
        self.send_header("Content-Length", str(size))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if body:
            self.wfile.write(body)
            return
        piece = b"x" * (1024 * 1024)
        sent = 0
        while sent < size:  # slowly enough that the transfer is seen to take a while
            chunk = piece[:min(len(piece), size - sent)]
            self.wfile.write(chunk)
            sent += len(chunk)
            time.sleep(0.05)

    def _serve_file(self, name: str) -> None:
        path = (PAGES_DIR / name).resolve()
        if PAGES_DIR not in path.parents or not path.is_file():
            self._answer(404, b"no such page\n", "text/plain")
            return
        kind = mimetypes.guess_type(path.name)[0] or "application/octet-stream"
        if kind.startswith("text/") or kind.endswith("javascript"):
            kind += "; charset=utf-8"
        self._answer(200, path.read_bytes(), kind)

    def _redirect(self, location: str) -> None:
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.send_header("Cache-Control", "no-store")
        self.end_headers()

    def _answer(self, status: int, body: bytes, kind: str | None) -> None:
        self.send_response(status)
        if kind:
            self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if body and self.command != "HEAD":
            self.wfile.write(body)

    def _record(self, url: str, host: str, port: int, path: str, query: str) -> None:
        self.server.record(Request(
            at=time.monotonic(), method=self.command, url=url, host=host, port=port, path=path,
            query=dict(urllib.parse.parse_qsl(query, keep_blank_values=True)),
            headers={k.lower(): v for k, v in self.headers.items()}))


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    root_page: str | None = None
    down = False
    tls_port = 0

    def __init__(self) -> None:
        super().__init__(("127.0.0.1", 0), _Handler)
        self.changed = threading.Condition()
        self.log: list[Request] = []

    def handle_error(self, request, client_address) -> None:
        pass  # a page that goes away mid-request (the program ended) is no fault of the server

    def record(self, request: Request) -> None:
        with self.changed:
            self.log.append(request)
            self.changed.notify_all()


class StandInService:
    """Owns the server thread; start() before use, stop() when done."""

    SERVICE = "keymoor.test"
    FOREIGN = "foreign.test"

    def __init__(self) -> None:
        self._server = _Server()
        self._thread = threading.Thread(target=self._server.serve_forever,
                                        kwargs={"poll_interval": 0.1}, daemon=True)

    def start(self) -> "StandInService":
        self._thread.start()
        return self

    def stop(self) -> None:
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(timeout=5)

    @property
    def port(self) -> int:
        return self._server.server_address[1]

    @property
    def proxy_url(self) -> str:
        return f"http://127.0.0.1:{self.port}"

    def set_root_page(self, name_and_query: str) -> None:
        """Chooses where http://keymoor.test/ leads: a file of the pages folder, with a query,
        or any path of the service when it starts with "/"."""
        self._server.root_page = name_and_query

    def set_tls_server(self, port: int) -> None:
        """Tunnels every CONNECT to this local port (a TLS server of the test's own)."""
        self._server.tls_port = port

    def set_down(self, down: bool) -> None:
        """Makes the service unreachable (every connection closed unanswered), or reachable."""
        self._server.down = down

    def requests(self) -> list[Request]:
        with self._server.changed:
            return list(self._server.log)

    def reports(self, event: str | None = None, **match: str) -> list[Request]:
        return [r for r in self.requests() if r.is_report and (event is None or r.event == event)
                and all(r.query.get(k) == v for k, v in match.items())]

    def wait_for(self, predicate, timeout: float, what: str):
        """Waits until predicate(requests) is truthy and returns its value; fails with `what`."""
        deadline = time.monotonic() + timeout
        with self._server.changed:
            while True:
                value = predicate(list(self._server.log))
                if value:
                    return value
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
                self._server.changed.wait(min(left, 0.5))

    def wait_for_report(self, event: str, timeout: float, **match: str) -> Request:
        def found(log: list[Request]) -> Request | None:
            for r in log:
                if r.is_report and r.event == event and all(
                        r.query.get(k) == v for k, v in match.items()):
                    return r
            return None
        detail = "".join(f" {k}={v}" for k, v in match.items())
        return self.wait_for(found, timeout, f"the page's report '{event}'{detail}")
