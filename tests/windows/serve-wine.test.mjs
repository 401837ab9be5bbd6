// `orvo.exe serve` under wine, through the real UI in Debian's Chromium: the Windows backend
// end to end (scripts/test-windows runs this with ORVO_EXE set).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { panels } from "../e2e/support/panels.mjs";
import { openBrowser, rawRequest, startServe } from "../e2e/support/serve.mjs";

const exe = process.env.ORVO_EXE;
const windowsPath = (p) => execFileSync("winepath", ["-w", p], { encoding: "utf8" }).trim().replaceAll("\\", "/");

let server;
let browser;
const workspace = fs.mkdtempSync(path.join(os.tmpdir(), "orvo-wine-ws-"));
fs.mkdirSync(path.join(workspace, "Jürgen"));
fs.writeFileSync(path.join(workspace, "Jürgen", "Straße.c4"), 'title Straße\nperson kunde "Kunde"\n');

before(async () => {
  const folder = windowsPath(workspace);
  server = await startServe({ binary: exe, runner: ["wine"], env: { ORVO_DIALOG_ANSWERS: folder } });
  browser = await openBrowser(server.url);
});
after(async () => {
  await browser?.stop();
  await server?.stop();
  fs.rmSync(workspace, { recursive: true, force: true });
});

test("the UI opens a workspace with non-ASCII names and draws its diagram", async () => {
  const ui = panels(browser.driver);
  await ui.openWorkspace(1);
  await (await ui.row("Jürgen")).click(); // folders start folded
  await ui.waitRow("Jürgen/Straße.c4");
  await (await ui.row("Jürgen/Straße.c4")).click();
  await browser.driver.wait(
    async () =>
      browser.driver.executeScript(
        "return [...document.querySelectorAll('svg text')].some((t) => t.textContent === 'Kunde')",
      ),
    15000,
    "the diagram was not drawn",
  );
});

test("commands write through the Windows backend", async () => {
  const file = `${windowsPath(workspace)}/Jürgen/neu.c4`;
  assert.deepEqual(await browser.invoke("file_create", { path: file }), { ok: true, value: null });
  assert.equal((await browser.invoke("file_write", { path: file, content: "title Ω\n" })).ok, true);
  assert.equal(fs.readFileSync(path.join(workspace, "Jürgen", "neu.c4"), "utf8"), "title Ω\n");
  assert.deepEqual(await browser.invoke("app.host"), {
    ok: true,
    value: { kind: "browser", nativeDialogs: true },
  });
});

test("requests without the token or with another Host are refused", async () => {
  assert.equal(await rawRequest(server.port, `/${server.token}/`), 200);
  assert.equal(await rawRequest(server.port, "/"), 403);
  assert.equal(await rawRequest(server.port, `/${server.token}/`, { Host: `evil.example:${server.port}` }), 421);
});
