#!/usr/bin/env python3
"""Event delivery in the engine: what one emission costs with 1, 100 and 10,000 listeners in one
web view, and with none there.

Runs the program (a build whose service origin is http://keymoor.test) in the world of the
end-to-end tests (Xvfb, the stand-in service; tests/e2e/harness.py) on the page
tests/e2e/pages/events_bench.html, which does the timing itself and reports it. Prints, per
case: milliseconds per emission sent from the page (round trip, native emission and delivery
script, listeners included; median of the rounds), the delivery scripts the shell evaluated per
emission, and the cost per listener call: from the slope between 1 and N listeners, and from the
delivery function called directly in the page.

Usage: page_delivery_bench.py --program build/…/tests/e2e/program/keymoor [--rounds 5]
"""

from __future__ import annotations

import argparse
import json
import os
import pathlib
import sys
import unittest

E2E_DIR = pathlib.Path(__file__).resolve().parents[2] / "tests" / "e2e"
sys.path.insert(0, str(E2E_DIR))

from harness import E2ETestCase  # noqa: E402

BENCH_TIMEOUT = 600.0


class DeliveryBench(E2ETestCase):
    window_manager = False
    page = "events_bench.html"
    result: dict | None = None

    def runTest(self) -> None:  # noqa: N802 - unittest naming
        run = self.start_program(self.page)
        doc = self.wait_until_hooked(run).query["doc"]

        def finished(log):
            self.assert_running(run)
            for r in log:
                if r.query.get("doc") == doc and r.event in ("bench", "failed"):
                    return r
            return None
        report = self.service.wait_for(finished, BENCH_TIMEOUT, "the page's figures")
        if report.event == "failed":
            raise AssertionError(f"the page failed: {report.query['json']}")
        DeliveryBench.result = json.loads(report.query["json"])


def print_figures(result: dict) -> None:
    cases = result["cases"]
    print(f"page clock step: {result['clockStepMs']:g} ms; rounds per case: {result['rounds']}")
    print(f"{'listeners':>10} {'emits/round':>12} {'ms/emit':>9} {'scripts/emit':>13} "
          f"{'µs/listener (slope)':>20} {'µs/listener (direct)':>21}")
    one = cases["1"]["msPerEmit"]
    for name in ("none", "1", "100", "10000"):
        c = cases[name]
        n = c["listeners"]
        slope = f"{(c['msPerEmit'] - one) * 1000 / (n - 1):.3f}" if n > 1 else "-"
        direct = f"{c['directMsPerCall'] * 1000 / n:.3f}" if n > 0 else "-"
        print(f"{n:>10} {c['emitsPerRound']:>12} {c['msPerEmit']:>9.3f} "
              f"{c['scriptsPerEmit']:>13.2f} {slope:>20} {direct:>21}")
    for name in ("none", "1", "100", "10000"):
        rounds = ", ".join(f"{t:g}" for t in cases[name]["roundMs"])
        print(f"  rounds of {name}: {rounds} ms")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, type=pathlib.Path)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--json", type=pathlib.Path, help="also write the page's figures here")
    args = parser.parse_args()
    os.environ["KEYMOOR_E2E_PROGRAM"] = str(args.program.resolve())
    DeliveryBench.page = f"events_bench.html?rounds={args.rounds}"
    outcome = unittest.TextTestRunner(verbosity=0).run(DeliveryBench())
    if not outcome.wasSuccessful() or DeliveryBench.result is None:
        return 1
    print_figures(DeliveryBench.result)
    if args.json:
        args.json.write_text(json.dumps(DeliveryBench.result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
