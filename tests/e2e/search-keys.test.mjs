// Search, drilldown with Esc, and an outside change in the real window.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { startApp, By } from "./support/app.mjs";
import {
  makeWorkspace,
  needs,
  panels,
  UNASSEMBLED,
  UNWIRED,
} from "./support/panels.mjs";

let app;
let ui;
let ws;

before(async () => {
  ws = makeWorkspace({
    "context.c4":
      'title Context\nperson user "User"\ncontainer api "Order API"\nuser -> api "orders"\ndrilldown api -> api.c4\n',
    "api.c4": 'title API\ncontainer orders "Orders"\n',
  });
  app = await startApp({ env: { ORVO_DIALOG_ANSWERS: ws } });
  ui = panels(app.driver);
});
after(async () => {
  await app?.stop();
  fs.rmSync(ws, { recursive: true, force: true });
});

test("search runs 250 ms after typing; a hit opens its file at the line", async (t) => {
  if (!(await needs(t, ui, ["Sidebar"], UNWIRED))) return;
  await ui.openWorkspace(2);
  await app.driver.executeScript(`
    window.__searches = 0;
    const invoke = window.__orvo.invoke.bind(window.__orvo);
    window.__orvo.invoke = (c, a) => { if (c === 'files_search') window.__searches++; return invoke(c, a); };`);
  await ui.click("Search in workspace");
  const box = await app.driver.wait(
    async () =>
      (
        await app.driver.findElements(
          By.css('input[aria-label="Search in workspace"]'),
        )
      )[0],
    5000,
  );
  await box.sendKeys("o", "r", "d", "e", "r");
  assert.equal(await app.driver.executeScript("return window.__searches"), 0);
  await app.driver.wait(
    async () => (await app.driver.findElements(By.css(".hit"))).length === 3,
    5000,
  );
  assert.equal(await app.driver.executeScript("return window.__searches"), 1);
  const heading = await app.driver.executeScript(
    `return [...document.querySelectorAll('.heading')].map(h => h.innerText.replace(/\\s+/g, ''))`,
  );
  assert.deepEqual(heading.sort(), ["api.c4(1)", "context.c4(2)"]);

  const hit = await app.driver.findElement(
    By.css('.hit[title="Line 4, col 14"]'),
  );
  await hit.click();
  await box.sendKeys("\uE00C"); // Esc closes the panel
  await app.driver.wait(
    async () => (await ui.activeFile()) === "context.c4",
    5000,
  );
  if (await ui.has("Toggle single-tab mode")) {
    const line = await app.driver.executeScript(
      `return document.querySelector('.cm-activeLine')?.innerText ?? null`,
    );
    assert.equal(line, 'user -> api "orders"');
  }
});

async function clickDrillable() {
  await app.driver.wait(
    async () =>
      (await app.driver.findElements(By.css(".drillable"))).length > 0,
    5000,
  );
  // The driver cannot move its pointer onto SVG shapes here, so the click is dispatched in
  // the page, at the element's centre and only when a user's click there would hit it.
  const hit = await app.driver.executeScript(`
    const el = document.querySelector('.drillable');
    const r = el.getBoundingClientRect();
    const x = r.left + r.width / 2, y = r.top + r.height / 2;
    const top = document.elementFromPoint(x, y);
    if (!top || !el.contains(top)) return false;
    top.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true,
      clientX: x, clientY: y, button: 0 }));
    return true;`);
  assert.ok(hit, "the drillable element is covered or outside the view");
}

test("drilldown through a diagram click in both tab modes, Esc going back", async (t) => {
  if (!(await needs(t, ui, ["Sidebar", "Toggle single-tab mode"], UNASSEMBLED)))
    return;
  await app.driver
    .actions()
    .doubleClick(await ui.row("context.c4"))
    .perform();
  await clickDrillable();
  await app.driver.wait(async () => (await ui.activeFile()) === "api.c4", 5000);
  const tabs = await app.driver.executeScript(
    `return document.querySelectorAll('[aria-label="Close tab"]').length`,
  );
  assert.equal(tabs, 2);

  await ui.click("Toggle single-tab mode");
  if ((await ui.dialogText()).includes("All inactive tabs will be closed"))
    await ui.answer("Continue");
  await app.driver
    .actions()
    .doubleClick(await ui.row("context.c4"))
    .perform();
  await app.driver.wait(
    async () => (await ui.activeFile()) === "context.c4",
    5000,
  );
  await clickDrillable();
  await app.driver.wait(async () => (await ui.activeFile()) === "api.c4", 5000);
  // Esc in the editor with a selection only collapses the selection.
  const editor = await app.driver.findElement(
    By.css(".editor-layer:not(.hidden) .cm-content"),
  );
  await editor.click();
  await editor.sendKeys("\uE009a\uE009"); // Ctrl+A
  const selected = () =>
    app.driver.executeScript("return window.getSelection().toString()");
  assert.notEqual(await selected(), "");
  await app.driver.actions().sendKeys("\uE00C").perform();
  await app.driver.wait(async () => (await selected()) === "", 5000);
  assert.equal(await ui.activeFile(), "api.c4");
  await app.driver.executeScript("document.activeElement?.blur()");
  await app.driver.actions().sendKeys("\uE00C").perform();
  await app.driver.wait(
    async () => (await ui.activeFile()) === "context.c4",
    5000,
  );
  await ui.click("Toggle single-tab mode");
});

test("a change from another process raises the conflict dialog", async (t) => {
  if (!(await needs(t, ui, ["Sidebar", "Toggle single-tab mode"], UNASSEMBLED)))
    return;
  await app.driver
    .actions()
    .doubleClick(await ui.row("api.c4"))
    .perform();
  await app.driver.wait(async () => (await ui.activeFile()) === "api.c4", 5000);
  // Each tab keeps its own editor; the visible one belongs to the active tab.
  const editor = await app.driver.findElement(
    By.css(".editor-layer:not(.hidden) .cm-content"),
  );
  await editor.sendKeys("# edited here");
  fs.writeFileSync(path.join(ws, "api.c4"), "title Changed outside\n");
  await app.driver.wait(
    async () => (await ui.dialogText()).length > 0,
    10000,
    "no conflict dialog",
  );
  assert.match(await ui.dialogText(), /api/);
});
