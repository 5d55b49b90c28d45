"""Reading what the event pages report (pages/events_bridge.js).

A page sends its values as JSON text in the query field `json`. Listener callbacks made with
events.reporting() send one report 'delivery' per delivery script: {seq, event, payload,
entries: [{listener, id}]}, where seq counts the page's deliveries in the order they ran.
"""

from __future__ import annotations

import json

from harness import E2ETestCase, ProgramRun


def value(report) -> object:
    return json.loads(report.query["json"])


def listeners(delivery: dict) -> list[str]:
    """The names of the listeners that one delivery reached, sorted."""
    return sorted(entry["listener"] for entry in delivery["entries"])


class PageEvents:
    """What one document of an event page reported."""

    def __init__(self, case: E2ETestCase, run: ProgramRun, doc: str) -> None:
        self.case = case
        self.run = run
        self.doc = doc

    def wait_for(self, ev: str, timeout: float, **match: str):
        def found(log):
            self.case.assert_running(self.run)
            self._fail_on_page_error(log)
            return next((r for r in log if r.event == ev and r.query.get("doc") == self.doc
                         and all(r.query.get(k) == v for k, v in match.items())), None)
        return self.case.service.wait_for(found, timeout, f"the page's report '{ev}'")

    def _fail_on_page_error(self, log) -> None:
        failed = next((r for r in log if r.event == "failed" and r.query.get("doc") == self.doc),
                      None)
        if failed is not None:
            raise AssertionError(f"the page failed: {value(failed)}")

    def deliveries(self, event: str | None = None, log=None) -> list[dict]:
        """Deliveries of `event` (all when None) reported so far, in the page's order."""
        log = self.case.service.requests() if log is None else log
        found = [value(r) for r in log if r.event == "delivery" and r.query.get("doc") == self.doc
                 and (event is None or r.query.get("event") == event)]
        return sorted(found, key=lambda d: d["seq"])

    def wait_for_delivery(self, event: str, timeout: float,
                          test=lambda delivery: True) -> dict:
        """The first delivery of `event` (in the page's order) that passes `test`."""
        def found(log):
            self.case.assert_running(self.run)
            self._fail_on_page_error(log)
            return next((d for d in self.deliveries(event, log) if test(d)), None)
        return self.case.service.wait_for(found, timeout, f"a delivery of {event} to the page")

