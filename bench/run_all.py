#!/usr/bin/env python3
"""Runs every benchmark of the repository against one build folder and prints one table of the
headline figures with their goals.

The benchmarks run one after another (each would disturb the others' figures), each with its
own output in a log file of the output folder and its figures in a JSON file beside it: start-up,
the core's Google Benchmark programs (bridge calls, synchronous commands at 1 MiB of arguments,
event emission), event delivery in the page, bridge round trips over both transports, the 1 MiB
image round trip and the soak over both transports. One that is not built in that folder (the core's need the tests) is named and left
out; one that fails is named with its log and the others still run.

Exits 0 when every benchmark that was built ran; 1 when one failed (or, with --strict, when a
figure misses its goal).

Usage: run_all.py --build build/linux-release [--out DIR] [--quick] [--only soak,roundtrip]
"""

from __future__ import annotations

import argparse
import dataclasses
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time

BENCH_DIR = pathlib.Path(__file__).resolve().parent
PYTHON = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable

# Goals of the headline figures, program against the bare engine.
ROUNDTRIP_PAGE_GOAL = 1.10
ROUNDTRIP_P99_GOAL = 1.3
IMAGE_THROUGHPUT_GOAL = 0.8
# Start-up against the bare window whose web process runs in the same sandbox.
STARTUP_TIME_GOAL = 1.05
STARTUP_UI_RSS_GOAL_MIB = 5.0
# A synchronous command's main-thread time at 1 MiB of arguments, against parsing them.
SYNC_PARSE_GOAL = 10.0


@dataclasses.dataclass
class Row:
    figure: str
    program: str
    bare: str = ""
    ratio: str = ""
    goal: str = "-"
    met: bool | None = None  # None: a figure without a goal


@dataclasses.dataclass
class Benchmark:
    name: str
    needs: list[str]  # files of the build folder
    command: object  # (paths, json file, quick) -> argv
    rows: object  # (json figures) -> list[Row]


def ratio_row(figure: str, pair: dict, unit: str, goal: float | None = None,
              higher_is_better: bool = False, digits: int = 0) -> Row:
    program, bare = pair["program"], pair["bare"]
    ratio = bare / program if higher_is_better else program / bare
    met = None if goal is None else (ratio >= goal if higher_is_better else ratio <= goal)
    sign = ">=" if higher_is_better else "<="
    return Row(figure, f"{program:.{digits}f} {unit}", f"{bare:.{digits}f} {unit}",
               f"{ratio:.2f}x", "-" if goal is None else f"{sign} {goal:.2f}x", met)


def roundtrip_rows(figures: dict) -> list[Row]:
    rows = []
    for transport in ("protocol", "posted"):
        t = figures[transport]
        rows.append(ratio_row(f"round trip, {transport}: page time per call", t["page"], "us",
                              ROUNDTRIP_PAGE_GOAL))
        rows.append(ratio_row(f"round trip, {transport}: native arrival gap p99",
                              t["native_p99"], "us", ROUNDTRIP_P99_GOAL))
    # Against the bare program paying what the navigation guard costs the engine: no goal, it
    # tells the bridge's own share from the guard's.
    rows.append(ratio_row("round trip, protocol, against the bare program with the guard",
                          figures["protocol_guard"]["page"], "us"))
    return rows


def image_rows(figures: dict) -> list[Row]:
    row = ratio_row("1 MiB image round trip (ratio: throughput)", figures["exchange_ms"], "ms",
                    IMAGE_THROUGHPUT_GOAL, higher_is_better=True, digits=1)
    return [row]


def startup_rows(figures: dict) -> list[Row]:
    rows = []
    for bare, against in (("bare", "bare window"), ("sandboxed", "sandboxed bare window")):
        pairs = {key: {"program": f["program"], "bare": f[bare]} for key, f in figures.items()}
        time_goal = STARTUP_TIME_GOAL if bare == "sandboxed" else None
        rows += [ratio_row(f"start-up against the {against}: exec to load event",
                           pairs["load_ms"], "ms", time_goal, digits=1),
                 ratio_row(f"start-up against the {against}: UI process RSS",
                           pairs["ui_rss_mib"], "MiB", digits=1),
                 ratio_row(f"start-up against the {against}: RSS of all processes",
                           pairs["all_rss_mib"], "MiB", digits=1)]
        if bare == "sandboxed":
            ui = pairs["ui_rss_mib"]
            extra = ui["program"] - ui["bare"]
            rows.append(Row(f"start-up against the {against}: UI process RSS above it",
                            f"{extra:+.1f} MiB", goal=f"<= {STARTUP_UI_RSS_GOAL_MIB:.0f} MiB",
                            met=extra <= STARTUP_UI_RSS_GOAL_MIB))
    return rows


def google_rows(label: str):
    def rows(figures: dict) -> list[Row]:
        return [Row(f"{label}: {b['name']}", f"{b['real_time']:.0f} {b['time_unit']}")
                for b in figures["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    return rows


def sync_rows(figures: dict) -> list[Row]:
    """Each synchronous command at about 1 MiB of arguments, against parsing them."""
    return [Row(f"synchronous command at 1 MiB: {b['name'].removesuffix('/manual_time')}",
                f"{b['real_time']:.2f} {b['time_unit']}", ratio=f"{b['x_parse']:.2f}x parse",
                goal=f"<= {SYNC_PARSE_GOAL:g}x", met=b["x_parse"] <= SYNC_PARSE_GOAL)
            for b in figures["benchmarks"] if b.get("run_type", "iteration") == "iteration"]


def delivery_rows(figures: dict) -> list[Row]:
    return [Row(f"page delivery, {name} listeners: per emission",
                f"{figures['cases'][name]['msPerEmit']:.3f} ms")
            for name in ("none", "1", "100", "10000")]


def soak_rows_for(label: str):
    def rows(figures: dict) -> list[Row]:
        return [Row(f"{label}: {r['figure']}", r["value"], goal=r["goal"], met=r["met"])
                for r in figures["table"]]
    return rows


def script(path: str, *args: str):
    """A benchmark script's command; {name} in args is a file of the build folder."""
    def command(paths: dict[str, str], json_file: pathlib.Path, quick: list[str]) -> list[str]:
        return [PYTHON, str(BENCH_DIR / path), *(a.format(**paths) for a in args), *quick,
                "--json", str(json_file)]
    return command


def google(binary: str):
    def command(paths: dict[str, str], json_file: pathlib.Path, quick: list[str]) -> list[str]:
        return [paths[binary], f"--benchmark_out={json_file}", "--benchmark_out_format=json",
                *quick]
    return command


FILES = {
    "program": "tests/e2e/program/keymoor",
    "bare_window": "bench/startup/keymoor_bare_window",
    "bare_bridge": "bench/roundtrip/keymoor_bare_bridge",
    "stamps": "bench/roundtrip/libkeymoor_arrival_stamps.so",
    "guard": "bench/roundtrip/bare_guard",
    "core": "bench/core/bridge_call_bench",
    "sync": "bench/core/sync_command_bench",
    "emission": "bench/events/event_emission_bench",
}
BENCHMARKS = [
    Benchmark("startup", ["program", "bare_window"],
              script("startup/startup_bench.py", "--program", "{program}",
                     "--bare", "{bare_window}"), startup_rows),
    Benchmark("core", ["core"], google("core"), google_rows("core")),
    Benchmark("sync", ["sync"], google("sync"), sync_rows),
    Benchmark("emission", ["emission"], google("emission"), google_rows("emission")),
    Benchmark("delivery", ["program"],
              script("events/page_delivery_bench.py", "--program", "{program}"), delivery_rows),
    Benchmark("roundtrip", ["program", "bare_bridge", "stamps", "guard"],
              script("roundtrip/roundtrip_bench.py", "--program", "{program}",
                     "--bare", "{bare_bridge}", "--stamps", "{stamps}", "--guard", "{guard}"),
              roundtrip_rows),
    Benchmark("image", ["program", "bare_bridge"],
              script("roundtrip/image_bench.py", "--program", "{program}",
                     "--bare", "{bare_bridge}"), image_rows),
    Benchmark("soak", ["program"], script("soak/soak_bench.py", "--program", "{program}"),
              soak_rows_for("soak")),
    Benchmark("soak_posted", ["program"],
              script("soak/soak_bench.py", "--program", "{program}", "--transport", "posted"),
              soak_rows_for("soak, posted messages")),
]
# Fewer runs of each, for a look rather than a measurement.
QUICK = {
    "startup": ["--runs", "3"],
    "core": ["--benchmark_min_time=0.1"],
    "sync": ["--benchmark_min_time=0.05"],
    "emission": ["--benchmark_min_time=0.1"],
    "delivery": ["--rounds", "3"],
    "roundtrip": ["--runs", "2", "--calls", "1000"],
    "image": ["--runs", "2"],
    "soak": [],
    "soak_posted": [],
}


def run(bench: Benchmark, build: pathlib.Path, out: pathlib.Path, quick: bool
        ) -> tuple[list[Row], str, bool]:
    """The rows of one benchmark, what became of it for the summary, and whether it broke."""
    paths = {key: str(build / FILES[key]) for key in bench.needs}
    missing = [p for p in paths.values() if not os.access(p, os.R_OK)]
    if missing:
        return [], "not built: " + ", ".join(missing), False
    json_file, log = out / f"{bench.name}.json", out / f"{bench.name}.log"
    argv = bench.command(paths, json_file, QUICK[bench.name] if quick else [])
    print(f"{bench.name}: {' '.join(argv)}", flush=True)
    start = time.monotonic()
    with open(log, "wb") as output:
        status = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=output,
                                stderr=subprocess.STDOUT).returncode
    took = time.monotonic() - start
    if status != 0 or not json_file.exists():
        return [], f"failed with status {status} after {took:.0f} s; see {log}", True
    try:
        return bench.rows(json.loads(json_file.read_text())), f"{took:.0f} s", False
    except (KeyError, ValueError) as error:
        return [], f"figures unreadable ({error!r}); see {json_file}", True


def print_table(rows: list[Row]) -> None:
    width = max(len(r.figure) for r in rows)
    print(f"{'figure':{width}}  {'program (or value)':>32} {'bare':>12} {'ratio':>7}  "
          f"{'goal':<12}")
    for r in rows:
        verdict = "" if r.met is None else ("pass" if r.met else "FAIL")
        print(f"{r.figure:{width}}  {r.program:>32} {r.bare:>12} {r.ratio:>7}  {r.goal:<12}"
              f"{verdict}")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, type=pathlib.Path,
                        help="a configured and built folder, e.g. build/linux-release")
    parser.add_argument("--out", type=pathlib.Path, help="logs and JSON (default: a new "
                        "temporary folder)")
    parser.add_argument("--quick", action="store_true", help="fewer runs of each")
    parser.add_argument("--only", help="comma-separated names: " +
                        ", ".join(b.name for b in BENCHMARKS))
    parser.add_argument("--strict", action="store_true", help="exit 1 when a goal is missed")
    args = parser.parse_args()
    chosen = [b for b in BENCHMARKS if not args.only or b.name in args.only.split(",")]
    out = args.out or pathlib.Path(tempfile.mkdtemp(prefix="keymoor-bench-"))
    out.mkdir(parents=True, exist_ok=True)
    build = args.build.resolve()

    rows: list[Row] = []
    outcomes: list[tuple[str, str]] = []
    broke = False
    for bench in chosen:
        found, outcome, failed = run(bench, build, out, args.quick)
        rows += found
        outcomes.append((bench.name, outcome))
        broke = broke or failed
    print(f"\n{build} (cores: {os.cpu_count()}, load average {os.getloadavg()[0]:.2f}); "
          f"logs and figures in {out}")
    for name, outcome in outcomes:
        print(f"  {name:10} {outcome}")
    print()
    if rows:
        print_table(rows)
    missed = any(r.met is False for r in rows)
    return 1 if broke or (args.strict and missed) else 0


if __name__ == "__main__":
    sys.exit(main())
