"""Plays the page of a shell probe in `lines` mode (backend/shell/testing/shell_probe.cpp) and
drives the display from outside with xdotool, for the window and dialog drivers beside it."""
import json
import queue
import subprocess
import threading
import time


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True).stdout.strip()


def find_window(name, pid=None, limit=20):
    """The first visible window whose whole title is `name` (of process `pid` when given),
    or "" after `limit` seconds."""
    owner = ["--pid", pid] if pid else []
    deadline = time.time() + limit
    while time.time() < deadline:
        found = xdotool("search", "--onlyvisible", *owner, "--name", "^%s$" % name).split("\n")[0]
        if found:
            return found
        time.sleep(0.2)
    return ""


class Probe:
    def __init__(self, command, env=None):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, encoding="utf-8", bufsize=1, env=env)
        self.lines = queue.Queue()
        threading.Thread(target=lambda: [self.lines.put(l) for l in self.process.stdout],
                         daemon=True).start()
        self.events, self.answers = [], {}
        self.next_id = 1
        self.passed, self.failed = 0, []

    def read(self, limit=0.05):
        deadline = time.time() + limit
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.time()))
            except queue.Empty:
                return
            message = json.loads(line)
            if "event" in message:
                self.events.append((message["event"], message["payload"]))
            else:
                self.answers[message["id"]] = message

    def send(self, cmd, args=None):
        ident = self.next_id
        self.next_id += 1
        self.process.stdin.write(json.dumps({"id": ident, "cmd": cmd, "args": args}) + "\n")
        self.process.stdin.flush()
        return ident

    def wait(self, ident, limit=5):
        deadline = time.time() + limit
        while ident not in self.answers and time.time() < deadline:
            self.read()
        return self.answers.get(ident, {"error": "no answer"})

    def call(self, cmd, args=None, limit=5):
        return self.wait(self.send(cmd, args), limit)

    def wait_event(self, name, payload=None, since=0, limit=5):
        deadline = time.time() + limit
        while time.time() < deadline:
            self.read()
            for n, p in self.events[since:]:
                if n == name and (payload is None or p == payload):
                    return True
        return False

    def eventually(self, cmd, expected, limit=2):
        """The answer to `cmd` once it equals `expected` (the window manager takes its time)."""
        deadline = time.time() + limit
        while True:
            got = self.call(cmd).get("ok")
            if got == expected or time.time() > deadline:
                return got
            time.sleep(0.05)

    def expect(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed.append(what)

    def finish(self, title):
        """Ends the probe, prints the outcome and returns the exit status."""
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.failed.append("the probe did not end when its input ended")
            self.process.kill()
        for f in self.failed:
            print("FAILED", f)
        print("%s: %d passed, %d failed" % (title, self.passed, len(self.failed)))
        return 1 if self.failed else 0
