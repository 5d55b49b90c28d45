"""Events in the real engine: what the page emits reaches the listeners whose targets match, an
unlistened set costs the page nothing, the window's own events arrive in physical pixels, and a
page that listens for the close request on its window keeps that window open.

The pages count the delivery scripts the shell evaluates in them through the listener registry
(see pages/events_bridge.js) and report every delivery they receive.
"""

import time
import unittest

from events_reports import PageEvents, listeners, value
from harness import START_TIMEOUT, STEP_TIMEOUT, E2ETestCase

CASES_TIMEOUT = 90.0
EXIT_TIMEOUT = 30.0
CLOSE_EVENT = "bridge://close-requested"
EVENT_NAME_ERROR = ("Event name must include only alphanumeric characters, `-`, `/`, `:` "
                    "and `_`.")

ALL_LISTENERS = ["Any", "AnyLabel:main", "AnyLabel:other", "App", "Webview:main",
                 "WebviewWindow:main", "Window:main", "Window:other"]

# Emission target (or plain emit) -> the listeners of one event that receive it; the page has
# one listener per kind of target, labelled main or other.
TARGET_MATRIX = {
    "emit": ALL_LISTENERS,
    "Any": ALL_LISTENERS,
    "App": ["Any", "App"],
    "AnyLabel:main": ["Any", "AnyLabel:main", "Webview:main", "WebviewWindow:main",
                      "Window:main"],
    "Window:main": ["Any", "AnyLabel:main", "Window:main"],
    "Webview:main": ["Any", "AnyLabel:main", "Webview:main"],
    "WebviewWindow:main": ["Any", "AnyLabel:main", "WebviewWindow:main"],
    "AnyLabel:other": ["Any", "AnyLabel:other", "Window:other"],
    "Window:other": ["Any", "AnyLabel:other", "Window:other"],
}

PAYLOAD = {
    "text": "it's \"quoted\" \\ </script> \u2028\u2029 ü \N{GRINNING FACE}",
    "number": 1.5,
    "big": 9007199254740991,
    "list": [1, None, True, {"nested": "x"}],
    "empty": {},
}


def started_page(case: E2ETestCase, page: str, **env: str) -> PageEvents:
    run = case.start_program(page, env=case.program_env(**env) if env else None)
    hooked = case.wait_until_hooked(run)
    return PageEvents(case, run, hooked.query["doc"])


class PageEmissions(E2ETestCase):
    window_manager = False

    def test_emissions_reach_the_listeners_their_targets_match(self):
        page = started_page(self, "events_emissions.html")
        page.wait_for("cases-done", CASES_TIMEOUT)
        cases = {r.query["name"]: value(r) for r in self.service.reports("case", doc=page.doc)}
        for name, result in cases.items():
            self.assertNotIn("error", result, f"case {name}")

        with self.subTest("the page's registry is the one listen fills"):
            self.assertEqual({"registryCounted": True}, cases["registry"])

        with self.subTest("listen and emit"):
            result = cases["delivers"]
            self.assertEqual("number", result["idType"])
            self.assertEqual(0, result["id"], "the process's first listen")
            self.assertEqual([None, None], result["replies"])
            self.assertEqual([{"event": "e2e/basic", "payload": PAYLOAD, "id": result["id"]},
                              {"event": "e2e/basic", "payload": None, "id": result["id"]}],
                             result["got"])

        with self.subTest("event names"):
            result = cases["names"]
            other_scripts = "ключ/事件:٣_x-y"
            self.assertEqual([["", 0], [other_scripts, len(other_scripts)]], result["got"])
            for name, outcome in result["refused"].items():
                self.assertEqual({
                    "listen": f"invalid args `event` for command `listen`: {EVENT_NAME_ERROR}",
                    "emit": f"invalid args `event` for command `emit`: {EVENT_NAME_ERROR}",
                }, outcome, name)
            self.assertEqual(1, result["idStep"], "a refused listen took an event id")

        with self.subTest("target matching"):
            self.assertEqual(TARGET_MATRIX, cases["matrix"])

        with self.subTest("unlisten"):
            result = cases["unlisten"]
            self.assertEqual(None, result["reply"])
            self.assertEqual(["before"], result["got"])
            self.assertEqual(0, result["scriptsAfterUnlisten"],
                             "a delivery script ran for an event whose set is gone")
            self.assertTrue(result["entryKept"], "unlisten removed the page's entry")
            self.assertTrue(result["secondIsOther"], result["two"])

        with self.subTest("unregisterListener alone"):
            self.assertEqual({"scripts": 1, "got": [], "missingCallbackWarnings": 1},
                             cases["unregister-listener"])

        with self.subTest("no listener passes the filter"):
            self.assertEqual({"scripts": 1, "got": []}, cases["filtered-out"])


class WindowEvents(E2ETestCase):
    def test_focus_blur_resize_and_move_reach_the_window_listeners_in_physical_pixels(self):
        # At scale 2 logical and physical pixels differ: X sizes are physical.
        page = started_page(self, "events_window.html", GDK_SCALE="2")
        ready = value(page.wait_for("ready", START_TIMEOUT))
        self.assertEqual(2, ready["scale"], "the page does not run at scale 2")
        ids = ready["ids"]
        d = self.display
        window = page.run.main_window()

        def assert_ids(delivery):
            for entry in delivery["entries"]:
                self.assertEqual(ids[delivery["event"]][entry["listener"]], entry["id"], entry)

        with self.subTest("the page's own emission to Window main"):
            own = page.wait_for_delivery("bridge://focus", STEP_TIMEOUT,
                                         test=lambda x: x["payload"] == "from the page")
            self.assertEqual(["Any", "AnyLabel:main", "Window:main"], listeners(own))
            assert_ids(own)

        d.tool("xdotool", "windowactivate", str(window))
        d.wait(lambda: d.active_window() == window, STEP_TIMEOUT, "the window to be active")
        last = max([x["seq"] for x in page.deliveries()] or [0])

        with self.subTest("blur"):
            d.tool("xdotool", "windowminimize", str(window))
            blur = page.wait_for_delivery("bridge://blur", STEP_TIMEOUT,
                                          test=lambda x: x["seq"] > last)
            self.assertEqual(["Window:main"], listeners(blur))
            self.assertIsNone(blur["payload"])
            assert_ids(blur)
            last = blur["seq"]

        with self.subTest("focus"):
            d.tool("xdotool", "windowactivate", str(window))
            focus = page.wait_for_delivery("bridge://focus", STEP_TIMEOUT,
                                           test=lambda x: x["seq"] > last)
            # The shell's window event reaches Any and the window's own kinds, not AnyLabel.
            self.assertEqual(["Any", "WebviewWindow:main", "Window:main"], listeners(focus))
            self.assertIsNone(focus["payload"])
            assert_ids(focus)
            last = focus["seq"]

        with self.subTest("resize"):
            d.tool("xdotool", "windowsize", str(window), "900", "600")
            resize = page.wait_for_delivery(
                "bridge://resize", STEP_TIMEOUT,
                test=lambda x: x["seq"] > last and x["payload"] == {"width": 900, "height": 600})
            self.assertEqual((900, 600), d.geometry(window)[2:])
            self.assertEqual(["Any", "Window:main"], listeners(resize))
            assert_ids(resize)
            last = resize["seq"]

        with self.subTest("move"):
            # The client area goes to an even position: GTK 3 keeps positions in logical
            # pixels, so at scale 2 an odd physical position cannot be told exactly.
            left, _, top, _ = d.frame_extents(window)
            d.tool("xdotool", "windowmove", str(window), str(200 - left), str(160 - top))
            d.wait(lambda: d.geometry(window)[:2] == (200, 160), STEP_TIMEOUT,
                   "the window's client area to move to 200, 160")
            move = page.wait_for_delivery(
                "bridge://move", STEP_TIMEOUT,
                test=lambda m: m["seq"] > last and m["payload"] == {"x": 200, "y": 160})
            self.assertEqual(["WebviewWindow:main"], listeners(move))
            assert_ids(move)


class CloseRequest(E2ETestCase):
    tray = True

    def close_as_a_user(self, window: int) -> None:
        d = self.display
        d.tool("xdotool", "windowactivate", str(window))
        d.wait(lambda: d.active_window() == window, START_TIMEOUT, "the window to be active")
        d.key("alt+F4")  # openbox's close binding: WM_DELETE_WINDOW, as the close button sends

    def assert_still_open(self, page: PageEvents, window: int, since: float) -> None:
        self.wait_quiet(page.run, page.doc, since)
        self.assertEqual("Normal", self.display.wm_state(window))
        self.assertIn(window, self.display.client_windows())

    def test_a_window_listener_keeps_the_window_open_and_quit_still_ends_with_0(self):
        page = started_page(self, "events_close.html?listen=Window:main,Any")
        ids = value(page.wait_for("ready", START_TIMEOUT))["ids"]
        window = page.run.main_window()
        page.run.tray_icon()
        last = 0
        for attempt in (1, 2):
            with self.subTest(f"close {attempt}"):
                since = time.monotonic()
                self.close_as_a_user(window)
                delivery = page.wait_for_delivery(CLOSE_EVENT, STEP_TIMEOUT,
                                                  test=lambda x: x["seq"] > last)
                self.assertEqual(["Any", "Window:main"], listeners(delivery))
                self.assertIsNone(delivery["payload"])
                self.assertEqual(sorted(ids.values()),
                                 sorted(e["id"] for e in delivery["entries"]))
                last = delivery["seq"]
                self.assert_still_open(page, window, since)
        page.run.choose_from_tray_menu(1)
        self.assertEqual(0, page.run.wait_for_exit(EXIT_TIMEOUT), page.run.process.stderr())

    def test_other_listeners_do_not_keep_the_window_open(self):
        # WebviewWindow main keeps it open once, then unlistens; what is left (Any and the kinds
        # a window event does not reach) lets the next close through.
        page = started_page(self, "events_close.html?listen=Any,AnyLabel:main,Webview:main,App"
                                  ",Window:other&once=WebviewWindow:main")
        page.wait_for("ready", START_TIMEOUT)
        window = page.run.main_window()
        since = time.monotonic()
        self.close_as_a_user(window)
        delivery = page.wait_for_delivery(CLOSE_EVENT, STEP_TIMEOUT)
        self.assertEqual(["Any", "WebviewWindow:main"], listeners(delivery))
        self.assertIsNone(value(page.wait_for("unlistened", STEP_TIMEOUT)))
        self.assert_still_open(page, window, since)

        self.close_as_a_user(window)
        self.assertEqual(0, page.run.wait_for_exit(EXIT_TIMEOUT), page.run.process.stderr())
        self.assertNotIn(window, self.display.client_windows())


if __name__ == "__main__":
    unittest.main()
