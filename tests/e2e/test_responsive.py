"""A page's call that is large but legitimate keeps the window responsive: the shell answers a
path of 100,000 parts in time proportional to it, so a cheap call sent right after still gets
its answer at once (pages/long_resolve.html).
"""

import unittest

from harness import START_TIMEOUT, E2ETestCase

PARTS = 100000
ROUNDS = 3
# What "at once" means for the call behind the long one: the time a user notices.
PROMPT_MS = 100.0


class Responsive(E2ETestCase):

    def test_a_cheap_call_behind_a_long_resolve_answers_within_100_ms(self):
        cwd = self.folder / "current"
        cwd.mkdir()
        run = self.start_program(f"long_resolve.html?parts={PARTS}&rounds={ROUNDS}", cwd=cwd)
        self.service.wait_for_report("rounds-done", START_TIMEOUT)
        # Round -1 warms up the page and the program (their first large allocations); it is
        # checked like the others, but its times are only shown.
        rounds = sorted(self.service.reports("round"), key=lambda r: int(r.query["index"]))
        self.assertEqual(ROUNDS + 1, len(rounds))
        for report in rounds:
            q = report.query
            print(f"\nround {q['index']}: resolve of {PARTS:,} parts answered after "
                  f"{float(q['resolve_ms']):.1f} ms, the call sent right after it after "
                  f"{float(q['version_ms']):.1f} ms")
        for report in rounds:
            q = report.query
            with self.subTest(round=q["index"]):
                self.assertEqual("true", q["resolve_ok"], q["head"])
                self.assertEqual(str(cwd) + "/ab/ab/", q["head"][:len(str(cwd)) + 7])
                self.assertEqual(len(str(cwd)) + 3 * PARTS, int(q["length"]))
                self.assertEqual("/ab/ab/ab"[-8:], q["tail"])
                self.assertEqual(("true", "1.0.6"), (q["version_ok"], q["version"]))
                if q["index"] != "-1":
                    self.assertLess(float(q["version_ms"]), PROMPT_MS)
        self.assert_running(run)


if __name__ == "__main__":
    unittest.main()
