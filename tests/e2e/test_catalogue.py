"""The rest of the page commands in the real engine: images made from pixels, the resource
table behind them, a menu the page builds and pops up, and a tray icon the page puts into the
notification area.

Each test is one run of the program on the bridge probe page (see bridge_probe.py); channel
messages reach the test as "channel" reports of the page.
"""

import json
import unittest

from bridge_probe import BridgeTestCase
from harness import STEP_TIMEOUT

PIXELS = [255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 1, 2, 3, 4]


def call(step_id: str, cmd: str, args: dict) -> dict:
    return {"id": step_id, "kind": "invoke", "cmd": cmd, "args": args}


def channel(name: str) -> dict:
    return {"id": "channel " + name, "kind": "channel", "name": name}


class ChannelReports:
    """The messages a page channel got, as the page reported them."""

    def __init__(self, case: BridgeTestCase, probe, name: str) -> None:
        self.case, self.probe, self.name = case, probe, name

    def messages(self) -> list:
        """In the order the channel sent them: each report is its own request, so reports can
        arrive out of order; the message index says where each belongs."""
        got = [json.loads(r.query["message"]) for r in self.probe.reports("channel")
               if r.query.get("name") == self.name]
        return sorted(got, key=lambda m: m.get("index", 0))

    def wait_for(self, predicate, what: str) -> list:
        def found(_log):
            self.case.assert_running(self.probe.run)
            got = self.messages()
            return got if predicate(got) else None
        return self.case.service.wait_for(found, STEP_TIMEOUT, what)


class Images(BridgeTestCase):
    def test_image_from_pixels_and_its_resource_id(self):
        steps = [
            call("new", "plugin:image|new", {"rgba": PIXELS, "width": 2, "height": 2}),
            call("size", "plugin:image|size", {"rid": 1}),
            call("rgba", "plugin:image|rgba", {"rid": 1}),
            call("wrong length", "plugin:image|new", {"rgba": [1, 2, 3], "width": 1, "height": 1}),
            call("from bytes", "plugin:image|from_bytes", {"bytes": [137, 80]}),
            call("close", "plugin:resources|close", {"rid": 1}),
            call("size after close", "plugin:image|size", {"rid": 1}),
        ]
        probe = self.open_probe("bridge_probe.html", steps)
        results = probe.wait_done()
        self.assertEqual(results["new"], {"outcome": "ok", "value": 1})
        self.assertEqual(results["size"], {"outcome": "ok", "value": {"width": 2, "height": 2}})
        self.assertEqual(results["rgba"], {"outcome": "ok", "value": PIXELS})
        self.assertEqual(results["wrong length"], {
            "outcome": "error",
            "value": "invalid RGBA image: 1 x 1 pixels need 4 bytes, but 3 were given"})
        self.assertEqual(results["from bytes"], {
            "outcome": "error", "value": "decoding images from bytes is not supported"})
        self.assertEqual(results["close"], {"outcome": "ok", "value": None})
        self.assertEqual(results["size after close"], {
            "outcome": "error", "value": "The resource id 1 is invalid."})


class Paths(BridgeTestCase):
    def test_path_commands_speak_this_systems_paths(self):
        steps = [
            call("normalize", "plugin:path|normalize", {"path": "a/./b/../c/"}),
            call("join", "plugin:path|join", {"paths": ["a/b/", "../c"]}),
            call("absolute", "plugin:path|is_absolute", {"path": "/etc"}),
            call("basename", "plugin:path|basename", {"path": "/v/k.json", "ext": ".json"}),
            call("no folder", "plugin:path|resolve_directory", {"directory": 19}),
            call("no code", "plugin:path|resolve_directory", {"directory": 24}),
        ]
        results = self.open_probe("bridge_probe.html", steps).wait_done()
        self.assertEqual(results["normalize"], {"outcome": "ok", "value": "a/c/"})
        self.assertEqual(results["join"], {"outcome": "ok", "value": "a/c"})
        self.assertEqual(results["absolute"], {"outcome": "ok", "value": True})
        self.assertEqual(results["basename"], {"outcome": "ok", "value": "k"})
        self.assertEqual(results["no folder"], {"outcome": "error", "value": "unknown path"})
        codes = ", ".join(str(n) for n in range(1, 24))
        self.assertEqual(results["no code"], {
            "outcome": "error",
            "value": "invalid args `directory` for command `resolve_directory`: invalid value: "
                     f"24, expected one of: {codes}"})


class Menus(BridgeTestCase):
    def test_page_menu_pops_up_and_reports_the_click(self):
        items = [{"kind": "MenuItem", "id": "lock", "text": "Lock vault", "handler": "$channel:item"},
                 {"kind": "MenuItem", "id": "sync", "text": "Sync now"}]
        steps = [
            channel("item"),
            call("new", "plugin:menu|new",
                 {"kind": "Menu", "options": {"id": "page-menu", "items": items}}),
            call("popup", "plugin:menu|popup",
                 {"rid": 1, "kind": "Menu", "at": {"Physical": {"x": 200, "y": 150}}}),
        ]
        probe = self.open_probe("bridge_probe.html", steps)
        results = probe.wait_done()
        self.assertEqual(results["new"], {"outcome": "ok", "value": [1, "page-menu"]})
        self.assertEqual(results["popup"], {"outcome": "ok", "value": None})
        run, d = probe.run, self.display
        menu = run.wait_for_popup("POPUP_MENU")
        x, y, w, h = d.geometry(menu)
        d.click(x + w // 2, y + h // 4)  # the first of two equally tall entries
        reports = ChannelReports(self, probe, "item")
        got = reports.wait_for(lambda m: len(m) >= 1, "the click on the item's channel")
        self.assertEqual(got[0], {"message": "lock", "index": 0})


def icon_pixels(size: int) -> list[int]:
    return [255, 64, 0, 255] * (size * size)


class PageTrays(BridgeTestCase):
    tray = True

    def docked_icons(self, run) -> list[int]:
        d = self.display
        mine = set(d.mapped_windows_of(run.pid))
        return [w for w in d.children(self.trayer) if w in mine]

    def test_page_tray_docks_reports_clicks_and_goes(self):
        options = {"id": "page-tray", "tooltip": "Page tray",
                   "icon": {"rgba": icon_pixels(16), "width": 16, "height": 16}}
        steps = [
            {"id": "start", "kind": "click"},
            channel("tray"),
            call("new", "plugin:tray|new", {"options": options, "handler": "$channel:tray"}),
            call("found", "plugin:tray|get_by_id", {"id": "page-tray"}),
            {"id": "again", "kind": "click"},
            call("remove", "plugin:tray|remove_by_id", {"id": "page-tray"}),
            call("remove twice", "plugin:tray|remove_by_id", {"id": "page-tray"}),
        ]
        probe = self.open_probe("bridge_probe.html", steps)
        run, d = probe.run, self.display
        shell_icon = run.tray_icon()
        self.click_page(run)
        results = probe.wait_done(until="found")
        self.assertEqual(results["new"], {"outcome": "ok", "value": [1, "page-tray"]})
        self.assertEqual(results["found"], {"outcome": "ok", "value": 1})
        page_icon = d.wait(lambda: next((w for w in self.docked_icons(run) if w != shell_icon),
                                        None), STEP_TIMEOUT, "the page's icon to dock")

        x, y, w, h = d.geometry(page_icon)
        d.click(x + w // 2, y + h // 2, 3)  # right: the page's icon has no menu to open
        reports = ChannelReports(self, probe, "tray")
        clicks = reports.wait_for(
            lambda m: sum(1 for e in m if e["message"]["type"] == "Click") >= 2,
            "a press and a release on the tray channel")
        kinds = [(e["message"]["type"], e["message"].get("button"), e["message"].get("buttonState"))
                 for e in clicks if e["message"]["type"] == "Click"]
        self.assertEqual(kinds[:2], [("Click", "Right", "Down"), ("Click", "Right", "Up")])
        first = next(e["message"] for e in clicks if e["message"]["type"] == "Click")
        self.assertEqual(first["id"], "page-tray")
        self.assertEqual(set(first["rect"]), {"position", "size"})

        self.click_page(run)
        results = probe.wait_done()
        self.assertEqual(results["remove"], {"outcome": "ok", "value": None})
        self.assertEqual(results["remove twice"], {
            "outcome": "error", "value": "Can't find a tray associated with this id: page-tray"})
        d.wait(lambda: page_icon not in self.docked_icons(run), STEP_TIMEOUT,
               "the page's icon to leave the tray")
        self.assertIn(shell_icon, self.docked_icons(run))


if __name__ == "__main__":
    unittest.main()
