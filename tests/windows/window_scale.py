#!/usr/bin/env python3
"""The Win32 window at 150 %: the shell probe under wine with the display's DPI at 144 (set by
scripts/test-windows) reports the scale, and keeps the minimum size in logical pixels.

usage: window_scale.py SHELL_PROBE_EXE   (needs DISPLAY and WINEPREFIX)
Prints "N passed, M failed" and exits 1 on a failure."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "shell-host"))
from probe_client import Probe, find_window  # noqa: E402

probe = Probe(["wine", sys.argv[1], "lines"])
if not find_window("orvo", probe.process.pid):
    print("window_scale: the probe's window did not show")
    sys.exit(1)
time.sleep(0.5)
scale = probe.call("window.scaleFactor").get("ok")
probe.expect(scale == 1.5, "window.scaleFactor at 144 dpi: %s" % scale)
monitors = probe.call("window.monitors").get("ok") or []
probe.expect(monitors and all(m["scaleFactor"] == 1.5 for m in monitors),
             "window.monitors at 144 dpi: %s" % monitors)
# The minimum, 800 x 500 logical pixels, is 1200 x 750 physical ones.
probe.call("window.setSize", {"width": 100, "height": 100})
time.sleep(0.5)
size = probe.call("window.outerSize").get("ok")
probe.expect(size == {"width": 1200, "height": 750}, "the smallest window at 150 %%: %s" % size)
sys.exit(probe.finish("the window at 150 % under wine"))
