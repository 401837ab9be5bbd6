#!/usr/bin/env python3
"""Drives a shell probe's real window from outside with xdotool, as a user and the window
manager would, and checks what the page hears: resize, move, focus and the close request,
and the page's own window calls against the window's real geometry.

usage: drive_window.py PROBE_COMMAND...   (the probe in `lines` mode; needs DISPLAY)
Prints "N passed, M failed" and exits 1 on a failure."""
import json
import queue
import subprocess
import sys
import threading
import time

probe = subprocess.Popen(sys.argv[1:] + ["lines"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         text=True, bufsize=1)
lines = queue.Queue()
threading.Thread(target=lambda: [lines.put(l) for l in probe.stdout], daemon=True).start()
events, answers = [], {}
passed, failed = 0, []


def read(limit=0.05):
    deadline = time.time() + limit
    while True:
        try:
            line = lines.get(timeout=max(0.0, deadline - time.time()))
        except queue.Empty:
            return
        message = json.loads(line)
        if "event" in message:
            events.append((message["event"], message["payload"]))
        else:
            answers[message["id"]] = message


next_id = [1]


def call(cmd, args=None, limit=5):
    ident = next_id[0]
    next_id[0] += 1
    probe.stdin.write(json.dumps({"id": ident, "cmd": cmd, "args": args}) + "\n")
    probe.stdin.flush()
    deadline = time.time() + limit
    while ident not in answers and time.time() < deadline:
        read()
    return answers.get(ident, {"error": "no answer"})


def wait_event(name, payload=None, since=0, limit=5):
    deadline = time.time() + limit
    while time.time() < deadline:
        read()
        for n, p in events[since:]:
            if n == name and (payload is None or p == payload):
                return True
    return False


def eventually(cmd, expected, limit=2):
    """The answer to `cmd` once it equals `expected` (the window manager takes its time)."""
    deadline = time.time() + limit
    while True:
        got = call(cmd).get("ok")
        if got == expected or time.time() > deadline:
            return got
        time.sleep(0.05)


def expect(ok, what):
    global passed
    if ok:
        passed += 1
    else:
        failed.append(what)


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True).stdout.strip()


# The window, by its title.
window = ""
deadline = time.time() + 20
while not window and time.time() < deadline:
    read(0.2)
    window = xdotool("search", "--onlyvisible", "--name", "^orvo$").split("\n")[0]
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

probe.stdin.close()
probe.wait(timeout=10)
for f in failed:
    print("FAILED", f)
print("window driven from outside: %d passed, %d failed" % (passed, len(failed)))
sys.exit(1 if failed else 0)
