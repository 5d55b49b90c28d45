"""The page bridge in the real engine: what a page of the service, a page of a sub-domain and a
page whose security policy blocks the "ipc" scheme get from `__BRIDGE_INTERNALS__.invoke`, what
raw requests to the scheme get, what the page finds on `window`, that the invoke key stays out
of page code's reach and off standard error, that drag regions toggle maximisation, and that no
request body a page can send brings the program down.

Each test is one run of the program; a test page runs a plan of steps (see bridge_probe.py and
pages/bridge_probe.js) and reports what it saw.
"""

import json
import re
import unittest

from bridge_probe import VERSION, Z85_KEY, BridgeTestCase, ordered, plan_page
from harness import CLIENT_SIZE, SCREEN, STEP_TIMEOUT, WINDOW_TITLE

FALLBACK_WARNING = ("IPC custom protocol failed, Bridge will now use the postMessage interface "
                    "instead")
NOT_FOUND = "Command {} not found"
DROPPED_LINE = 'bridge: dropped "{}": an invoke key of {} bytes is not this process\'s key'
NOT_ALLOWED = "Command {} not allowed by ACL"
# What the bridge puts on window, as bridge_probe.js lists them.
GLOBALS = ("isBridge", "__BRIDGE_INTERNALS__", "ipc", "__internal_unstable_listeners_function_id__",
           "__BRIDGE_EVENT_PLUGIN_INTERNALS__")
ENDPOINT = "ipc://localhost/plugin%3Aapp%7Cversion"

# Keys a page makes up (20 characters of the key alphabet, like a real one). Standard error
# names their length only: no key-shaped text may ever appear there.
KEY_OVER_PROTOCOL = "ProbeKeyOverProtocol"
KEY_OVER_POSTS = "ProbeKeyOverPostMsg."
KEY_WITH_BLOB = "ProbeKeyWithBlobBody"

# What a page of the service gets for every admitted app, window and web view command that
# leaves the window as it is. Values that depend on the desktop are filled in by the test.
APP_COMMANDS = [
    ("plugin:app|version", "ok", "1.0.6"),
    ("plugin:app|name", "ok", "Keymoor"),
    ("plugin:app|identifier", "ok", "com.brightfen.keymoordesk"),
    ("plugin:app|bridge_version", "ok", "2.10.3"),
    # Only an installer's packaging step writes a package kind; the Linux build is none.
    ("plugin:app|bundle_type", "ok", None),
    ("plugin:app|register_listener", "error", NOT_FOUND.format("register_listener")),
    ("plugin:app|remove_listener", "error", NOT_FOUND.format("remove_listener")),
]
WINDOW_FLAGS = {
    "is_always_on_top": False, "is_closable": True, "is_decorated": True, "is_enabled": True,
    "is_focused": True, "is_fullscreen": False, "is_maximizable": True, "is_maximized": False,
    "is_minimizable": True, "is_minimized": False, "is_resizable": True, "is_visible": True,
}
WINDOW_SHAPED = ["inner_position", "outer_position", "inner_size", "outer_size", "scale_factor",
                 "cursor_position", "current_monitor", "primary_monitor", "available_monitors",
                 "title", "theme", "get_all_windows"]
WEBVIEW_COMMANDS = [
    ("plugin:webview|webview_position", "ok", [("x", 0), ("y", 0)]),
    ("plugin:webview|webview_size", "ok", [("width", CLIENT_SIZE[0]), ("height", CLIENT_SIZE[1])]),
    ("plugin:webview|get_all_webviews", "ok", [[("window_label", "main"), ("label", "main")]]),
    ("plugin:webview|internal_toggle_devtools", "error", NOT_FOUND.format("internal_toggle_devtools")),
]
MONITOR_FROM_POINT = "plugin:window|monitor_from_point"
MISSING_X = ("invalid args `x` for command `monitor_from_point`: "
             "command monitor_from_point missing required key x")
# Calls whose arguments or names decide the answer: (id, command, args or absent, outcome, value).
ABSENT = object()
ARGUMENT_CASES = [
    ("bytes payload", MONITOR_FROM_POINT, [1, 2], "error",
     "invalid args `label` for command `monitor_from_point`: command monitor_from_point expected "
     "a value for key label but the IPC call used a bytes payload"),
    ("label main", "plugin:window|title", {"label": "main"}, "ok", WINDOW_TITLE),
    ("label empty", "plugin:window|title", {"label": ""}, "ok", WINDOW_TITLE),
    ("label null", "plugin:window|title", {"label": None}, "ok", WINDOW_TITLE),
    ("label in other case", "plugin:window|title", {"label": "Main"}, "error", "window not found"),
    ("webview label", "plugin:webview|webview_size", {"label": "other"}, "error",
     "webview not found"),
    ("label not a string", "plugin:window|title", {"label": 7}, "error",
     "invalid args `label` for command `title`: type must be string, but is number"),
    ("point outside every monitor", MONITOR_FROM_POINT, {"x": -5, "y": 10}, "ok", None),
    ("forged key in the options", VERSION, {}, "ok", "1.0.6"),
    ("not admitted", "plugin:window|set_title", {"title": "x"}, "error",
     NOT_ALLOWED.format("plugin:window|set_title")),
    ("shell execute", "plugin:shell|execute", {}, "error", NOT_ALLOWED.format("plugin:shell|execute")),
    ("unknown plug-in", "plugin:nothing|here", {}, "error", NOT_ALLOWED.format("plugin:nothing|here")),
    ("open with a trailing piece", "plugin:shell|open|x", {}, "error",
     NOT_ALLOWED.format("plugin:shell|open|x")),
    ("no plug-in prefix", "version", {}, "error", NOT_FOUND.format("version")),
    ("channel data never queued", "plugin:__BRIDGE_CHANNEL__|fetch", None, "error",
     "data not found"),
    ("channel fetch without id", "plugin:__BRIDGE_CHANNEL__|fetch", None, "error",
     "missing channel id header"),
]
OPTIONS = {
    "forged key in the options": {"headers": {"Bridge-Invoke-Key": KEY_OVER_PROTOCOL}},
    "channel data never queued": {"headers": {"Bridge-Channel-Id": "4294967295"}},
}

# Raw requests to the endpoint that a page can make without the invoke key, and the answer
# (status, body). A made-up key passes the decoder's own checks, so every later check is
# reachable; such a request, when it decodes, gets an answer the page cannot read (see the
# made-up key cases).
WRONG = {"Bridge-Invoke-Key": KEY_OVER_PROTOCOL}
IDS = {"Bridge-Callback": "1", "Bridge-Error": "2"}
DECODING_CASES = [
    ("GET", "GET", {}, 405, "only POST and OPTIONS are allowed"),
    ("PUT", "PUT", {}, 405, "only POST and OPTIONS are allowed"),
    ("OPTIONS", "OPTIONS", {}, 200, ""),
    ("no key", "POST", {}, 500, "missing Bridge-Invoke-Key header"),
    ("no key, json", "POST", {"Content-Type": "application/json"}, 500,
     "missing Bridge-Invoke-Key header"),
    ("content type first", "POST", {"Content-Type": "nonsense", **WRONG, **IDS}, 500,
     "unknown content type"),
    ("key not visible text", "POST", {"Bridge-Invoke-Key": "caf\u00e9"}, 500,
     "Bridge invoke key header value must be a string"),
    ("no callback id", "POST", {**WRONG, "Bridge-Error": "2"}, 500,
     "missing Bridge-Callback header"),
    ("callback -1", "POST", {**WRONG, "Bridge-Callback": "-1", "Bridge-Error": "2"}, 500,
     "Bridge callback header value must be a numeric string"),
    ("callback +", "POST", {**WRONG, "Bridge-Callback": "+", "Bridge-Error": "2"}, 500,
     "Bridge callback header value must be a numeric string"),
    ("callback empty", "POST", {**WRONG, "Bridge-Callback": "", "Bridge-Error": "2"}, 500,
     "Bridge callback header value must be a numeric string"),
    ("callback 2^32", "POST", {**WRONG, "Bridge-Callback": "4294967296", "Bridge-Error": "2"},
     500, "Bridge callback header value must be a numeric string"),
    ("callback +0, no error id", "POST", {**WRONG, "Bridge-Callback": "+0"}, 500,
     "missing Bridge-Error header"),
    ("error id not numeric", "POST", {**WRONG, "Bridge-Callback": "0", "Bridge-Error": "x"},
     500, "Bridge error header value must be a numeric string"),
    ("text/plain", "POST", {**WRONG, "Bridge-Callback": "4294967295", "Bridge-Error": "0",
                            "Content-Type": "text/plain"}, 500,
     "content type text/plain is not implemented"),
]


def invoke_step(step_id: str, cmd: str, args=ABSENT, options=None) -> dict:
    step = {"id": step_id, "kind": "invoke", "cmd": cmd}
    if args is not ABSENT:
        step["args"] = args
        if options is not None:
            step["options"] = options
    return step


def posted(step_id: str, cmd: str, key: str | None, **extra) -> dict:
    """A step that posts a bridge message with `key` (none: without the member) straight to
    window.ipc, with callbacks of the page that must never be called."""
    message = {"cmd": cmd, "payload": {}, "options": None} | extra
    if key is not None:
        message["__BRIDGE_INVOKE_KEY__"] = key
    return {"id": step_id, "kind": "post", "message": message}


class Bridge(BridgeTestCase):

    def assert_call(self, results: dict, step_id: str, outcome: str, value) -> None:
        with self.subTest(step_id):
            self.assertEqual({"outcome": outcome, "value": value}, results[step_id])

    def assert_ordered(self, probe, step_id: str, value) -> None:
        """The reply's members come in this order."""
        with self.subTest(step_id):
            self.assertEqual({"outcome": "ok", "value": value},
                             dict(ordered(probe.raw_result(step_id))))

    def test_service_page_sub_domain_and_raw_requests(self):
        steps = [{"id": "start", "kind": "click"}]
        steps += [invoke_step(cmd, cmd) for cmd, _, _ in APP_COMMANDS + WEBVIEW_COMMANDS]
        steps += [invoke_step(name, "plugin:window|" + name) for name in WINDOW_SHAPED]
        steps += [invoke_step(name, "plugin:window|" + name) for name in WINDOW_FLAGS]
        steps += [invoke_step("point", MONITOR_FROM_POINT, {"x": 10, "y": 10})]
        steps += [invoke_step(case, cmd, args, OPTIONS.get(case))
                  for case, cmd, args, _, _ in ARGUMENT_CASES]
        # Synchronous and asynchronous commands and a refusal, all in flight at once: each
        # call gets its own answer, whatever order they come in.
        together = [(VERSION, {"outcome": "ok", "value": "1.0.6"}),
                    ("plugin:window|title", {"outcome": "ok", "value": WINDOW_TITLE}),
                    ("plugin:window|is_visible", {"outcome": "ok", "value": True}),
                    ("plugin:window|set_title",
                     {"outcome": "error", "value": NOT_ALLOWED.format("plugin:window|set_title")}),
                    ("plugin:app|name", {"outcome": "ok", "value": "Keymoor"}),
                    ("plugin:webview|get_all_webviews",
                     {"outcome": "ok", "value": [{"window_label": "main", "label": "main"}]}),
                    ("plugin:window|get_all_windows", {"outcome": "ok", "value": ["main"]}),
                    ("plugin:window|theme", {"outcome": "ok", "value": "light"})] * 4
        steps += [{"id": "together", "kind": "parallel",
                   "calls": [invoke_step(cmd, cmd) for cmd, _ in together]}]
        steps += [
            # The arguments error alone cannot tell {} from null; what was serialised can.
            {"id": "no payload", "kind": "sent", "cmd": MONITOR_FROM_POINT},
            {"id": "payload null", "kind": "sent", "cmd": MONITOR_FROM_POINT, "args": None},
            {"id": "descriptors", "kind": "descriptors"},
            {"id": "callbacks after success", "kind": "callbacks", "cmd": VERSION},
            {"id": "callbacks after failure", "kind": "callbacks", "cmd": "plugin:window|set_title"},
            # With the page's own header under the key's name, sent while the page has replaced
            # the built-ins a sender might compare names with.
            {"id": "hooks", "kind": "hooks", "cmd": VERSION, "args": {"a": [1]},
             "options": {"headers": {"bridge-invoke-key": "MARK"}}},
            {"id": "globals", "kind": "globals"},
            {"id": "credentials", "kind": "fetch", "credentials": "include"},
        ]
        steps += [{"id": case, "kind": "fetch", "method": method, "headers": headers}
                  for case, method, headers, _, _ in DECODING_CASES]
        # A made-up key over either transport: the request fails as on a network error, the
        # posted calls stay pending. A posted text that does not end with the process's key is
        # dropped unread, so a bad header behind a made-up key is never looked at, and text
        # that is no bridge message gets no answer on the console either.
        steps += [
            {"id": "wrong key over the protocol", "kind": "fetch",
             "headers": {**WRONG, **IDS, "Content-Type": "application/json"}, "body": "{}"},
            posted("wrong key over posts", VERSION, KEY_OVER_POSTS),
            posted("no key over posts", VERSION, None),
            posted("bad header", VERSION, KEY_OVER_POSTS, options={"headers": {"Bad Name": "v"}}),
            {"id": "not a message", "kind": "post", "text": "not json"},
            invoke_step("still answering", VERSION),
            {"id": "console", "kind": "seen"},
            {"id": "to the sub-domain", "kind": "click"},
        ]
        # Remote documents get none of the bridge: not its globals, not the key.
        sub_domain = [
            {"id": "globals", "kind": "globals"},
            {"id": "to another port", "kind": "navigate", "url": "http://keymoor.test:8080/pages/"
             + plan_page("bridge_probe.html", [{"id": "globals", "kind": "globals"}])},
        ]
        steps.append({"id": "navigate", "kind": "navigate",
                      "url": "http://a.keymoor.test/pages/" + plan_page("bridge_probe.html", sub_domain)})

        probe = self.open_probe("bridge_probe.html", steps)
        window = probe.run.main_window()
        click_at = (CLIENT_SIZE[0] // 2, CLIENT_SIZE[1] // 2)
        self.click_page(probe.run, *click_at)
        results = probe.wait_done(until="console")
        d = self.display
        x, y, width, height = d.geometry(window)
        left, right, top, bottom = d.frame_extents(window)
        area_x, area_y, area_width, area_height = d.work_area()
        # The one screen of the display; its name is whatever the display server calls it.
        name = results["current_monitor"]["value"]["name"]
        monitor = [("name", name),
                   ("size", [("width", SCREEN[0]), ("height", SCREEN[1])]),
                   ("position", [("x", 0), ("y", 0)]),
                   ("workArea", [("position", [("x", area_x), ("y", area_y)]),
                                 ("size", [("width", area_width), ("height", area_height)])]),
                   ("scaleFactor", 1)]

        for cmd, outcome, value in APP_COMMANDS:
            self.assert_call(results, cmd, outcome, value)
        for cmd, outcome, value in WEBVIEW_COMMANDS:
            if outcome == "ok":
                self.assert_ordered(probe, cmd, value)
            else:
                self.assert_call(results, cmd, outcome, value)
        window_values = {
            "inner_position": [("x", x), ("y", y)],
            "outer_position": [("x", x - left), ("y", y - top)],
            "inner_size": [("width", width), ("height", height)],
            "outer_size": [("width", width + left + right), ("height", height + top + bottom)],
            "scale_factor": 1,
            "cursor_position": [("x", x + click_at[0]), ("y", y + click_at[1])],
            "current_monitor": monitor,
            "primary_monitor": monitor,
            "available_monitors": [monitor],
            "title": WINDOW_TITLE,
            "theme": "light",
            "get_all_windows": ["main"],
        }
        self.assertEqual(CLIENT_SIZE, (width, height))
        for name, value in window_values.items():
            self.assert_ordered(probe, name, value)
        self.assert_ordered(probe, "point", monitor)
        with self.subTest("monitor name"):
            self.assertIsInstance(name, (str, type(None)))
        for name, value in WINDOW_FLAGS.items():
            self.assert_call(results, name, "ok", value)
        for case, _, _, outcome, value in ARGUMENT_CASES:
            self.assert_call(results, case, outcome, value)

        with self.subTest("calls in flight together"):
            self.assertEqual({"outcome": "ok", "value": [answer for _, answer in together]},
                             results["together"])
        with self.subTest("invoke without a payload sends {}, with null sends null"):
            self.assertEqual({"outcome": "error", "value": MISSING_X,
                              "written": [{"tag": "[object Object]", "keys": []}]},
                             results["no payload"])
            self.assertEqual({"outcome": "error", "value": MISSING_X, "written": []},
                             results["payload null"])
        self.check_descriptors(results["descriptors"]["value"])
        for case in ("callbacks after success", "callbacks after failure"):
            with self.subTest(case):
                found = results[case]
                self.assertEqual((2, 0, 0), (found["addedWhilePending"], found["leftAfterReply"],
                                             found["sizeAfter"]), found)
        with self.subTest("page code never sees the key"):
            self.assertEqual("ok", results["hooks"]["outcome"], results["hooks"])
            self.assertEqual([], results["hooks"]["keys"])
        with self.subTest("access-control-allow-origin is *, which credentials refuse"):
            self.assertEqual({"outcome": "failed", "value": "TypeError: Load failed"},
                             results["credentials"])
        for case, _, _, status, body in DECODING_CASES:
            with self.subTest(case):
                kind = "text/plain" if status != 200 else None
                self.assertEqual({"outcome": "response", "status": status, "contentType": kind,
                                  "bridgeResponse": None, "body": body}, results[case])

        # Made-up keys: the request fails, the posted calls stay pending, and standard error
        # has one line for each, naming the length of the key received and no key at all.
        run = probe.run
        self.assert_call(results, "still answering", "ok", "1.0.6")
        with self.subTest("a made-up key over the protocol gets an answer the page cannot read"):
            self.assertEqual({"outcome": "failed", "value": "TypeError: Load failed"},
                             results["wrong key over the protocol"])
        self.wait_for_stderr(run, "invoke key", 5)
        since = max(r.at for r in probe.reports("step"))
        self.wait_quiet(run, probe.doc, since)
        with self.subTest("made-up keys"):
            self.assertEqual({}, probe.settled())
            self.assertEqual([], Z85_KEY.findall(run.process.stderr()))
            self.assertEqual([DROPPED_LINE.format(VERSION, 20), DROPPED_LINE.format("", 20),
                              DROPPED_LINE.format("", 0), DROPPED_LINE.format("", 20),
                              DROPPED_LINE.format("", 0)],
                             self.stderr_lines(run, "invoke key"))
        with self.subTest("posted texts without the key get no answer on the console"):
            self.assertEqual({"warnings": [], "errors": []},
                             {k: results["console"]["value"][k] for k in ("warnings", "errors")})

        # A page of a sub-domain, then one of another port of the service: what the service's
        # own document has on window, without the bridge's globals.
        service_globals = results["globals"]["value"]
        self.assertEqual(sorted(GLOBALS), sorted(service_globals["bridge"]))
        remote_own = [name for name in service_globals["own"] if name not in GLOBALS]
        since = self.click_page(run)
        sub = self.open_probe("bridge_probe.html", sub_domain, host="a.keymoor.test", run=run,
                              since=since)
        port = self.open_probe("bridge_probe.html", [], host="keymoor.test", run=run,
                               since=since)
        for name, probe_of in (("sub-domain", sub), ("another port", port)):
            with self.subTest(f"a page of {name} has no bridge"):
                found = probe_of.wait_for_step("globals")
                self.assertEqual({"outcome": "ok", "value": {"own": remote_own, "bridge": []}},
                                 found)

    def test_blocked_protocol_falls_back_to_posted_messages(self):
        # The first calls are all sent before any of them fails; each is sent again as a
        # posted message, and the page warns once.
        first = [invoke_step(cmd, cmd) for cmd in (
            VERSION, "plugin:window|title", "plugin:window|get_all_windows",
            "plugin:window|set_title", "plugin:webview|get_all_webviews")]
        # A name whose not-found reply is longer than the literal limit of a reply script and
        # holds every character a script literal has to take care of.
        long_name = {"cmd": "x", "repeat": {"unit": "'\\\"\u00e9\u2028</script>", "times": 700}}
        steps = [
            {"id": "first calls", "kind": "parallel", "calls": first},
            invoke_step("afterwards", "plugin:window|inner_size", {"label": "main"}),
            {"id": "long reply", "kind": "long", **long_name, "args": {},
             "expect": NOT_FOUND.format("{cmd}")},
            invoke_step("channel data never queued", "plugin:__BRIDGE_CHANNEL__|fetch", None,
                        {"headers": {"Bridge-Channel-Id": "4294967295"}}),
            invoke_step("channel fetch without id", "plugin:__BRIDGE_CHANNEL__|fetch", None),
            invoke_step("bytes payload", MONITOR_FROM_POINT, [1, 2]),
            {"id": "callbacks after success", "kind": "callbacks", "cmd": VERSION},
            {"id": "callbacks after failure", "kind": "callbacks", "cmd": "plugin:window|set_title"},
            {"id": "hooks", "kind": "hooks", "cmd": VERSION, "args": {"a": [1]}},
            {"id": "console", "kind": "seen", "atLeast": {"warnings": 1}},
        ]
        probe = self.open_probe("bridge_blocked.html", steps)
        results = probe.wait_done()

        with self.subTest("first calls"):
            self.assertEqual({"outcome": "ok", "value": [
                {"outcome": "ok", "value": "1.0.6"}, {"outcome": "ok", "value": WINDOW_TITLE},
                {"outcome": "ok", "value": ["main"]},
                {"outcome": "error", "value": NOT_ALLOWED.format("plugin:window|set_title")},
                {"outcome": "ok", "value": [{"window_label": "main", "label": "main"}]},
            ]}, results["first calls"])
        self.assert_ordered(probe, "afterwards", [("width", CLIENT_SIZE[0]),
                                                   ("height", CLIENT_SIZE[1])])
        with self.subTest("long reply"):
            reply = NOT_FOUND.format(long_name["cmd"] + long_name["repeat"]["unit"]
                                     * long_name["repeat"]["times"])
            self.assertGreater(len(json.dumps(reply, ensure_ascii=False).encode()), 10240)
            self.assertEqual({"outcome": "error", "matches": True, "length": len(reply)},
                             results["long reply"])
        self.assert_call(results, "channel data never queued", "error", "data not found")
        self.assert_call(results, "channel fetch without id", "error", "missing channel id header")
        # A posted message carries its payload as JSON: an array is no bytes payload here.
        self.assert_call(results, "bytes payload", "error", MISSING_X)
        for case in ("callbacks after success", "callbacks after failure"):
            with self.subTest(case):
                found = results[case]
                self.assertEqual((2, 0, 0), (found["addedWhilePending"], found["leftAfterReply"],
                                             found["sizeAfter"]), found)
        with self.subTest("page code never sees the key"):
            self.assertEqual("ok", results["hooks"]["outcome"], results["hooks"])
            self.assertEqual([], results["hooks"]["keys"])
        with self.subTest("one warning, and only the first calls tried the protocol"):
            seen = results["console"]["value"]
            self.assertEqual(1, len(seen["warnings"]), seen["warnings"])
            self.assertTrue(seen["warnings"][0].startswith(FALLBACK_WARNING + " "), seen)
            self.assertEqual(len(first), len(seen["violations"]), seen["violations"])
            for violation in seen["violations"]:
                self.assertEqual("connect-src", violation["directive"])
                self.assertTrue(violation["blocked"].startswith("ipc"), violation)
            self.assertEqual([], seen["errors"])
        self.assertEqual([], self.stderr_lines(probe.run, "bridge|invoke key"))

    def test_drag_region_and_request_bodies(self):
        toggle = "plugin:window|internal_toggle_maximize"
        steps = [
            {"id": "after the drag clicks", "kind": "click"},
            {"id": "refused drags", "kind": "seen", "atLeast": {"unhandled": 3}},
            invoke_step("maximise", toggle),
            {"id": "then", "kind": "click"},
            invoke_step("restore", toggle),
            # Request bodies that the engine can only hand over by crashing the program.
            {"id": "blob without key", "kind": "fetch", "body": "blob"},
            {"id": "file without key", "kind": "fetch", "body": "file"},
            {"id": "form without key", "kind": "fetch", "body": "form-blob"},
            {"id": "blob with a made-up key", "kind": "fetch", "body": "blob",
             "headers": {"Bridge-Invoke-Key": KEY_WITH_BLOB, **IDS}},
            {"id": "file with a made-up key", "kind": "fetch", "body": "file",
             "headers": {"Bridge-Invoke-Key": KEY_WITH_BLOB, **IDS}},
            {"id": "form with a made-up key", "kind": "fetch", "body": "form-blob",
             "headers": {"Bridge-Invoke-Key": KEY_WITH_BLOB, **IDS}},
            {"id": "worker", "kind": "worker", "bodies": ["blob", "file", "form-blob"]},
            # The bridge's own requests carry the key and so have their bodies read: page code
            # must not be able to make them carry a Blob.
            {"id": "blob payload", "kind": "invoke", "cmd": VERSION, "payloadKind": "blob"},
            {"id": "blob passing for a byte buffer", "kind": "invoke", "cmd": VERSION,
             "payloadKind": "blob-as-buffer"},
            {"id": "form while anything passes for a byte buffer", "kind": "invoke",
             "cmd": VERSION, "payloadKind": "form-as-buffer"},
            {"id": "array while Uint8Array makes blobs", "kind": "invoke", "cmd": VERSION,
             "payloadKind": "forged-bytes"},
            invoke_step("still answering", "plugin:window|is_maximized"),
        ]
        probe = self.open_probe("bridge_probe.html", steps)
        run, d = probe.run, self.display
        window = run.main_window()
        # Presses further apart than the engine's double-click distance start a new count.
        bars = iter([(300, 40), (900, 40), (600, 40)])

        def maximised() -> bool:
            state = d.net_wm_state(window)
            return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state

        def click_bar(repeat: int) -> None:
            x, y, _, _ = d.geometry(window)
            at = next(bars)
            d.click(x + at[0], y + at[1], repeat=repeat)

        with self.subTest("a double click on the drag region maximises"):
            click_bar(2)
            d.wait(maximised, STEP_TIMEOUT, "the window to be maximised")
        with self.subTest("and another one restores"):
            click_bar(2)
            d.wait(lambda: not maximised(), STEP_TIMEOUT, "the window to be restored")
            d.wait(lambda: d.geometry(window)[2:] == CLIENT_SIZE, STEP_TIMEOUT,
                   "the window's own size again")
        click_bar(1)  # a single click asks to drag, which is not admitted
        self.click_page(run)
        refused = probe.wait_for_step("refused drags")
        with self.subTest("single clicks ask for start_dragging, which is refused"):
            self.assertEqual("ok", refused["outcome"], refused)
            self.assertEqual({NOT_ALLOWED.format("plugin:window|start_dragging")},
                             set(refused["value"]["unhandled"]))

        self.assertEqual({"outcome": "ok", "value": None}, probe.wait_for_step("maximise"))
        d.wait(maximised, STEP_TIMEOUT, "the window to be maximised by the command")
        self.click_page(run)
        self.assertEqual({"outcome": "ok", "value": None}, probe.wait_for_step("restore"))
        d.wait(lambda: not maximised(), STEP_TIMEOUT, "the window to be restored by the command")

        results = probe.wait_done()
        missing_key = {"outcome": "response", "status": 500, "contentType": "text/plain",
                       "bridgeResponse": None, "body": "missing Bridge-Invoke-Key header"}
        for case in ("blob without key", "file without key", "form without key"):
            with self.subTest(case):
                self.assertEqual(missing_key, results[case])
        with self.subTest("from a worker"):
            self.assertEqual({"outcome": "ok", "value": [
                [kind, 500, "missing Bridge-Invoke-Key header"]
                for kind in ("blob", "file", "form-blob")]}, results["worker"])
        for case in ("blob with a made-up key", "file with a made-up key"):
            with self.subTest(case):
                self.assertEqual({"outcome": "failed", "value": "TypeError: Load failed"},
                                 results[case])
        with self.subTest("form with a made-up key"):
            found = results["form with a made-up key"]
            self.assertEqual(missing_key, found | {"body": missing_key["body"]})
            self.assertRegex(found["body"],
                             r"^content type multipart/form-data\b.* is not implemented$")
        for case in ("blob payload", "blob passing for a byte buffer",
                     "form while anything passes for a byte buffer",
                     "array while Uint8Array makes blobs"):
            self.assert_call(results, case, "ok", "1.0.6")
        self.assert_call(results, "still answering", "ok", False)
        self.wait_for_stderr(run, "invoke key", count=2)
        self.wait_quiet(run, probe.doc, max(r.at for r in probe.reports("step")))
        self.assertEqual({}, probe.settled())
        self.assertEqual([DROPPED_LINE.format(VERSION, len(KEY_WITH_BLOB))] * 2,
                         self.stderr_lines(run, "invoke key"))

    def check_descriptors(self, found: dict) -> None:
        sealed = {"writable": False, "enumerable": False, "configurable": False}
        with self.subTest("globals"):
            self.assertEqual({"isBridge": sealed | {"type": "boolean"},
                              "__BRIDGE_INTERNALS__": sealed | {"type": "object"},
                              "ipc": sealed | {"type": "object"},
                              "__internal_unstable_listeners_function_id__":
                                  sealed | {"type": "function"},
                              "__BRIDGE_EVENT_PLUGIN_INTERNALS__": sealed | {"type": "object"}},
                             found["globals"])
        with self.subTest("members"):
            members = {name: sealed | {"type": "function"} for name in (
                "postMessage", "ipc", "convertFileSrc", "transformCallback",
                "unregisterCallback", "runCallback", "invoke")}
            members |= {name: sealed | {"type": "object"}
                        for name in ("metadata", "__BRIDGE_PATTERN__", "callbacks")}
            members["plugins"] = {"writable": True, "enumerable": True, "configurable": True,
                                  "type": "object"}
            self.assertEqual(members, found["members"])
        with self.subTest("what page code can change"):
            self.assertEqual({"assign invoke": "TypeError", "delete runCallback": "TypeError",
                              "redefine postMessage": "TypeError", "assign isBridge": "TypeError",
                              "assign __BRIDGE_INTERNALS__": "TypeError", "assign plugins": "done",
                              "change pattern": "TypeError", "add member": "done"},
                             found["attempts"])
            self.assertEqual(["plugins", "probeMember"], found["enumerableMembers"])
            self.assertTrue(found["extensible"] and found["pluginsExtensible"])
        with self.subTest("values"):
            self.assertEqual({"pattern": "brownfield"}, found["pattern"])
            self.assertTrue(found["patternFrozen"] and found["ipcFrozen"]
                            and found["windowIpcFrozen"] and found["callbacksIsMap"])
            self.assertEqual({"currentWindow": {"label": "main"},
                              "currentWebview": {"label": "main"}}, found["metadata"])
            self.assertIs(True, found["isBridge"])
            self.assertEqual(["sep", "delimiter"], list(found["pathPlugin"]))
            self.assertEqual(["asset://localhost/C%3A%5CProgram%20Files%5Ca%20b.txt", ENDPOINT],
                             found["convertFileSrc"])


if __name__ == "__main__":
    unittest.main()
