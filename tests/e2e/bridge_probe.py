"""Driving the page bridge from a test page (pages/bridge_probe.js) and reading what it saw.

A plan is a list of steps (dicts with an "id" and a "kind", see bridge_probe.js); it travels to
the page in the query of its address. The page reports one "step" report per step, in order,
then "plan-done"; calls that had to stay unanswered report "settled" if they ever do.
"""

from __future__ import annotations

import json
import re
import time
import urllib.parse

from harness import START_TIMEOUT, STEP_TIMEOUT, E2ETestCase, ProgramRun

# The invoke key's alphabet (Z85) and length: what a leaked key would look like on stderr.
Z85_KEY = re.compile(r"(?<![0-9A-Za-z.\-:+=^!/*?&<>()\[\]{}@%$#])"
                     r"[0-9A-Za-z.\-:+=^!/*?&<>()\[\]{}@%$#]{20}"
                     r"(?![0-9A-Za-z.\-:+=^!/*?&<>()\[\]{}@%$#])")

VERSION = "plugin:app|version"


def plan_page(page: str, steps: list[dict], **query: str) -> str:
    """The page name and query that make the page run `steps`."""
    fields = dict(query, plan=json.dumps(steps, separators=(",", ":")))
    return page + "?" + urllib.parse.urlencode(fields, quote_via=urllib.parse.quote)


def ordered(text: str):
    """JSON text with its objects as lists of (name, value) pairs, so member order counts."""
    return json.loads(text, object_pairs_hook=lambda pairs: [tuple(p) for p in pairs])


class Probe:
    """One document of a probe page in one run of the program."""

    def __init__(self, case: E2ETestCase, run: ProgramRun, doc: str, host: str) -> None:
        self.case, self.run, self.doc, self.host = case, run, doc, host

    def reports(self, event: str) -> list:
        return self.case.service.reports(event, doc=self.doc)

    def wait_for_step(self, step_id: str, timeout: float = STEP_TIMEOUT) -> dict:
        def found(log):
            self.case.assert_running(self.run)
            return next((r for r in log if r.event == "step" and r.query.get("doc") == self.doc
                         and r.query.get("id") == step_id), None)
        report = self.case.service.wait_for(found, timeout, f"step {step_id} of the page")
        return json.loads(report.query["result"])

    def wait_done(self, until: str | None = None,
                  timeout: float = START_TIMEOUT) -> dict[str, dict]:
        """Waits for the end of the plan (or for its step `until`) and returns every step's
        result so far by id."""
        def done(log):
            self.case.assert_running(self.run)
            return any(r.query.get("doc") == self.doc and (
                r.event == "plan-done" if until is None
                else r.event == "step" and r.query.get("id") == until) for r in log)
        self.case.service.wait_for(done, timeout, "the page to finish its plan"
                                   + (f" up to {until}" if until else ""))
        return self.results()

    def results(self) -> dict[str, dict]:
        return {r.query["id"]: json.loads(r.query["result"]) for r in self.reports("step")}

    def raw_result(self, step_id: str) -> str:
        return next(r.query["result"] for r in self.reports("step") if r.query["id"] == step_id)

    def settled(self) -> dict[str, str]:
        return {r.query["id"]: f"{r.query['how']}: {r.query['value']}"
                for r in self.reports("settled")}


class BridgeTestCase(E2ETestCase):
    """Starts the program on a probe page and finds the page's document."""

    def open_probe(self, page: str, steps: list[dict], host: str = "keymoor.test",
                   run: ProgramRun | None = None, since: float | None = None) -> Probe:
        """With `run`, the running program is expected to arrive at the page itself (after
        a navigation step of an earlier plan); otherwise the program is started on it."""
        if run is None:
            run = self.start_program(plan_page(page, steps))
            since = run.process.started
        assert since is not None
        path = "/pages/" + page

        def loaded(log):
            self.assert_running(run)
            return next((r for r in log if r.event == "load" and r.at > since and r.host == host
                         and r.query.get("top") == "true"
                         and urllib.parse.urlsplit(r.query.get("href", "")).path == path), None)
        report = self.service.wait_for(loaded, START_TIMEOUT, f"{page} to load on {host}")
        return Probe(self, run, report.query["doc"], host)

    def stderr_lines(self, run: ProgramRun, pattern: str) -> list[str]:
        return [line for line in run.process.stderr().splitlines() if re.search(pattern, line)]

    def wait_for_stderr(self, run: ProgramRun, pattern: str, count: int = 1,
                        timeout: float = STEP_TIMEOUT) -> list[str]:
        deadline = time.monotonic() + timeout
        while True:
            self.assert_running(run)
            lines = self.stderr_lines(run, pattern)
            if len(lines) >= count:
                return lines
            if time.monotonic() >= deadline:
                raise AssertionError(f"timed out after {timeout:.0f} s waiting for {count} line(s)"
                                     f" matching {pattern!r} on the program's stderr:\n"
                                     f"{run.process.stderr()[-3000:]}")
            time.sleep(0.1)
