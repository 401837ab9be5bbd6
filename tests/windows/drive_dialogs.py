#!/usr/bin/env python3
"""The system's dialogs, clipboard and link handler of the Windows host, answered as a user
would: the shell probe (with --native-dialogs) under wine, driven with xdotool.

usage: drive_dialogs.py SHELL_PROBE_EXE   (needs DISPLAY and WINEPREFIX)
Prints "N passed, M failed" and exits 1 on a failure."""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "shell-host"))
from probe_client import Probe, find_window, xdotool  # noqa: E402


def windows_path(path):
    return subprocess.run(["winepath", "-w", path], capture_output=True, text=True).stdout.strip()


def forward(path):
    return path.replace("\\", "/")


# xdotool cannot type non-ASCII letters into wine's windows: the typed folder is ASCII, the
# save dialog's folder and default name are not.
work = tempfile.mkdtemp(prefix="orvo-dialogs-")
plans = os.path.join(work, "plans")
folder = os.path.join(work, "Entwürfe")
os.mkdir(plans)
os.mkdir(folder)
# The system's link handler ends in xdg-open: a stand-in writes down what it was given.
opened = os.path.join(work, "opened")
bin_dir = os.path.join(work, "bin")
os.mkdir(bin_dir)
with open(os.path.join(bin_dir, "xdg-open"), "w") as script:
    script.write('#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' % opened)
os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)
env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])
env.pop("ORVO_DIALOG_ANSWERS", None)

probe = Probe(["wine", sys.argv[1], "lines", "--native-dialogs"], env=env)
if not find_window("orvo", probe.process.pid):
    print("drive_dialogs: the probe's window did not show")
    sys.exit(1)
win_plans, win_folder = windows_path(plans), windows_path(folder)


def answer_dialog(title, keys_before=(), text=None, keys_after=("Return",)):
    """Waits for the dialog `title`, types `text` into its name field and presses keys."""
    dialog = find_window(title, probe.process.pid, limit=10)
    if not dialog:
        return False
    xdotool("windowactivate", "--sync", dialog)
    time.sleep(0.3)
    for key in keys_before:
        xdotool("key", key)
    if text is not None:
        xdotool("type", "--delay", 15, text)
    for key in keys_after:
        time.sleep(0.2)
        xdotool("key", key)
    return True


# The folder picker: a typed folder is the choice; Escape cancels.
ident = probe.send("dialog.pickFolder")
shown = answer_dialog("Open Folder", text=win_plans)
probe.expect(shown, "dialog.pickFolder: no dialog titled Open Folder")
answer = probe.wait(ident, limit=10)
probe.expect(answer.get("ok") == forward(win_plans),
             "dialog.pickFolder of %s answered %s" % (win_plans, answer))

ident = probe.send("dialog.pickFolder")
answer_dialog("Open Folder", keys_after=("Escape",))
answer = probe.wait(ident, limit=10)
probe.expect(answer == {"id": ident, "ok": None}, "a cancelled folder picker answered %s" % answer)

# The save dialog: its title, the default name in the default folder, the first filter's
# extension added to a name typed without one.
options = {"title": "Export diagram", "defaultPath": forward(win_folder) + "/Übersicht.png",
           "filters": [{"name": "PNG image", "extensions": ["png"]}]}
ident = probe.send("dialog.saveFile", {"options": options})
shown = answer_dialog("Export diagram")
probe.expect(shown, "dialog.saveFile: no dialog titled Export diagram")
answer = probe.wait(ident, limit=10)
probe.expect(answer.get("ok") == forward(win_folder) + "/Übersicht.png",
             "dialog.saveFile with the default name answered %s" % answer)

ident = probe.send("dialog.saveFile", {"options": options})
answer_dialog("Export diagram", keys_before=("Home", "shift+End"), text="overview")
answer = probe.wait(ident, limit=10)
probe.expect(answer.get("ok") == forward(win_folder) + "/overview.png",
             "dialog.saveFile of a name without its extension answered %s" % answer)

# The clipboard, read back through the X selection that wine serves.
text = "Grüße ✓ C4"
answer = probe.call("clipboard.writeText", {"text": text})
probe.expect(answer.get("ok", "") is None, "clipboard.writeText answered %s" % answer)
pasted = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                        text=True, timeout=10).stdout
probe.expect(pasted == text, "the clipboard holds %r" % pasted)

# Links go to the system's handler, encoded.
answer = probe.call("shell.openUrl", {"url": "https://example.org/a b?q=ü"})
probe.expect(answer.get("ok", "") is None, "shell.openUrl answered %s" % answer)
deadline = time.time() + 20
while not os.path.exists(opened) and time.time() < deadline:
    time.sleep(0.2)
handed = open(opened).read().split() if os.path.exists(opened) else []
probe.expect(handed == ["https://example.org/a%20b?q=%C3%BC"],
             "the system's handler was given %s" % handed)
answer = probe.call("shell.openUrl", {"url": "file:///C:/windows/system32/calc.exe"})
probe.expect("error" in answer, "shell.openUrl of a file: URL answered %s" % answer)

sys.exit(probe.finish("the system's dialogs under wine"))
