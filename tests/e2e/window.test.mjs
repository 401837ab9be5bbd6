// Window operations, native dialogs, links and the close request, in the real window
// under a window manager.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { orvoWindows, startApp } from "./support/app.mjs";

let app;
before(async () => {
  app = await startApp({
    env: { ORVO_DIALOG_ANSWERS: "/picked/folder\n\n/saved/file.png" },
  });
});
after(async () => {
  await app?.stop();
});

const until = async (check, what) => {
  for (let i = 0; i < 100; i++) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`timed out waiting for ${what}`);
};

test("the window starts at its configured size and can be maximized and restored", async () => {
  assert.deepEqual((await app.invoke("window.outerSize")).value, {
    width: 1280,
    height: 800,
  });
  const monitors = (await app.invoke("window.monitors")).value;
  assert.equal(monitors.length, 1);
  assert.deepEqual(monitors[0].size, { width: 1920, height: 1080 });

  await app.invoke("window.maximize");
  await until(
    async () => (await app.invoke("window.isMaximized")).value === true,
    "maximize",
  );
  await app.invoke("window.toggleMaximize");
  await until(
    async () => (await app.invoke("window.isMaximized")).value === false,
    "restore",
  );

  await app.invoke("window.setSize", { width: 900, height: 600 });
  await until(
    async () => (await app.invoke("window.outerSize")).value.width === 900,
    "the new size",
  );
  const refused = await app.invoke("window.setSize", {
    width: "wide",
    height: 600,
  });
  assert.match(
    refused.error,
    /^invalid args `width` for command `window.setSize`/,
  );
});

test("native dialogs answer in order; an empty answer is a cancel", async () => {
  assert.deepEqual(await app.invoke("dialog.pickFolder"), {
    ok: true,
    value: "/picked/folder",
  });
  assert.deepEqual(
    await app.invoke("dialog.saveFile", { options: { title: "Export" } }),
    {
      ok: true,
      value: null,
    },
  );
  const filters = [{ name: "PNG image", extensions: ["png"] }];
  assert.deepEqual(
    await app.invoke("dialog.saveFile", { options: { filters } }),
    {
      ok: true,
      value: "/saved/file.png",
    },
  );
});

test("only web and mail links leave the program", async () => {
  const refused = await app.invoke("shell.openUrl", {
    url: "file:///etc/passwd",
  });
  assert.deepEqual(refused, {
    ok: false,
    error: "refused to open url: file:///etc/passwd",
  });
  // Navigation away from the embedded page is ignored.
  await app.driver.executeScript('location.href = "file:///etc/passwd"');
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(
    await app.driver.executeScript("return location.href"),
    "app://main/index.html",
  );
});

test("a close request goes to the page, which writes what is pending and closes the window", async () => {
  const id = orvoWindows().pop();
  execFileSync("xdotool", ["windowactivate", "--sync", id]);
  execFileSync("xdotool", ["key", "--clearmodifiers", "alt+F4"]);
  await until(async () => orvoWindows().length === 0, "the window to close");
  // The page kept the state it had: the state file is next to the executable.
  assert.ok(fs.existsSync(path.join(app.home, "config", "state.json")));
});
