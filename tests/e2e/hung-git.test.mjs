// A repository whose git hangs (its configuration is a pipe nobody writes, as a dead network
// disk would leave it) in the real window: the tree shows and typing reaches the disk while
// git waits.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { startApp, By, until } from "./support/app.mjs";
import { makeWorkspace, releaseFifoConfig } from "./support/panels.mjs";

let app;
let ws;
let config;

before(async () => {
  ws = makeWorkspace({ "a.c4": "title A\n", "b.c4": "title B\n" });
  config = path.join(ws, ".git/config");
  fs.rmSync(config);
  execFileSync("mkfifo", [config]);
  app = await startApp({ env: { ORVO_DIALOG_ANSWERS: ws } });
});

after(async () => {
  try {
    releaseFifoConfig(config);
  } catch {}
  await app?.stop();
  if (ws) fs.rmSync(ws, { recursive: true, force: true });
});

test("typing reaches the disk while git hangs", async () => {
  const d = app.driver;
  await (
    await d.findElement(
      By.xpath('//button[normalize-space()="Open Workspace…"]'),
    )
  ).click();
  // The tree shows although the status never comes.
  const row = await d.wait(
    until.elementLocated(By.xpath('//*[normalize-space(text())="a"]')),
    5000,
    "the tree did not show",
  );
  await d.actions().doubleClick(row).perform();
  await d.wait(until.elementLocated(By.css(`[title="${ws}/a.c4"]`)), 5000);
  const editor = await d.findElement(
    By.css(".editor-layer:not(.hidden) .cm-content"),
  );
  await editor.click();
  await editor.sendKeys("\uE009\uE010\uE009", "\uE007typed line");
  const file = path.join(ws, "a.c4");
  await d.wait(
    async () => fs.readFileSync(file, "utf8") === "title A\n\ntyped line",
    // Well before the hung query is abandoned (20 s after the folder opened): the save did not
    // wait for it.
    12000,
    "the edit did not reach the disk while git hung",
  );
  // Another file opens and reads while git still hangs.
  const other = await d.findElement(
    By.xpath('//*[normalize-space(text())="b"]'),
  );
  await d.actions().doubleClick(other).perform();
  await d.wait(until.elementLocated(By.css(`[title="${ws}/b.c4"]`)), 5000);
  assert.equal(fs.statSync(config).isFIFO(), true, "git was never released");
});
