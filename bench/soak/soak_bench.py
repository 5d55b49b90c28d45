#!/usr/bin/env python3
"""Soak benchmark: 100,000 bridge calls from the page in one run of the program, every answer
checked in the page, the UI process's memory sampled throughout; then 10,000 calls sent at
once, and the time the window takes to close after them.

Runs the program (a build whose service origin is http://keymoor.test) in the world of the
end-to-end tests (Xvfb, openbox, the stand-in service; tests/e2e/harness.py) on the page
tests/e2e/pages/soak_bench.html. The page makes the calls, `--inflight` at a time, in a fixed
mix: plugin:app|version and |name, plugin:window|inner_size and |title, plugin:path|join and
|basename (answers unique to each call), plugin:event|emit to a standing listener and
listen + emit + unlisten on an event of its own, plugin:window|set_title (which the
permissions refuse), and the channel data fetch of an id never queued. While it runs, this
script presses the accelerators of the page's window menu, whose items stream channel
messages below and above the direct-send limit (the larger ones travel through the channel
data queue and the page's fetch). The page reports what it counted; this script samples VmRSS
of the UI process (the web process is another) every 0.1 s and closes the window as a user
would (alt+F4 to openbox: WM_DELETE_WINDOW) once the burst is answered.

With --transport posted the page is tests/e2e/pages/soak_bench_posted.html, the same page
under a content-security policy that blocks the "ipc" scheme: after its first refused request
every call is a posted message and every answer an evaluated script.

Prints one table of figures with their goals. Exits 0 when the run itself worked, whatever the
figures (1 with --strict when a figure misses its goal).

Usage: soak_bench.py --program build/…/tests/e2e/program/keymoor [--calls 100000]
                     [--burst 10000] [--presses 300] [--transport protocol|posted]
                     [--json FILE] [--strict]
"""

from __future__ import annotations

import argparse
import json
import os
import pathlib
import sys
import threading
import time
import unittest

BENCH_DIR = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(BENCH_DIR.parent / "tests" / "e2e"))
sys.path.insert(0, str(BENCH_DIR))

from harness import START_TIMEOUT, E2ETestCase  # noqa: E402
from process_memory import rss_mib  # noqa: E402

SOAK_TIMEOUT = 900.0
GROWTH_GOAL_MIB = 5.0
CLOSE_GOAL_S = 1.0
BURST_GOAL_S = 30.0  # the page counts an answer lost after 30 s
EXIT_TIMEOUT = 30.0
# Accelerators of the page's window menu items.
SMALL_KEY, LARGE_KEY, DONE_KEY = "ctrl+1", "ctrl+2", "ctrl+9"


class MemorySampler:
    """VmRSS of one process every `interval` seconds, on a thread of its own."""

    def __init__(self, pid: int, interval: float = 0.1) -> None:
        self.pid, self.interval = pid, interval
        self.samples: list[tuple[float, float]] = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._sample, daemon=True)

    def start(self) -> "MemorySampler":
        self._thread.start()
        return self

    def stop(self) -> None:
        self._stop.set()
        self._thread.join(5)

    def _sample(self) -> None:
        while not self._stop.is_set():
            self.samples.append((time.monotonic(), rss_mib(self.pid)))
            self._stop.wait(self.interval)

    def at(self, moment: float) -> float:
        """The last sample taken at or before `moment`."""
        return max((s for s in self.samples if s[0] <= moment), default=self.samples[0])[1]

    def peak(self, since: float, until: float) -> float:
        return max(mib for at, mib in self.samples if since <= at <= until)


class SoakBench(E2ETestCase):
    window_manager = True
    page = "soak_bench.html"
    warm_calls = 10000
    presses = 300
    result: dict | None = None

    def page_report(self, run, doc: str, event: str, timeout: float = SOAK_TIMEOUT, **match):
        def found(log):
            self.assert_running(run)
            for r in log:
                if r.query.get("doc") != doc:
                    continue
                if r.event == "failed":
                    raise AssertionError(f"the page failed: {r.query.get('json')}")
                if r.event == event and all(r.query.get(k) == v for k, v in match.items()):
                    return r
            return None
        return self.service.wait_for(found, timeout, f"the page's report '{event}'")

    def press(self, keys: list[str]) -> None:
        # Small runs: a long argument list would hold the keyboard in one xdotool for long.
        for start in range(0, len(keys), 50):
            self.display.tool("xdotool", "key", "--clearmodifiers", "--delay", "8",
                              *keys[start:start + 50], timeout=120)

    def runTest(self) -> None:  # noqa: N802 - unittest naming
        run = self.start_program(self.page)
        doc = self.wait_until_hooked(run).query["doc"]
        ready = self.page_report(run, doc, "ready", START_TIMEOUT)
        memory = MemorySampler(run.pid).start()
        d = self.display
        window = run.main_window()
        d.tool("xdotool", "windowactivate", str(window))
        d.wait(lambda: d.active_window() == window, START_TIMEOUT, "the window to be active")

        warm = self.page_report(run, doc, "progress", calls=str(self.warm_calls))
        self.press([SMALL_KEY, LARGE_KEY] * self.presses + [DONE_KEY])
        soak = self.page_report(run, doc, "soak")
        burst = self.page_report(run, doc, "burst")
        # Samples go on until the window is asked to close.
        closing = time.monotonic()
        d.key("alt+F4")  # openbox's close binding: WM_DELETE_WINDOW, as the close button sends
        status = run.wait_for_exit(EXIT_TIMEOUT)
        closed = time.monotonic()
        memory.stop()
        if status != 0:
            raise AssertionError(f"the program ended with status {status}")

        figures = json.loads(soak.query["json"])
        SoakBench.result = {
            "reference": json.loads(ready.query["json"]),
            "soak": figures,
            "burst": json.loads(burst.query["json"]),
            "presses": self.presses,
            "rss_warm_mib": memory.at(warm.at),
            "rss_peak_mib": memory.peak(warm.at, soak.at),
            "rss_end_mib": memory.at(soak.at),
            "rss_after_burst_mib": memory.at(burst.at),
            "soak_s": soak.at - warm.at,
            "close_s": closed - closing,
        }


def rows(result: dict) -> list[tuple[str, str, str, bool | None]]:
    """(figure, value, goal, met) for the table; met is None for a figure without a goal."""
    soak, burst, presses = result["soak"], result["burst"], result["presses"]
    small, large = soak["channels"]["small"], soak["channels"]["large"]
    channel_lost = 2 * presses - small["received"] - large["received"]

    def faults(tally: dict, kind: str) -> int:
        return tally[kind] + tally["deliveries" + kind.capitalize()]
    lost = faults(soak, "lost") + channel_lost
    duplicated = faults(soak, "duplicated") + small["duplicated"] + large["duplicated"]
    misrouted = faults(soak, "misrouted") + small["misrouted"] + large["misrouted"]
    burst_faults = sum(faults(burst, kind) for kind in ("lost", "duplicated", "misrouted"))
    growth = result["rss_end_mib"] - result["rss_warm_mib"]
    return [
        ("calls answered", f"{soak['answered']:,} of {soak['calls']:,}", ">= 100,000",
         soak["answered"] == soak["calls"] >= 100000),
        ("event deliveries", f"{soak['deliveries']:,} of {soak['emits']:,}", "all",
         soak["deliveries"] == soak["emits"]),
        ("channel messages small / large", f"{small['received']} / {large['received']} "
         f"of {presses} each", "all", channel_lost == 0),
        ("lost (calls, deliveries, messages)", str(lost), "0", lost == 0),
        ("duplicated", str(duplicated), "0", duplicated == 0),
        ("misrouted", str(misrouted), "0", misrouted == 0),
        ("refused as expected", f"{soak['refusedAsExpected']:,} of {soak['refused']:,}", "all",
         soak["refusedAsExpected"] == soak["refused"]),
        ("UI RSS at warm-up end (MiB)", f"{result['rss_warm_mib']:.1f}", "-", None),
        ("UI RSS peak (MiB)", f"{result['rss_peak_mib']:.1f}", "-", None),
        ("UI RSS at the end (MiB)", f"{result['rss_end_mib']:.1f}", "-", None),
        ("UI RSS growth after warm-up (MiB)", f"{growth:+.1f}", f"<= {GROWTH_GOAL_MIB:g}",
         growth <= GROWTH_GOAL_MIB),
        ("burst answered", f"{burst['answered']:,} of {burst['calls']:,}, {burst_faults} faults",
         "all, 0", burst["answered"] == burst["calls"] and burst_faults == 0),
        ("burst time (s)", f"{burst['ms'] / 1000:.2f}", f"< {BURST_GOAL_S:g}",
         burst["ms"] / 1000 < BURST_GOAL_S),
        ("close response, alt+F4 to exit (s)", f"{result['close_s']:.2f}", f"<= {CLOSE_GOAL_S:g}",
         result["close_s"] <= CLOSE_GOAL_S),
    ]


def print_table(result: dict, table: list[tuple[str, str, str, bool | None]]) -> None:
    soak = result["soak"]
    print(f"\nsoak: {soak['calls']:,} calls in {soak['ms'] / 1000:.1f} s "
          f"({soak['calls'] / soak['ms']:.1f} calls/ms), {result['rss_after_burst_mib']:.1f} MiB "
          f"after the burst (cores: {os.cpu_count()}, load average {os.getloadavg()[0]:.2f})")
    print("answers the page held every call of a kind to: "
          + ", ".join(f"{k} {json.dumps(v)}" for k, v in result["reference"].items()))
    for entry in soak["mismatches"] + result["burst"]["mismatches"]:
        print(f"  answer that did not match its call: {json.dumps(entry)}")
    print(f"{'figure':38}{'value':>28}  {'goal':<12}")
    for figure, value, goal, met in table:
        verdict = "" if met is None else "pass" if met else "FAIL"
        print(f"{figure:38}{value:>28}  {goal:<12}{verdict}")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, type=pathlib.Path)
    parser.add_argument("--calls", type=int, default=100000, help="calls of the soak")
    parser.add_argument("--warm", type=int, default=10000, help="of them, the warm-up")
    parser.add_argument("--burst", type=int, default=10000, help="calls sent at once after it")
    parser.add_argument("--inflight", type=int, default=16, help="soak calls at a time")
    parser.add_argument("--presses", type=int, default=300, help="of each menu accelerator")
    parser.add_argument("--transport", choices=("protocol", "posted"), default="protocol",
                        help="how the page's calls travel (default: the protocol endpoint)")
    parser.add_argument("--json", type=pathlib.Path, help="also write the figures here")
    parser.add_argument("--strict", action="store_true", help="exit 1 when a goal is missed")
    args = parser.parse_args()
    progress = 5000 if args.warm % 5000 == 0 else args.warm
    os.environ["KEYMOOR_E2E_PROGRAM"] = str(args.program.resolve())
    page = "soak_bench.html" if args.transport == "protocol" else "soak_bench_posted.html"
    SoakBench.page = (f"{page}?calls={args.calls}&burst={args.burst}"
                      f"&inflight={args.inflight}&progress={progress}")
    SoakBench.warm_calls = args.warm
    SoakBench.presses = args.presses
    outcome = unittest.TextTestRunner(verbosity=0).run(SoakBench())
    if not outcome.wasSuccessful() or SoakBench.result is None:
        return 2
    table = rows(SoakBench.result)
    print_table(SoakBench.result, table)
    if args.json:
        args.json.write_text(json.dumps(dict(SoakBench.result, table=[
            {"figure": f, "value": v, "goal": g, "met": m} for f, v, g, m in table]), indent=1))
    return 1 if args.strict and any(met is False for *_, met in table) else 0


if __name__ == "__main__":
    sys.exit(main())
