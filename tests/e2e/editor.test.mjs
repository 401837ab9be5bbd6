// The editor in the real window: typing reaches the disk, lint underlines after a pause,
// and each tab keeps its own undo history across tab switches.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { startApp, By, until } from "./support/app.mjs";

let app;
let ws;
before(async () => {
  ws = fs.mkdtempSync("/tmp/orvo-editor-e2e-");
  for (const name of ["online-shop.c4", "api.c4"]) {
    fs.copyFileSync(path.join("examples", name), path.join(ws, name));
  }
  app = await startApp({ env: { ORVO_DIALOG_ANSWERS: ws } });
});
after(async () => {
  await app?.stop();
  fs.rmSync(ws, { recursive: true, force: true });
});

const visibleEditor = () =>
  app.driver.findElement(By.css(".editor-layer:not(.hidden) .cm-content"));
const button = (label) =>
  app.driver.findElement(By.css(`button[aria-label="${label}"]`));

async function pinFromTree(name) {
  const row = await app.driver.wait(
    // The tree names a file without its extension.
    until.elementLocated(
      By.xpath(`//*[normalize-space(text())="${name.replace(/\.c4$/, "")}"]`),
    ),
    5000,
  );
  await app.driver.actions().doubleClick(row).perform();
  await app.driver.wait(
    until.elementLocated(By.css(`[title="${ws}/${name}"]`)),
    5000,
  );
}

async function waitFor(check, message) {
  await app.driver.wait(async () => (await check()) === true, 5000, message);
}

test("editing: autosave, lint and per-tab undo", async () => {
  const d = app.driver;
  await (
    await d.findElement(
      By.xpath('//button[normalize-space()="Open Workspace…"]'),
    )
  ).click();
  await pinFromTree("online-shop.c4");
  await pinFromTree("api.c4");
  const apiFile = path.join(ws, "api.c4");
  const original = fs.readFileSync(apiFile, "utf8");

  await (await visibleEditor()).click();
  // Ctrl+End, then Enter and an unrecognized line.
  await (
    await visibleEditor()
  ).sendKeys("\uE009\uE010\uE009", "\uE007bad line");
  await waitFor(
    () => fs.readFileSync(apiFile, "utf8") === original + "\nbad line",
    "the edit did not reach the disk",
  );
  await d.wait(
    until.elementLocated(
      By.css(".editor-layer:not(.hidden) .cm-lintRange-warning"),
    ),
    3000,
  );
  assert.equal(
    await (await button("Undo")).getAttribute("title"),
    "Undo (Ctrl+Z)",
  );
  assert.equal(await (await button("Undo")).isEnabled(), true);
  assert.equal(await (await button("Redo")).isEnabled(), false);

  // The other tab has a history of its own: nothing to undo there.
  await (await d.findElement(By.css(`[title="${ws}/online-shop.c4"]`))).click();
  await waitFor(
    async () => !(await (await button("Undo")).isEnabled()),
    "undo stayed on",
  );
  await (await d.findElement(By.css(`[title="${ws}/api.c4"]`))).click();
  await waitFor(
    async () => (await button("Undo")).isEnabled(),
    "api.c4 lost its history",
  );

  await (await button("Undo")).click();
  await waitFor(
    async () => !(await (await visibleEditor()).getText()).includes("bad line"),
    "undo did not remove the line",
  );
  assert.equal(await (await button("Redo")).isEnabled(), true);
  await (await visibleEditor()).sendKeys("\uE009y\uE009");
  await waitFor(
    async () => (await (await visibleEditor()).getText()).includes("bad line"),
    "Ctrl+Y did not redo",
  );
});
