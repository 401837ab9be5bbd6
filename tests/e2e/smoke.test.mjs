// The real window boots, shows itself and answers commands through the bridge.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { startApp } from "./support/app.mjs";

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

test("the window shows the page and creates its portable folders", async () => {
  assert.equal(await app.driver.executeScript("return document.title"), "orvo");
  const logo = await app.driver.executeScript(
    "return document.querySelector('header [aria-label=\"orvo\"]') !== null",
  );
  assert.equal(logo, true);
  assert.ok(fs.statSync(path.join(app.home, "config/logs")).isDirectory());
});

test("file commands round-trip through the page", async () => {
  const file = path.join(app.home, "work", "a.c4");
  assert.deepEqual(await app.invoke("file_create", { path: file }), {
    ok: true,
    value: null,
  });
  const written = await app.invoke("file_write", {
    path: file,
    content: "title Шаг\r\n",
  });
  assert.equal(written.ok, true);
  const read = await app.invoke("file_read", {
    path: file.replaceAll("/", "\\"),
  });
  assert.deepEqual(read, {
    ok: true,
    value: { content: "title Шаг\r\n", mtime_ms: written.value },
  });
  assert.deepEqual(await app.invoke("file_read", { path: "/no/such" }), {
    ok: false,
    error: "io error reading /no/such: No such file or directory (os error 2)",
  });
  const refused = await app.invoke("file_write_binary", {
    path: file,
    data: [1, 256],
  });
  assert.equal(refused.ok, false);
  assert.match(
    refused.error,
    /^invalid args `data` for command `file_write_binary`: /,
  );
});

test("calls sent together are answered in arrival order", async () => {
  const order = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    const seen = [];
    Promise.all(['a', 'b', 'c'].map((name, i) =>
      window.__orvo.invoke('file_stat', { path: '/' }).then(() => seen.push(i))))
      .then(() => done(seen));`);
  assert.deepEqual(order, [0, 1, 2]);
});
