#!/usr/bin/env python3
"""The demo's stand-in for the Keymoor web service: static pages from demo/site on loopback.

It answers for every host name that reaches it, so the service origin (keymoor.localhost) and
its sub-domains (account.keymoor.localhost) are all served here; WebKit resolves *.localhost to
the loopback address without any setting. One line per request goes to standard output.

Usage: serve.py [--port 47615]
"""

import argparse
import http.server
import json
import pathlib
import sys

SITE = pathlib.Path(__file__).resolve().parent / "site"
TYPES = {".html": "text/html; charset=utf-8", ".css": "text/css; charset=utf-8",
         ".js": "text/javascript; charset=utf-8", ".svg": "image/svg+xml",
         ".png": "image/png", ".ico": "image/x-icon"}


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, format, *args):  # noqa: A002
        pass

    def do_GET(self):  # noqa: N802
        host = self.headers.get("Host", "")
        print(f"GET {host}{self.path}", flush=True)
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        if path == "/api/session":
            # What the vault asks first: is anyone signed in? (Nobody, in the demo.)
            return self.answer(200, json.dumps({"signedIn": False}).encode(), "application/json")
        if path == "/api/rendered":
            # The page's mark that it has drawn itself; only the request line above matters.
            return self.answer(204, b"", "text/plain")
        if host.split(":")[0].startswith("account."):
            path = "/account.html" if path == "/" else path
        file = (SITE / path.lstrip("/")).resolve()
        if file.is_dir():
            file = file / "index.html"
        if SITE not in file.parents and file != SITE or not file.is_file():
            return self.answer(404, (SITE / "404.html").read_bytes(), TYPES[".html"])
        return self.answer(200, file.read_bytes(), TYPES.get(file.suffix, "application/octet-stream"))

    def answer(self, status, body, kind):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        self.wfile.write(body)


def main():
    parser = argparse.ArgumentParser(description="Serve the demo Keymoor site on loopback.")
    parser.add_argument("--port", type=int, default=47615)
    port = parser.parse_args().port
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    except OSError as error:
        sys.exit(f"cannot serve the demo on 127.0.0.1:{port}: {error.strerror}")
    server.daemon_threads = True
    print(f"serving {SITE} on http://127.0.0.1:{port}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
