// The workspace services through the page: scan, search, git, state and the watcher's
// events, which come from the notifier's own thread.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { startApp } from "./support/app.mjs";

let app;
let ws;
before(async () => {
  app = await startApp();
  ws = path.join(app.home, "workspace");
  fs.mkdirSync(path.join(ws, "sub"), { recursive: true });
  fs.writeFileSync(
    path.join(ws, "context.c4"),
    'title Context\nperson user "User"\n',
  );
  fs.writeFileSync(path.join(ws, "sub", "api.c4"), "title API\n");
  const git = (...args) =>
    execFileSync(
      "git",
      ["-C", ws, "-c", "user.name=t", "-c", "user.email=t@e", ...args],
      {
        env: {
          ...process.env,
          GIT_CONFIG_GLOBAL: "/dev/null",
          GIT_CONFIG_NOSYSTEM: "1",
        },
      },
    );
  git("init", "-q", "-b", "main");
  git("add", "-A");
  git("commit", "-q", "-m", "first");
  fs.appendFileSync(path.join(ws, "context.c4"), 'person admin "Admin"\n');
});
after(async () => {
  await app?.stop();
});

test("scan, search and git answer through the page", async () => {
  const scan = await app.invoke("folder_scan", { path: ws });
  assert.equal(scan.ok, true, scan.error);
  assert.deepEqual(
    scan.value.tree.children.map((e) => e.relative_path),
    ["sub", "context.c4"],
  );

  const hits = await app.invoke("files_search", {
    root: ws,
    query: "API",
    caseSensitive: true,
  });
  assert.deepEqual(
    hits.value.map((h) => [h.path, h.line]),
    [[`${ws}/sub/api.c4`, 1]],
  );

  const status = await app.invoke("git_status", { path: ws });
  assert.deepEqual(status.value, [
    { path: `${ws}/context.c4`, status: "modified" },
  ]);
  const info = await app.invoke("git_repo_info", { path: ws });
  assert.equal(info.value.branch, "main");
  assert.equal(info.value.dirty, true);
});

test("the watcher reports a write to the page", async () => {
  await app.driver.executeScript(`
    window.__fsChanges = [];
    window.__orvo.listen('workspace:fs-change', (batch) => window.__fsChanges.push(...batch));`);
  // The repository's .git lies inside the folder: nothing to watch beside it.
  assert.deepEqual(await app.invoke("watcher_start", { path: ws }), {
    ok: true,
    value: { git_folders: [] },
  });
  const file = `${ws}/sub/new.c4`;
  assert.equal(
    (await app.invoke("file_write", { path: file, content: "title New\n" })).ok,
    true,
  );
  let changes = [];
  for (let i = 0; i < 100 && !changes.some((c) => c.path === file); i++) {
    await new Promise((r) => setTimeout(r, 100));
    changes = await app.driver.executeScript("return window.__fsChanges");
  }
  assert.ok(
    changes.some((c) => c.path === file),
    `no event for ${file}: ${JSON.stringify(changes)}`,
  );
  assert.deepEqual(await app.invoke("watcher_stop"), { ok: true, value: null });
});

test("the state file round-trips next to the executable", async () => {
  const state = { folder_path: ws, theme: "dark", sidebar_width: 300 };
  assert.deepEqual(await app.invoke("state_save", { state }), {
    ok: true,
    value: null,
  });
  const saved = fs.readFileSync(
    path.join(app.home, "config", "state.json"),
    "utf8",
  );
  assert.match(saved, /^\{\n  "folder_path": /);
  assert.match(saved, /"sidebar_width": 300\.0,/);
  const loaded = await app.invoke("state_load");
  assert.equal(loaded.value.theme, "dark");
  assert.equal(loaded.value.view_mode, "split");
});
