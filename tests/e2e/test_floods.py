"""Floods that a foreign document in the window can send at the bridge, knowing no invoke key:
requests to the "ipc" scheme with large bodies, and one huge posted text. Neither may grow the
program's memory, hold up its user-interface thread or fill its standard error.

A service page (pages/floods.html) holds a frame from a foreign host (pages/flood_frame.html)
that floods once it is clicked; then the service page makes one call of its own.
"""

import json
import math
import re
import time
import unittest
import urllib.parse

from bridge_probe import BridgeTestCase
from harness import START_TIMEOUT, ProgramRun

MIB = 1024 * 1024
FLOOD_TIMEOUT = 240.0

# Made-up keys of the key's alphabet, as a foreign document would send them: the flood's of the
# key's length, the last one shorter, so that its line, which names the length, stands out.
FLOOD_KEY = "FloodKeyOfAForeigner"
LAST_KEY = "TheLastForeignKey"
DROPPED = ('bridge: dropped "plugin:app|version": an invoke key of {} bytes is not this '
           'process\'s key')
NOT_SHOWN = re.compile(r"^bridge: (\d+) more dropped messages? (?:were|was) not shown$")
# Standard error's share of a flood: a burst of lines, then one a second, each of those with
# the count of the lines left out before it.
BURST_LINES = 5
LINES_PER_SECOND = 1


def resident_bytes(pid: int) -> int:
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                value, unit = line.split()[1:3]
                assert unit == "kB", line
                return int(value) * 1024
    raise AssertionError(f"no VmRSS in /proc/{pid}/status")


class Floods(BridgeTestCase):

    def start_flood(self, **query: str) -> tuple[ProgramRun, str, float]:
        """Starts the program on the flooding page and waits until its frame has loaded;
        returns the run, the top document and the time its heartbeats count from."""
        run = self.start_program("floods.html?" + urllib.parse.urlencode(query))
        top = self.service.wait_for(
            lambda log: next((r for r in log if r.event == "load" and r.query.get("top") == "true"
                              and r.host == "keymoor.test"), None),
            START_TIMEOUT, "the service page to load")
        self.service.wait_for(
            lambda log: any(r.event == "load" and r.query.get("top") == "false"
                            and r.host == "foreign.test" for r in log),
            START_TIMEOUT, "the foreign frame to load")
        run.main_window()
        return run, top.query["doc"], time.monotonic()

    def wait_for_report(self, run: ProgramRun, event: str, timeout: float):
        def found(log):
            self.assert_running(run)
            return next((r for r in log if r.event == event), None)
        return self.service.wait_for(found, timeout, f"the report '{event}'")

    def bridge_lines(self, run: ProgramRun) -> list[str]:
        return [line for line in run.process.stderr().splitlines() if line.startswith("bridge:")]

    def test_requests_with_a_made_up_key_are_refused_at_once(self):
        count = 2000
        run, top, since = self.start_flood(flood="protocol", count=str(count), bytes=str(MIB),
                                           key=FLOOD_KEY, last=LAST_KEY, pause="1500")
        self.wait_quiet(run, top, since)  # start-up has settled
        before = resident_bytes(run.pid)
        self.click_page(run)
        self.wait_for_report(run, "flood-sent", FLOOD_TIMEOUT)
        try:
            settled = self.wait_for_report(run, "flood-settled", FLOOD_TIMEOUT)
        finally:
            after = resident_bytes(run.pid)
            print(f"\nresident memory of the program around {count} requests of 1 MiB with a "
                  f"made-up key: {before / MIB:.1f} MiB before, {after / MIB:.1f} MiB after "
                  f"({(after - before) / MIB:+.1f} MiB)")
        print(f"the frame's flood took {float(settled.query['ms']) / 1000:.1f} s")

        with self.subTest("each request is answered at once, with nothing the frame can read"):
            self.assertEqual({"failed: TypeError: Load failed": count},
                             json.loads(settled.query["tally"]))
            self.assertEqual("failed: TypeError: Load failed", settled.query["last"])
        with self.subTest("resident memory stays where it was"):
            self.assertLess(after - before, 64 * MIB)
        answered = self.wait_for_report(run, "answered", START_TIMEOUT)
        self.assertEqual({"outcome": "ok", "value": "1.0.6"}, json.loads(answered.query["result"]))

        with self.subTest("standard error gets a few lines, which account for every request"):
            self.wait_for_stderr(run, re.escape(DROPPED.format(len(LAST_KEY))))
            elapsed = time.monotonic() - run.process.started
            lines = self.bridge_lines(run)
            shown = [line for line in lines if line == DROPPED.format(len(FLOOD_KEY))]
            left_out = [int(m.group(1)) for m in map(NOT_SHOWN.match, lines) if m]
            print(f"standard error: {len(lines)} lines of the bridge for {count + 1} dropped "
                  f"requests, {elapsed:.0f} s after the program started")
            self.assertEqual(len(lines), len(shown) + len(left_out) + 1, lines)
            self.assertEqual(DROPPED.format(len(LAST_KEY)), lines[-1])
            self.assertEqual(count, len(shown) + sum(left_out), lines)
            allowed = BURST_LINES + LINES_PER_SECOND * math.ceil(elapsed)
            self.assertLessEqual(len(lines), 2 * allowed, lines)

    def test_a_huge_posted_text_is_refused_without_holding_up_the_bridge(self):
        run, top, since = self.start_flood(flood="post", bytes=str(200 * 1000 * 1000))
        self.wait_quiet(run, top, since)
        self.click_page(run)
        posted = self.wait_for_report(run, "posted", FLOOD_TIMEOUT)
        self.assertEqual("posted", posted.query["outcome"])
        answered = self.wait_for_report(run, "answered", FLOOD_TIMEOUT)
        took = float(answered.query["ms"])
        print(f"\na text of {int(posted.query['length']) / MIB:.0f} MiB posted by a foreign frame "
              f"in {float(posted.query['ms']):.0f} ms; the service page's next call answered "
              f"after {took:.0f} ms")
        self.assertEqual({"outcome": "ok", "value": "1.0.6"}, json.loads(answered.query["result"]))
        self.assertLess(took, 10000)
        self.wait_quiet(run, top, time.monotonic())
        self.assertEqual([], self.bridge_lines(run))


if __name__ == "__main__":
    unittest.main()
