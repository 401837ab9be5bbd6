// Closing the window while a pull waits on a repository whose configuration hangs (a pipe
// nobody writes, as a dead network disk would leave it): the window goes and the program
// ends, instead of waiting for git for good.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { orvoWindows, startApp } from "./support/app.mjs";
import { makeWorkspace, releaseFifoConfig } from "./support/panels.mjs";

// The window waits this long for a running command at exit, and the program then ends.
const STOP_GRACE_MS = 5000;

let app;
let ws;
let config;

before(async () => {
  ws = makeWorkspace({ "a.c4": "title A\n" });
  config = path.join(ws, ".git/config");
  fs.rmSync(config);
  execFileSync("mkfifo", [config]);
  app = await startApp();
});

after(async () => {
  // Lets the git still reading the pipe end.
  try {
    releaseFifoConfig(config);
  } catch {}
  await app?.stop();
  if (ws) fs.rmSync(ws, { recursive: true, force: true });
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

test("the program ends after its window closes while a pull hangs", async () => {
  const id = orvoWindows().pop();
  const pid = Number(
    execFileSync("xdotool", ["getwindowpid", id]).toString().trim(),
  );
  assert.ok(alive(pid));
  await app.driver.executeScript(
    `window.__orvo.invoke("git_pull", { path: arguments[0] }).catch(() => {});`,
    ws,
  );
  await sleep(1000);
  assert.equal(fs.statSync(config).isFIFO(), true);
  execFileSync("xdotool", ["windowactivate", "--sync", id]);
  execFileSync("xdotool", ["key", "--clearmodifiers", "alt+F4"]);
  const deadline = Date.now() + STOP_GRACE_MS + 15000;
  while (alive(pid) && Date.now() < deadline) await sleep(100);
  assert.equal(alive(pid), false, "the program did not end");
});
