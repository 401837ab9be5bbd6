// The window stays responsive while a backend command runs: commands run one at a time
// on a worker thread, window operations answer on the window's thread at once.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { orvoWindows, startApp } from "./support/app.mjs";

// A remote that does not answer: the ssh command waits this long and then fails.
const HANG_SECONDS = 6;
// A window operation answers within this even while the pull waits for its remote.
const WINDOW_CALL_BOUND_MS = 100;

const hermeticGit = {
  GIT_CONFIG_GLOBAL: "/dev/null",
  GIT_CONFIG_NOSYSTEM: "1",
};

let app;
let ws;
before(async () => {
  app = await startApp({
    env: {
      ...hermeticGit,
      GIT_SSH_COMMAND: `sh -c "sleep ${HANG_SECONDS}; exit 1" --`,
      GIT_SSH_VARIANT: "ssh", // else git first runs the command once more to probe it
      ORVO_DIALOG_ANSWERS: "/picked/folder",
    },
  });
  ws = path.join(app.home, "workspace");
  fs.mkdirSync(ws);
  fs.writeFileSync(path.join(ws, "context.c4"), "title Context\n");
  const git = (...args) =>
    execFileSync(
      "git",
      ["-C", ws, "-c", "user.name=t", "-c", "user.email=t@e", ...args],
      {
        env: { ...process.env, ...hermeticGit },
      },
    );
  git("init", "-q", "-b", "main");
  git("add", "-A");
  git("commit", "-q", "-m", "first");
  git("remote", "add", "origin", "ssh://example.invalid/x.git");
  git("config", "branch.main.remote", "origin");
  git("config", "branch.main.merge", "refs/heads/main");
});
after(async () => {
  await app?.stop();
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Calls from the page, each logged with the time its answer arrived.
const startCalls = (calls) =>
  app.driver.executeScript(
    `window.__answers ??= [];
     for (const [name, args] of arguments[0]) {
       window.__orvo.invoke(name, args).then(
         (value) => window.__answers.push({ name, ok: true, value, at: performance.now() }),
         (error) => window.__answers.push({ name, ok: false, error, at: performance.now() }));
     }`,
    calls,
  );
const answers = () => app.driver.executeScript("return window.__answers");

// How long a window operation takes from the page, in milliseconds.
const timeWindowCall = (name) =>
  app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const start = performance.now();
     window.__orvo.invoke(arguments[0], null).then(
       () => done(performance.now() - start), (e) => done(String(e)));`,
    name,
  );

test("a pull whose remote does not answer leaves the window responsive", async (t) => {
  const file = `${ws}/context.c4`;
  await app.driver.executeScript(`
    window.__fsChanges = [];
    window.__orvo.listen('workspace:fs-change', (batch) => window.__fsChanges.push(...batch));`);
  assert.equal((await app.invoke("watcher_start", { path: ws })).ok, true);
  await startCalls([["git_pull", { path: ws }]]);
  await sleep(500); // the pull is now waiting for its remote
  await startCalls([
    ["git_pull", { path: ws }],
    ["file_write", { path: file, content: "title First\n" }],
    ["file_write", { path: file, content: "title Second\n" }],
    ["file_read", { path: file }],
  ]);

  // Timed in the page; the page's script itself runs only when the window's thread is free,
  // so the pull must also still be waiting when the answers are in.
  const waits = [];
  for (const name of [
    "window.isMaximized",
    "window.outerSize",
    "window.monitors",
    "dialog.pickFolder",
  ])
    waits.push(await timeWindowCall(name));
  assert.deepEqual(
    (await answers()).filter((a) => a.name === "git_pull"),
    [],
    "the window calls waited for the pull",
  );
  t.diagnostic(
    `window calls during the pull: ${waits.map((ms) => ms.toFixed(1))} ms`,
  );
  for (const ms of waits)
    assert.ok(ms < WINDOW_CALL_BOUND_MS, `window calls took ${waits} ms`);

  // The user resizes the window; the page lays itself out at the new size.
  const id = orvoWindows().pop();
  execFileSync("xdotool", ["windowsize", id, "1000", "640"]);
  for (let i = 0; ; i++) {
    const width = await app.driver.executeScript("return window.innerWidth");
    if (width === 1000) break;
    assert.ok(i < 50, `the page still has width ${width}`);
    await sleep(20);
  }

  // The watcher's events reach the page while the pull runs.
  fs.writeFileSync(path.join(ws, "outside.c4"), "title Outside\n");
  for (let i = 0; ; i++) {
    const changes = await app.driver.executeScript("return window.__fsChanges");
    if (changes.some((c) => c.path === `${ws}/outside.c4`)) break;
    assert.ok(i < 100, `no change event: ${JSON.stringify(changes)}`);
    await sleep(20);
  }
  // File commands run on their own lane: the saves reach the disk while the pull waits.
  assert.deepEqual(
    (await answers()).map((a) => [a.name, a.ok]),
    [
      ["file_write", true],
      ["file_write", true],
      ["file_read", true],
    ],
    "the file commands waited for the pull",
  );
  assert.equal(
    fs.readFileSync(file, "utf8"),
    "title Second\n",
    "the save is on the disk while the pull waits",
  );

  // The pulls answer after their remote gives up, in the order they were sent.
  for (let i = 0; (await answers()).length < 5; i++) {
    assert.ok(i < (HANG_SECONDS + 20) * 10, "the commands never answered");
    await sleep(100);
  }
  const got = await answers();
  assert.deepEqual(
    got.map((a) => [a.name, a.ok]),
    [
      ["file_write", true],
      ["file_write", true],
      ["file_read", true],
      ["git_pull", true],
      ["git_pull", true],
    ],
  );
  assert.equal(got[3].value.success, false);
  assert.match(got[3].value.stderr, /Could not read from remote repository/);
  assert.equal(got[2].value.content, "title Second\n");
  for (let i = 1; i < got.length; i++) assert.ok(got[i].at >= got[i - 1].at);
  // The second pull started only after the first had answered: it waited for its remote too.
  assert.ok(
    got[4].at - got[3].at >= (HANG_SECONDS - 1) * 1000,
    JSON.stringify(got),
  );
  t.diagnostic(
    `the pulls answered ${(got[4].at - got[3].at).toFixed(0)} ms apart`,
  );
});
