"""The rest of the page commands in the real engine: images made from pixels, the resource
table behind them, and closing an entry.

Each test is one run of the program on the bridge probe page (see bridge_probe.py).
"""

import unittest

from bridge_probe import BridgeTestCase

PIXELS = [255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 1, 2, 3, 4]


def call(step_id: str, cmd: str, args: dict) -> dict:
    return {"id": step_id, "kind": "invoke", "cmd": cmd, "args": args}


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


if __name__ == "__main__":
    unittest.main()
