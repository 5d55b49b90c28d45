#!/usr/bin/env python3
"""Bridge round-trip benchmark: `invoke("plugin:app|version")` as a page sees it, over the
protocol endpoint and over posted messages, the program beside a bare GTK + WebKitGTK program.

Each run starts one of the two in a fresh home, on a page that makes WARM-UP calls and then N
sequential calls over the protocol endpoint, reports the page-side time of the N calls, moves on
to a page whose content-security policy blocks the "ipc" scheme (the program falls back to
posted messages; the bare program's page posts directly) and does the same there. The bare
program answers the same requests with no logic (keymoor_bare_bridge).

Two figures per transport:
  - page: the N calls' total time on the page's clock divided by N (performance.now() is
    clamped to 1 ms in this engine, so single calls cannot be timed in the page);
  - native: the gaps between the arrivals of consecutive calls on the native side, stamped by a
    preloaded library (arrival_stamps.cpp) in both programs alike; with one call in flight at a
    time a gap is one whole round trip. Median and 99th percentile over all runs;
  - the gap split in two: arrival to the native answer (the response handed to the engine, or
    the reply script), and the rest (the engine's, the page's and the sender's), as the median
    gap less the median native share.

With --guard FOLDER, every run also starts the bare program with the web-process extension in
FOLDER (guard_extension.cpp: what the program's navigation guard costs the engine) on the
protocol page alone; the row set "protocol/guard" holds the program's protocol figures against
it, which leaves the bridge's own cost.

Usage: roundtrip_bench.py --program build/…/keymoor --bare build/…/keymoor_bare_bridge
                          --stamps build/…/libkeymoor_arrival_stamps.so
                          [--guard build/…/bare_guard] [--runs 5] [--calls 2000]
The program must be a build whose service origin is http://keymoor.test.
"""

from __future__ import annotations

import argparse
import http.server
import json
import os
import pathlib
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

RUN_TIMEOUT = 120.0

# Both loops call, await and call again; only the call differs.
LOOP = """
function loop(n, call) {
  let i = 0;
  return new Promise(function (done, failed) {
    (function next() {
      if (i++ === n) return done();
      call().then(next, failed);
    })();
  });
}
function measure(transport, call, then) {
  const params = new URLSearchParams(location.search);
  const warm = Number(params.get('warm')), n = Number(params.get('n'));
  function report(body) {
    return fetch('/result', {method: 'POST', body: JSON.stringify(body)});
  }
  loop(warm, call).then(function () {
    const start = performance.now();
    return loop(n, call).then(function () {
      return report({transport: transport, ms: performance.now() - start, n: n});
    });
  }).then(function () { if (then) location.href = then + location.search; },
          function (error) { report({transport: transport, error: String(error)}); });
}
"""

PROGRAM_CALL = "function () { return window.__BRIDGE_INTERNALS__.invoke('plugin:app|version'); }"
# The same request the program's page-side sender makes, and a posted text of the same shape.
BARE_FETCH = """function () {
  return fetch('ipc://localhost/plugin%3Aapp%7Cversion', {method: 'POST', body: '{}', headers: {
    'Content-Type': 'application/json', 'Bridge-Callback': '1', 'Bridge-Error': '2',
    'Bridge-Invoke-Key': '00000000000000000000'}}).then(function (r) { return r.json(); });
}"""
BARE_POST = """function () {
  return new Promise(function (resolve) {
    window.__bareReply = resolve;
    window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({cmd: 'plugin:app|version',
      callback: 1, error: 2, options: {customProtocolIpcBlocked: true}, payload: {},
      __BRIDGE_INVOKE_KEY__: '00000000000000000000'}));
  });
}"""
# The same, answered in the shape of the program's reply scripts (one distinct text per reply).
BARE_POST_FORM = BARE_POST.replace("messageHandlers.ipc.", "messageHandlers.ipcform.")
BLOCKED = "<meta http-equiv=\"Content-Security-Policy\" content=\"connect-src 'self'\">"


def page(title: str, transport: str, call: str, then: str | None, head: str = "") -> bytes:
    return f"""<!doctype html><html><head><meta charset="utf-8">{head}<title>{title}</title>
<script>{LOOP}
window.addEventListener('load', function () {{
  measure({json.dumps(transport)}, {call}, {json.dumps(then)});
}});</script></head><body><p>{title}</p></body></html>""".encode()


PAGES = {
    "/program/protocol": page("program, protocol", "protocol", PROGRAM_CALL, "/program/posted"),
    "/program/posted": page("program, posted", "posted", PROGRAM_CALL, None, BLOCKED),
    "/bare/protocol": page("bare, protocol", "protocol", BARE_FETCH, "/bare/posted"),
    "/bare/posted": page("bare, posted", "posted", BARE_POST, "/bare/posted-form"),
    "/bare/posted-form": page("bare, posted, reply form", "posted_form", BARE_POST_FORM, None),
    "/bare/protocol-guarded": page("bare with the guard, protocol", "protocol_guarded",
                                   BARE_FETCH, None),
}


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, query: str, pages: dict[str, bytes] | None = None,
                 start: str = "/program/protocol") -> None:
        super().__init__(("127.0.0.1", 0), Handler)
        self.query = query
        self.pages = PAGES if pages is None else pages
        self.start = start
        self.changed = threading.Condition()
        self.results: list[dict] = []

    def handle_error(self, request, client_address) -> None:
        pass


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server: Server

    def log_message(self, format, *args) -> None:  # noqa: A002
        pass

    def do_GET(self) -> None:  # noqa: N802
        path = urllib.parse.urlsplit(self.path).path
        if path == "/":
            self.send_response(302)
            self.send_header("Location", self.server.start + "?" + self.server.query)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path in self.server.pages:
            self.answer(200, self.server.pages[path], "text/html; charset=utf-8")
        else:
            self.answer(404, b"", None)

    def do_POST(self) -> None:  # noqa: N802
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        if urllib.parse.urlsplit(self.path).path == "/result":
            with self.server.changed:
                self.server.results.append(json.loads(body))
                self.server.changed.notify_all()
        self.answer(204, b"", None)

    def answer(self, status: int, body: bytes, kind: str | None) -> None:
        self.send_response(status)
        if kind:
            self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)


def start_xvfb() -> tuple[subprocess.Popen, str]:
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             "1600x1000x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    text = b""
    while not text.endswith(b"\n"):
        if not select.select([read_end], [], [], 30)[0]:
            raise SystemExit("Xvfb did not start")
        chunk = os.read(read_end, 64)
        if not chunk:
            raise SystemExit("Xvfb ended at start")
        text += chunk
    os.close(read_end)
    return xvfb, ":" + text.decode().strip()


def tree(pid: int) -> list[int]:
    parents: dict[int, int] = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    found, frontier = [], [pid]
    while frontier:
        parent = frontier.pop()
        children = [p for p, pp in parents.items() if pp == parent]
        found += children
        frontier += children
    return found


def alive(pid: int) -> bool:
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def stop(process: subprocess.Popen) -> None:
    """Ends the program and every helper process it started (the engine's web processes)."""
    helpers = tree(process.pid)
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    end = time.monotonic() + 10
    while any(alive(p) for p in helpers) and time.monotonic() < end:
        time.sleep(0.05)
    for p in helpers:
        if alive(p):
            os.kill(p, signal.SIGKILL)


def run_until_results(args: list[str], env: dict[str, str], server: Server, count: int,
                      timeout: float) -> list[dict]:
    """Runs the program until its page has posted `count` more results, then stops it."""
    with server.changed:
        seen = len(server.results)
    process = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + timeout
        with server.changed:
            while len(server.results) < seen + count:
                left = deadline - time.monotonic()
                if left <= 0 or process.poll() is not None:
                    raise SystemExit(f"{args[0]}: no results within {timeout:.0f} s "
                                     f"(status {process.poll()})")
                server.changed.wait(min(left, 0.5))
            return server.results[seen:seen + count]
    finally:
        stop(process)


def one_run(args: list[str], env: dict[str, str], server: Server, pages: int, calls: int,
            warm: int) -> dict[str, tuple[float, list[float], list[float]]]:
    """{transport: (page ms per call, native gaps in ms, native shares in ms)} of one run over
    `pages` pages; every page makes warm + calls calls, so each page's arrivals are the next
    warm + calls of its kind."""
    home = pathlib.Path(tempfile.mkdtemp(prefix="keymoor-roundtrip-"))
    stamps = home / "stamps"
    run_env = dict(env, HOME=str(home), XDG_CACHE_HOME=str(home / "cache"),
                   XDG_DATA_HOME=str(home / "data"), XDG_CONFIG_HOME=str(home / "config"),
                   KEYMOOR_ROUNDTRIP_STAMPS=str(stamps),
                   # No session bus, in a folder that exists: the web process's sandbox shows it
                   # to the bus proxy and cannot start without it.
                   DBUS_SESSION_BUS_ADDRESS=f"unix:path={home}/no-session-bus")
    results = run_until_results(args, run_env, server, pages, RUN_TIMEOUT)

    data = stamps.read_bytes() if stamps.exists() else b""
    shutil.rmtree(home, ignore_errors=True)
    records = list(struct.iter_unpack("=QQ", data))
    arrivals: dict[int, list[int]] = {0: [], 1: []}
    for kind, ns in records:
        if kind in arrivals:
            arrivals[int(kind)].append(ns)
    figures = {}
    taken = {0: 0, 1: 0}
    for result in results:
        if "error" in result:
            raise SystemExit(f"{args[0]}: the page failed: {result['error']}")
        kind = 0 if result["transport"].startswith("protocol") else 1
        taken[kind] += warm + calls
        measured = arrivals[kind][taken[kind] - calls:taken[kind]]
        if len(measured) < calls:
            raise SystemExit(f"{args[0]}: {len(measured)} {result['transport']} arrivals "
                             f"stamped, expected at least {calls}")
        gaps = [(b - a) / 1e6 for a, b in zip(measured, measured[1:])]
        figures[result["transport"]] = (result["ms"] / result["n"], gaps,
                                        native_shares(records, kind, measured[0]))
    return figures


def native_shares(records: list[tuple[int, int]], kind: int, since: int) -> list[float]:
    """Arrival to the first answer handed back after it (ms), for each measured arrival."""
    answer = kind + 2
    shares, arrived = [], None
    for k, ns in records:
        if ns < since:
            continue
        if k == kind:
            arrived = ns
        elif k == answer and arrived is not None:
            shares.append((ns - arrived) / 1e6)
            arrived = None
    return shares


def percentile(values: list[float], fraction: float) -> float:
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the keymoor build for keymoor.test")
    parser.add_argument("--bare", required=True, help="keymoor_bare_bridge")
    parser.add_argument("--stamps", required=True, help="the arrival-stamp library to preload")
    parser.add_argument("--guard", type=pathlib.Path,
                        help="folder of the bare program's navigation-guard extension")
    parser.add_argument("--runs", type=int, default=5, help="measured runs of each (default 5)")
    parser.add_argument("--calls", type=int, default=2000, help="measured calls per transport")
    parser.add_argument("--warm", type=int, default=200, help="unmeasured calls before them")
    parser.add_argument("--json", type=pathlib.Path, help="also write the figures (us) here")
    options = parser.parse_args()
    for path in (options.program, options.bare):
        if not os.access(path, os.X_OK):
            parser.error(f"{path} is not an executable")
    if options.guard and not options.guard.is_dir():
        parser.error(f"{options.guard} is not a folder")
    stamps = str(pathlib.Path(options.stamps).resolve())

    query = urllib.parse.urlencode({"n": options.calls, "warm": options.warm})
    server = Server(query)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    xvfb, display = start_xvfb()
    proxy = f"http://127.0.0.1:{server.server_address[1]}"
    env = {k: v for k, v in os.environ.items()
           if k not in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "WAYLAND_DISPLAY", "no_proxy",
                        "NO_PROXY", "LD_PRELOAD")}
    env.update(DISPLAY=display, http_proxy=proxy, HTTP_PROXY=proxy,
               GIO_USE_PROXY_RESOLVER="libproxy", NO_AT_BRIDGE="1", LD_PRELOAD=stamps)
    kinds = {"program": [options.program],
             "bare": [options.bare, "http://keymoor.test/bare/protocol?" + query]}
    pages = {"program": 2, "bare": 3}
    if options.guard:
        kinds["guarded"] = [options.bare, "http://keymoor.test/bare/protocol-guarded?" + query,
                            str(options.guard.resolve())]
        pages["guarded"] = 1
    page_ms: dict[tuple[str, str], list[float]] = {}
    gaps: dict[tuple[str, str], list[float]] = {}
    shares: dict[tuple[str, str], list[float]] = {}
    try:
        for i in range(options.runs):
            order = list(kinds.items()) if i % 2 == 0 else list(reversed(kinds.items()))
            for kind, args in order:
                figures = one_run(args, env, server, pages[kind], options.calls, options.warm)
                for transport, (ms, run_gaps, run_shares) in figures.items():
                    page_ms.setdefault((kind, transport), []).append(ms)
                    gaps.setdefault((kind, transport), []).extend(run_gaps)
                    shares.setdefault((kind, transport), []).extend(run_shares)
                    print(f"run {i + 1:2} {kind:8} {transport:16} page {ms * 1000:7.0f} us/call"
                          f"   native median {statistics.median(run_gaps) * 1000:6.0f} us",
                          flush=True)
    finally:
        xvfb.send_signal(signal.SIGTERM)
        xvfb.wait(10)
        server.shutdown()

    print(f"\n{options.runs} runs of each, {options.calls} sequential calls per transport and "
          f"run (cores: {os.cpu_count()}, load average {os.getloadavg()[0]:.2f}); times in us")
    print(f"{'':15}{'':44}{'program':>10}{'bare':>10}{'ratio':>8}")
    written: dict[str, dict] = {}
    # "posted/form" holds the program's posted figures against the bare program answering in the
    # form of the program's reply scripts: what the engine costs that form alone; "protocol/guard"
    # the protocol figures against the bare program with the guard's extension.
    row_sets = [("protocol", "protocol", "bare", "protocol"),
                ("posted", "posted", "bare", "posted"),
                ("posted/form", "posted", "bare", "posted_form")]
    if options.guard:
        row_sets.append(("protocol/guard", "protocol", "guarded", "protocol_guarded"))
    for row, transport, bare_kind, bare_transport in row_sets:
        sides = {"program": ("program", transport), "bare": (bare_kind, bare_transport)}
        rows = (
            ("page", "page: time of N calls / N, median of runs",
             lambda k: statistics.median(page_ms[sides[k]])),
            ("native_median", "native: gap between arrivals, median",
             lambda k: statistics.median(gaps[sides[k]])),
            ("native_p99", "native: gap between arrivals, p99",
             lambda k: percentile(gaps[sides[k]], 0.99)),
            ("native_share", "  of which arrival to answer, median",
             lambda k: statistics.median(shares[sides[k]])),
            ("outside_share", "  of which the rest (median gap - share)",
             lambda k: statistics.median(gaps[sides[k]])
             - statistics.median(shares[sides[k]])),
        )
        for key, label, figure in rows:
            p, b = figure("program") * 1000, figure("bare") * 1000
            written.setdefault(row.replace("/", "_"), {})[key] = {"program": p, "bare": b}
            print(f"{row:15}{label:44}{p:10.0f}{b:10.0f}{p / b:8.2f}")
    if options.json:
        options.json.write_text(json.dumps(written))
    return 0


if __name__ == "__main__":
    sys.exit(main())
