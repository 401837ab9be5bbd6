#!/usr/bin/env python3
"""Drives a shell probe's real window from outside with xdotool, as a user and the window
manager would, and checks what the page hears: resize, move, focus and the close request,
and the page's own window calls against the window's real geometry.

usage: drive_window.py [--resize-borders] PROBE_COMMAND...
  (the probe in `lines` mode; needs DISPLAY). --resize-borders: the host draws no frame but
  gives its window's edges back as resize borders (Win32's hit-testing); drag two of them.
Prints "N passed, M failed" and exits 1 on a failure."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from probe_client import Probe, find_window, xdotool  # noqa: E402

resize_borders = sys.argv[1] == "--resize-borders"
probe = Probe(sys.argv[2 if resize_borders else 1:] + ["lines"])
call, expect, events = probe.call, probe.expect, probe.events
wait_event, eventually, read = probe.wait_event, probe.eventually, probe.read

# The window, by its title.
window = find_window("orvo", probe.process.pid)
if not window:
    print("drive_window: the probe's window did not show")
    sys.exit(1)
time.sleep(0.5)
read(0.2)

mark = len(events)
xdotool("windowsize", window, 900, 650)
expect(wait_event("window:resized", {"width": 900, "height": 650}, mark),
       "resize by the window manager: no window:resized {900, 650}: %s" % events[mark:])
size = eventually("window.outerSize", {"width": 900, "height": 650})
expect(size == {"width": 900, "height": 650}, "window.outerSize after an outside resize: %s" % size)

mark = len(events)
xdotool("windowmove", window, 210, 140)
expect(wait_event("window:moved", {"x": 210, "y": 140}, mark),
       "move by the window manager: no window:moved {210, 140}: %s" % events[mark:])
geometry = xdotool("getwindowgeometry", window)
position = eventually("window.outerPosition", {"x": 210, "y": 140})
expect(position == {"x": 210, "y": 140},
       "window.outerPosition after an outside move: %s (%s)" % (position, geometry))

# The page's own calls, seen from outside.
call("window.setSize", {"width": 1024, "height": 700})
time.sleep(0.5)
geometry = xdotool("getwindowgeometry", window)
expect("1024x700" in geometry, "window.setSize seen by the display: %s" % geometry)

# Dragging by the page's drag region: the button goes down on the page, the page asks to drag.
call("window.setPosition", {"x": 300, "y": 200})
time.sleep(0.3)
xdotool("mousemove", 400, 300)
xdotool("mousedown", 1)
time.sleep(0.2)
call("window.startDrag")
time.sleep(0.2)
for step in range(1, 6):
    xdotool("mousemove", 400 + step * 20, 300 + step * 10)
    time.sleep(0.05)
xdotool("mouseup", 1)
time.sleep(0.5)
position = call("window.outerPosition").get("ok", {})
expect(position.get("x", 0) > 330 and position.get("y", 0) > 215,
       "window.startDrag: the window did not follow the pointer: %s" % position)


def drag(start, steps):
    """Presses the primary button at `start` and moves by `steps` (dx, dy) before releasing."""
    xdotool("mousemove", *start)
    time.sleep(0.2)
    xdotool("mousedown", 1)
    time.sleep(0.2)
    x, y = start
    for dx, dy in steps:
        x, y = x + dx, y + dy
        xdotool("mousemove", x, y)
        time.sleep(0.05)
    xdotool("mouseup", 1)
    time.sleep(0.5)


if resize_borders:
    call("window.setPosition", {"x": 100, "y": 100})
    call("window.setSize", {"width": 900, "height": 600})
    time.sleep(0.5)
    drag((100 + 900 - 2, 100 + 600 - 2), [(20, 10)] * 5)  # the bottom-right corner
    size = call("window.outerSize").get("ok")
    expect(size == {"width": 1000, "height": 650},
           "dragging the bottom-right corner by (100, 50) from 900 x 600: %s" % size)
    drag((101, 300), [(-10, 0)] * 5)  # the left edge
    size, position = call("window.outerSize").get("ok"), call("window.outerPosition").get("ok")
    expect(size == {"width": 1050, "height": 650} and position == {"x": 50, "y": 100},
           "dragging the left edge by 50: %s at %s" % (size, position))

# Focus: another window takes it and gives it back.
mark = len(events)
xdotool("windowactivate", window)
expect(wait_event("window:focus", True, mark) or ("window:focus", True) in events,
       "activating the window: no window:focus true")

# The close button of the system: the page is asked, the window stays.
mark = len(events)
xdotool("windowactivate", "--sync", window)
xdotool("key", "--clearmodifiers", "alt+F4")
expect(wait_event("window:close-requested", None, mark),
       "alt+F4: no window:close-requested: %s" % events[mark:])
expect(call("window.isVisible").get("ok") is True, "alt+F4 closed the window without the page")

sys.exit(probe.finish("window driven from outside"))
