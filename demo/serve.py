#!/usr/bin/env python3
"""The demo's stand-in for the Keymoor web service: static pages from demo/site on loopback.

It answers for every host name that reaches it, so the service origin (keymoor.localhost) and
its sub-domains (account.keymoor.localhost) are all served here; WebKit resolves *.localhost to
the loopback address without any setting. It answers requests in proxy form too ("GET
http://host/path"), so that a program whose HTTP proxy it is reaches it under any host name.
One line per request goes to standard output.

The desktop self-check (selfcheck.html) is served at /selfcheck, at /selfcheck/subdomain and at
/selfcheck/posted, the last with a content-security policy that blocks the bridge's protocol
endpoint. The server keeps what each run of it found and which of its addresses a browser
loaded, and prints every result:
  /selfcheck/launched?run=R&check=C   the address the checks hand to the default browser: its
                                      request is the launch the page asks about
  /selfcheck/api/run?run=R            what run R recorded, as JSON
  POST /selfcheck/api/rows?run=R      results of one page of the run (a JSON list)
  POST /selfcheck/api/shown?run=R     the table as the last page shows it, with its summary

Usage: serve.py [--port 47615] [--start /selfcheck]
"""

import argparse
import http.server
import json
import pathlib
import sys
import threading
import urllib.parse

SITE = pathlib.Path(__file__).resolve().parent / "site"
TYPES = {".html": "text/html; charset=utf-8", ".css": "text/css; charset=utf-8",
         ".js": "text/javascript; charset=utf-8", ".svg": "image/svg+xml",
         ".png": "image/png", ".ico": "image/x-icon"}
# Requests may go to the page's own host only: the bridge's endpoint (ipc://localhost on Linux,
# http://ipc.localhost on Windows) is refused, so the page-side sender posts messages instead.
BLOCKED_ENDPOINT = "connect-src 'self'"
SELF_CHECK_PAGES = {"/selfcheck": None, "/selfcheck/subdomain": None,
                    "/selfcheck/posted": BLOCKED_ENDPOINT}
MAX_BODY = 1 << 20


class SelfCheckRuns:
    """What the runs of the self-check recorded, by run id; any thread."""

    def __init__(self):
        self._lock = threading.Lock()
        self._runs = {}

    def _run(self, run):
        return self._runs.setdefault(run, {"rows": {}, "launches": [], "shown": None})

    def report(self, run):
        with self._lock:
            record = self._runs.get(run, {"rows": {}, "launches": [], "shown": None})
            return {"rows": list(record["rows"].values()), "launches": list(record["launches"]),
                    "shown": record["shown"]}

    def add_rows(self, run, rows):
        with self._lock:
            # A page that runs again (a reload) replaces its earlier results.
            for row in rows:
                self._run(run)["rows"][(row["check"], row["transport"])] = row

    def add_launch(self, run, check, user_agent):
        with self._lock:
            self._run(run)["launches"].append({"check": check, "userAgent": user_agent})

    def set_shown(self, run, shown):
        with self._lock:
            self._run(run)["shown"] = shown


def valid_rows(value):
    fields = {"check": str, "transport": str, "pass": bool, "detail": str}
    return isinstance(value, list) and all(
        isinstance(row, dict) and all(isinstance(row.get(k), t) for k, t in fields.items())
        for row in value)


class Handler(http.server.BaseHTTPRequestHandler):
    server: "DemoServer"

    def log_message(self, format, *args):  # noqa: A002
        pass

    def target(self):
        """Host, path and query of the request, in origin or in proxy form; logs it."""
        parts = urllib.parse.urlsplit(self.path)
        host = parts.netloc if self.path.startswith("http://") else self.headers.get("Host", "")
        path = parts.path or "/"
        print(f"{self.command} {host}{path}{'?' if parts.query else ''}{parts.query}", flush=True)
        return host, path, dict(urllib.parse.parse_qsl(parts.query))

    def do_GET(self):  # noqa: N802
        host, path, query = self.target()
        if path == "/api/session":
            # What the vault asks first: is anyone signed in? (Nobody, in the demo.)
            return self.answer(200, json.dumps({"signedIn": False}).encode(), "application/json")
        if path == "/api/rendered":
            # The page's mark that it has drawn itself; only the request line above matters.
            return self.answer(204, b"", "text/plain")
        if path in SELF_CHECK_PAGES:
            return self.answer(200, (SITE / "selfcheck.html").read_bytes(), TYPES[".html"],
                               policy=SELF_CHECK_PAGES[path])
        if path == "/selfcheck/launched":
            self.server.runs.add_launch(query.get("run", ""), query.get("check", ""),
                                        self.headers.get("User-Agent", ""))
            print(f"selfcheck {query.get('run', '')}: a browser loaded the address of "
                  f"{query.get('check', '')}", flush=True)
            return self.answer(200, (SITE / "selfcheck-launched.html").read_bytes(),
                               TYPES[".html"])
        if path == "/selfcheck/api/run":
            report = dict(self.server.runs.report(query.get("run", "")),
                          loopback=self.server.loopback)
            return self.answer(200, json.dumps(report).encode(), "application/json")
        if host.split(":")[0].startswith("account."):
            path = "/account.html" if path == "/" else path
        elif path == "/" and self.server.start:
            return self.redirect(self.server.start)
        file = (SITE / path.lstrip("/")).resolve()
        if file.is_dir():
            file = file / "index.html"
        if SITE not in file.parents and file != SITE or not file.is_file():
            return self.answer(404, (SITE / "404.html").read_bytes(), TYPES[".html"])
        return self.answer(200, file.read_bytes(), TYPES.get(file.suffix, "application/octet-stream"))

    def do_POST(self):  # noqa: N802
        _, path, query = self.target()
        length = self.headers.get("Content-Length") or "0"
        if not length.isdigit() or int(length) > MAX_BODY:
            return self.answer(413, b"no body of at most 1 MiB\n", "text/plain")
        length = int(length)
        try:
            body = json.loads(self.rfile.read(length) or b"null")
        except ValueError:
            body = None
        run = query.get("run", "")
        if path == "/selfcheck/api/rows" and valid_rows(body):
            self.server.runs.add_rows(run, body)
            for row in body:
                verdict = "pass" if row["pass"] else "FAIL"
                print(f"selfcheck {run}: {verdict} | {row['check']} | {row['transport']} | "
                      f"{row['detail']}", flush=True)
            return self.answer(204, b"", "text/plain")
        if path == "/selfcheck/api/shown" and isinstance(body, dict) \
                and isinstance(body.get("summary"), str) and valid_rows(body.get("rows")):
            self.server.runs.set_shown(run, body)
            print(f"selfcheck {run}: the window shows \"{body['summary']}\"", flush=True)
            return self.answer(204, b"", "text/plain")
        return self.answer(400, b"not a self-check record\n", "text/plain")

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()

    def answer(self, status, body, kind, policy=None):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        if policy:
            self.send_header("Content-Security-Policy", policy)
        self.end_headers()
        self.wfile.write(body)


class DemoServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, port, start):
        super().__init__(("127.0.0.1", port), Handler)
        self.start = start
        self.runs = SelfCheckRuns()
        # Outside the service for the program, so links there go to the default browser, and
        # still this server, so that a browser's load of them is seen here.
        self.loopback = f"http://127.0.0.1:{self.server_address[1]}"

    def handle_error(self, request, client_address):
        # The program's window drops its requests in flight when it refuses a navigation, as it
        # does for every link it hands to the browser: their answers have nowhere to go.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description="Serve the demo Keymoor site on loopback.")
    parser.add_argument("--port", type=int, default=47615, help="0 picks a free port")
    parser.add_argument("--start", metavar="PATH",
                        help="where the service's / leads instead of the sign-in page "
                             "(/selfcheck: the desktop self-check)")
    arguments = parser.parse_args()
    # A console or log that cannot show a character of a result (a path's, say) still gets the
    # line.
    sys.stdout.reconfigure(errors="backslashreplace")
    if arguments.start is not None and not arguments.start.startswith("/"):
        parser.error("--start takes a path of the site, such as /selfcheck")
    try:
        server = DemoServer(arguments.port, arguments.start)
    except OSError as error:
        sys.exit(f"cannot serve the demo on 127.0.0.1:{arguments.port}: {error.strerror}")
    print(f"serving {SITE} on {server.loopback}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
