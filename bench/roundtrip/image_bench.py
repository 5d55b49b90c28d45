#!/usr/bin/env python3
"""Image round-trip benchmark: a 512 x 512 RGBA image (1 MiB of pixels) sent by the page with
`invoke("plugin:image|new")` and read back with `invoke("plugin:image|rgba")`, the program
beside the bare GTK + WebKitGTK program moving the same request and reply bodies through its
own "ipc" scheme (keymoor_bare_bridge: reads the body, answers the stored pixel array).

Each run starts one of the two in a fresh home; its page makes WARM exchanges, then N timed
ones, and reports the page-side time per exchange (new + rgba, the reply parsed into an array).
The program's page closes each image afterwards, outside the timed part, so the two hold the
same memory.

Usage: image_bench.py --program build/…/keymoor --bare build/…/keymoor_bare_bridge [--runs 5]
The program must be a build whose service origin is http://keymoor.test.
"""

from __future__ import annotations

import argparse
import json
import os
import pathlib
import shutil
import signal
import statistics
import sys
import tempfile
import threading
import urllib.parse

from roundtrip_bench import Server, run_until_results, start_xvfb

RUN_TIMEOUT = 180.0

SCRIPT = """
const pixels = new Array(512 * 512 * 4);
for (let i = 0; i < pixels.length; ++i) pixels[i] = i % 251;
function check(array) {
  if (array.length !== pixels.length || array[1000] !== pixels[1000]) throw new Error('bad pixels');
}
function report(body) { return fetch('/result', {method: 'POST', body: JSON.stringify(body)}); }
async function run(exchange, after) {
  const params = new URLSearchParams(location.search);
  const warm = Number(params.get('warm')), n = Number(params.get('n'));
  try {
    for (let i = 0; i < warm; ++i) await after(await exchange());
    let total = 0;
    for (let i = 0; i < n; ++i) {
      const start = performance.now();
      const rid = await exchange();
      total += performance.now() - start;
      await after(rid);
    }
    await report({ms: total, n: n});
  } catch (error) {
    await report({error: String(error)});
  }
}
"""
PROGRAM = """
const invoke = function (cmd, args) { return window.__BRIDGE_INTERNALS__.invoke(cmd, args); };
run(async function () {
  const rid = await invoke('plugin:image|new', {rgba: pixels, width: 512, height: 512});
  check(await invoke('plugin:image|rgba', {rid: rid}));
  return rid;
}, function (rid) { return invoke('plugin:resources|close', {rid: rid}); });
"""
BARE = """
const headers = {'Content-Type': 'application/json', 'Bridge-Callback': '1', 'Bridge-Error': '2',
                 'Bridge-Invoke-Key': '00000000000000000000'};
run(async function () {
  const made = await fetch('ipc://localhost/image_new', {method: 'POST', headers: headers,
    body: JSON.stringify({rgba: pixels, width: 512, height: 512})});
  const rid = await made.json();
  const read = await fetch('ipc://localhost/image_rgba', {method: 'POST', headers: headers,
                                                          body: JSON.stringify({rid: rid})});
  check(await read.json());
  return rid;
}, function () { return Promise.resolve(); });
"""


def page(title: str, body: str) -> bytes:
    return (f'<!doctype html><html><head><meta charset="utf-8"><title>{title}</title><script>'
            f"{SCRIPT}\nwindow.addEventListener('load', function () {{ {body} }});"
            f"</script></head><body><p>{title}</p></body></html>").encode()


PAGES = {"/program": page("program, image", PROGRAM), "/bare": page("bare, image", BARE)}


def one_run(args: list[str], env: dict[str, str], server: Server) -> float:
    """Page milliseconds per exchange of one run."""
    home = pathlib.Path(tempfile.mkdtemp(prefix="keymoor-image-bench-"))
    # No session bus, in a folder that exists: the web process's sandbox shows it to the bus
    # proxy and cannot start without it.
    run_env = dict(env, HOME=str(home), XDG_CACHE_HOME=str(home / "cache"),
                   XDG_DATA_HOME=str(home / "data"), XDG_CONFIG_HOME=str(home / "config"),
                   DBUS_SESSION_BUS_ADDRESS=f"unix:path={home}/no-session-bus")
    try:
        result = run_until_results(args, run_env, server, 1, RUN_TIMEOUT)[0]
    finally:
        shutil.rmtree(home, ignore_errors=True)
    if "error" in result:
        raise SystemExit(f"{args[0]}: the page failed: {result['error']}")
    return result["ms"] / result["n"]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the keymoor build for keymoor.test")
    parser.add_argument("--bare", required=True, help="keymoor_bare_bridge")
    parser.add_argument("--runs", type=int, default=5, help="measured runs of each (default 5)")
    parser.add_argument("--exchanges", type=int, default=20, help="timed exchanges per run")
    parser.add_argument("--warm", type=int, default=3, help="untimed exchanges before them")
    parser.add_argument("--json", type=pathlib.Path, help="also write the medians (ms) here")
    options = parser.parse_args()
    query = urllib.parse.urlencode({"n": options.exchanges, "warm": options.warm})
    server = Server(query, PAGES, "/program")
    threading.Thread(target=server.serve_forever, daemon=True).start()
    xvfb, display = start_xvfb()
    proxy = f"http://127.0.0.1:{server.server_address[1]}"
    env = {k: v for k, v in os.environ.items()
           if k not in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "WAYLAND_DISPLAY", "no_proxy",
                        "NO_PROXY", "LD_PRELOAD")}
    env.update(DISPLAY=display, http_proxy=proxy, HTTP_PROXY=proxy,
               GIO_USE_PROXY_RESOLVER="libproxy", NO_AT_BRIDGE="1")
    kinds = {"program": [options.program],
             "bare": [options.bare, "http://keymoor.test/bare?" + query]}
    figures: dict[str, list[float]] = {"program": [], "bare": []}
    try:
        for i in range(options.runs):
            order = list(kinds.items()) if i % 2 == 0 else list(reversed(kinds.items()))
            for kind, args in order:
                ms = one_run(args, env, server)
                figures[kind].append(ms)
                print(f"run {i + 1:2} {kind:8} {ms:8.1f} ms per exchange", flush=True)
    finally:
        xvfb.send_signal(signal.SIGTERM)
        xvfb.wait(10)
        server.shutdown()
    program, bare = (statistics.median(figures[k]) for k in ("program", "bare"))
    print(f"\n{options.runs} runs of each, {options.exchanges} timed exchanges of a 1 MiB RGBA "
          f"image per run (cores: {os.cpu_count()}, load average {os.getloadavg()[0]:.2f})")
    print(f"{'page ms per exchange (new + rgba), median of runs':52}{'program':>10}{'bare':>10}"
          f"{'ratio':>8}")
    print(f"{'':52}{program:10.1f}{bare:10.1f}{program / bare:8.2f}")
    if options.json:
        options.json.write_text(json.dumps({"exchange_ms": {"program": program, "bare": bare}}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
