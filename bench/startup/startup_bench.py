#!/usr/bin/env python3
"""Start-up benchmark: the program beside a bare GTK + WebKitGTK window, unsandboxed and with the
engine's web-process sandbox (bubblewrap and its bus proxy) that the program's pages run in.

For each run: exec the window, wait for the service page's load event (the page posts /loaded
to the server the moment it fires), read the UI process's resident memory (VmRSS) and the whole
process tree's (WebKit's web and network processes included) and the processor time that the
tree's threads have had so far, then end the window. The processor time says what the start
costs even when other work on the machine makes the time to the load event vary by several
per cent between runs; processes that ended before the load event are not in it. Both windows
load http://keymoor.test/ through the same local server (as their HTTP proxy), in the same
Xvfb, in turn, with a fresh HOME each run, after one unmeasured warm-up run each. Prints the
medians and the ratios of the program to each bare window.

Usage: startup_bench.py --program build/…/keymoor --bare build/…/keymoor_bare_window [--runs 7]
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
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
from process_memory import rss_mib  # noqa: E402

PAGE = (pathlib.Path(__file__).resolve().parent / "page.html").read_bytes()
LOAD_TIMEOUT = 60.0


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self) -> None:
        super().__init__(("127.0.0.1", 0), Handler)
        self.loaded = threading.Condition()
        self.loads: list[float] = []

    def handle_error(self, request, client_address) -> None:
        pass


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server: Server

    def log_message(self, format, *args) -> None:  # noqa: A002
        pass

    def do_GET(self) -> None:  # noqa: N802
        self.answer(200, PAGE, "text/html; charset=utf-8")

    def do_POST(self) -> None:  # noqa: N802
        now = time.monotonic()
        if self.path.endswith("/loaded"):
            with self.server.loaded:
                self.server.loads.append(now)
                self.server.loaded.notify_all()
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
    found, frontier = [pid], [pid]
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


def cpu_ms(pid: int) -> float:
    """Processor time of all of a process's threads so far (the kernel's scheduler counts it in
    nanoseconds); 0 once the process has gone."""
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    total += int(f.read().split()[0])
            except (OSError, IndexError, ValueError):
                pass
    except OSError:
        pass
    return total / 1e6


def one_run(args: list[str], env: dict[str, str],
            server: Server) -> tuple[float, float, float, float]:
    home = tempfile.mkdtemp(prefix="keymoor-bench-")
    # No session bus, in a folder that exists: the web process's sandbox shows it to the bus
    # proxy and cannot start without it.
    run_env = dict(env, HOME=home, XDG_CACHE_HOME=f"{home}/cache", XDG_DATA_HOME=f"{home}/data",
                   XDG_CONFIG_HOME=f"{home}/config",
                   DBUS_SESSION_BUS_ADDRESS=f"unix:path={home}/no-session-bus")
    with server.loaded:
        seen = len(server.loads)
    start = time.monotonic()
    process = subprocess.Popen(args, env=run_env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        with server.loaded:
            while len(server.loads) == seen:
                left = start + LOAD_TIMEOUT - time.monotonic()
                if left <= 0 or process.poll() is not None:
                    err = process.stderr.read().decode(errors="replace") if process.poll() else ""
                    raise SystemExit(f"{args[0]}: no load event within {LOAD_TIMEOUT:.0f} s {err}")
                server.loaded.wait(min(left, 0.5))
            loaded_at = server.loads[seen]
        pids = tree(process.pid)
        ui = rss_mib(process.pid)
        total = sum(rss_mib(p) for p in pids)
        cpu = sum(cpu_ms(p) for p in pids)
        return (loaded_at - start) * 1000, ui, total, cpu
    finally:
        helpers = tree(process.pid)[1:]
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        deadline = time.monotonic() + 10
        while any(alive(p) for p in helpers) and time.monotonic() < deadline:
            time.sleep(0.05)
        for p in helpers:
            if alive(p):
                os.kill(p, signal.SIGKILL)
        shutil.rmtree(home, ignore_errors=True)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the keymoor build for keymoor.test")
    parser.add_argument("--bare", required=True, help="keymoor_bare_window")
    parser.add_argument("--runs", type=int, default=7, help="measured runs of each (default 7)")
    parser.add_argument("--json", type=pathlib.Path, help="also write the medians here")
    options = parser.parse_args()
    for path in (options.program, options.bare):
        if not os.access(path, os.X_OK):
            parser.error(f"{path} is not an executable")

    server = Server()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    xvfb, display = start_xvfb()
    proxy = f"http://127.0.0.1:{server.server_address[1]}"
    env = {k: v for k, v in os.environ.items()
           if k not in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "WAYLAND_DISPLAY", "no_proxy",
                        "NO_PROXY")}
    env.update(DISPLAY=display, http_proxy=proxy, HTTP_PROXY=proxy,
               GIO_USE_PROXY_RESOLVER="libproxy", NO_AT_BRIDGE="1")
    kinds = {"program": [options.program], "bare": [options.bare, "http://keymoor.test/"],
             "sandboxed": [options.bare, "--sandbox", "http://keymoor.test/"]}
    figures: dict[str, list[tuple[float, float, float, float]]] = {k: [] for k in kinds}
    try:
        for kind, args in kinds.items():
            one_run(args, env, server)  # warm-up: file cache, font cache
        for i in range(options.runs):
            order = list(kinds.items()) if i % 2 == 0 else list(reversed(kinds.items()))
            for kind, args in order:
                figures[kind].append(one_run(args, env, server))
                ms, ui, total, cpu = figures[kind][-1]
                print(f"run {i + 1:2} {kind:9} load {ms:7.1f} ms   UI RSS {ui:6.1f} MiB   "
                      f"all processes {total:6.1f} MiB   CPU {cpu:6.1f} ms", flush=True)
    finally:
        xvfb.send_signal(signal.SIGTERM)
        xvfb.wait(10)
        server.shutdown()

    def median(kind: str, column: int) -> float:
        return statistics.median(row[column] for row in figures[kind])

    print(f"\nmedians over {options.runs} runs (cores: {os.cpu_count()}, "
          f"load average {os.getloadavg()[0]:.2f})")
    print(f"{'':31}{'program':>12}{'bare':>12}{'ratio':>9}{'sandboxed':>12}{'ratio':>9}")
    medians = {}
    for key, label, column, unit in (("load_ms", "exec to load event", 0, "ms"),
                                     ("ui_rss_mib", "UI process RSS", 1, "MiB"),
                                     ("all_rss_mib", "RSS of all processes", 2, "MiB"),
                                     ("cpu_ms", "CPU time of all processes", 3, "ms")):
        p, b, s = (median(kind, column) for kind in ("program", "bare", "sandboxed"))
        medians[key] = {"program": p, "bare": b, "sandboxed": s}
        print(f"{label + ' (' + unit + ')':31}{p:12.1f}{b:12.1f}{p / b:9.2f}{s:12.1f}{p / s:9.2f}")
    if options.json:
        options.json.write_text(json.dumps(medians))
    return 0


if __name__ == "__main__":
    sys.exit(main())
