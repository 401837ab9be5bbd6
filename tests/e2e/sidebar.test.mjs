// The sidebar in the real window: the tree with git status letters, its context menus and
// inline rows, Show changes, on a real git repository in a temporary folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { startApp, By } from "./support/app.mjs";
import {
  makeWorkspace,
  needs,
  NO_CONFIRM,
  panels,
  UNWIRED,
} from "./support/panels.mjs";

let app;
let ui;
let ws;
const outside = fs.mkdtempSync(path.join(os.tmpdir(), "orvo-outside-"));

before(async () => {
  ws = makeWorkspace({
    "context.c4": 'title Context\nperson user "User"\n',
    "docs/api.c4": 'title API\ncontainer api "API"\n',
    "docs/old/legacy.c4": "title Legacy\n",
  });
  // The native dialogs answer in order: the folder picker, then two Save As picks.
  const answers = [
    ws,
    path.join(outside, "copy.c4"),
    path.join(ws, "docs", "copy.c4"),
  ];
  app = await startApp({ env: { ORVO_DIALOG_ANSWERS: answers.join("\n") } });
  ui = panels(app.driver);
});
after(async () => {
  await app?.stop();
  for (const dir of [ws, outside])
    fs.rmSync(dir, { recursive: true, force: true });
});

test("the tree lists the workspace and marks an edited file with M", async (t) => {
  if (!(await needs(t, ui, ["Sidebar"], UNWIRED))) return;
  await ui.openWorkspace(2);
  assert.deepEqual(await ui.rows(), ["docs", "context.c4"]);
  assert.equal(await ui.statusOf("context.c4"), null);

  fs.appendFileSync(path.join(ws, "context.c4"), 'person admin "Admin"\n');
  await ui.contextMenu(null);
  await ui.pick("Refresh");
  await app.driver.wait(
    async () => (await ui.statusOf("context.c4")) === "M",
    5000,
  );
  const letter = await (
    await ui.row("context.c4")
  ).findElement(By.css("[aria-label]"));
  assert.equal(await letter.getAttribute("title"), "git: modified");
});

test("Show changes opens the diff tab, and refreshes it the second time", async (t) => {
  if (!(await needs(t, ui, ["Sidebar"], UNWIRED))) return;
  await ui.contextMenu("context.c4");
  await ui.pick("Show changes");
  const diffText = () =>
    app.driver.executeScript(
      `return document.querySelector('[aria-label="Unified diff"]')?.innerText ?? ''`,
    );
  await app.driver.wait(
    async () => (await diffText()).includes('+person admin "Admin"'),
    5000,
  );
  const drawn = await app.driver.executeScript(
    `return [...document.querySelectorAll('[aria-label="HEAD"] svg, [aria-label="Working tree"] svg')].length`,
  );
  assert.equal(drawn, 2);

  fs.appendFileSync(path.join(ws, "context.c4"), 'person ops "Ops"\n');
  await ui.contextMenu("context.c4");
  await ui.pick("Show changes");
  await app.driver.wait(
    async () => (await diffText()).includes('+person ops "Ops"'),
    5000,
  );
  assert.equal(
    await app.driver.executeScript(
      `return document.querySelectorAll('[aria-label="Unified diff"]').length`,
    ),
    1,
  );
});

test("New file adds .c4, a typed .C4 is saved as .c4; the new file opens", async (t) => {
  if (!(await needs(t, ui, ["Sidebar"], UNWIRED))) return;
  await (await ui.row("docs")).click();
  await ui.waitRow("docs/api.c4");
  for (const [typed, onDisk] of [
    ["plan", "plan.c4"],
    ["Notes.C4", "Notes.c4"],
  ]) {
    await ui.contextMenu("docs");
    await ui.pick("New file…");
    const field = await ui.find("New file name");
    assert.equal(await field.getAttribute("placeholder"), "filename.c4");
    await field.sendKeys(typed, "\uE007");
    await app.driver.wait(
      () => fs.existsSync(path.join(ws, "docs", onDisk)),
      5000,
    );
  }
  assert.equal(
    fs.readFileSync(path.join(ws, "docs", "plan.c4"), "utf8"),
    "title plan\n",
  );
});

test("Rename selects the name without .c4 and renames on Enter", async (t) => {
  if (!(await needs(t, ui, ["Sidebar"], UNWIRED))) return;
  await ui.contextMenu("docs/api.c4");
  await ui.pick("Rename…");
  const field = await ui.find("Rename");
  const selection = await app.driver.executeScript(
    `const f = document.activeElement; return [f.value, f.selectionStart, f.selectionEnd];`,
  );
  assert.deepEqual(selection, ["api.c4", 0, 3]);
  await field.sendKeys("gateway", "\uE007");
  await ui.waitRow("docs/gateway.c4");
  assert.ok(fs.existsSync(path.join(ws, "docs", "gateway.c4")));
  assert.ok(!fs.existsSync(path.join(ws, "docs", "api.c4")));
});

test("Save As outside the workspace asks again; a path inside writes the copy", async (t) => {
  if (!(await needs(t, ui, ["Sidebar", "About orvo"], NO_CONFIRM))) return;
  await ui.contextMenu("context.c4");
  await ui.pick("Save As…");
  await app.driver.wait(
    async () => (await ui.dialogText()).includes("is outside the workspace."),
    5000,
  );
  assert.match(
    await ui.dialogText(),
    /Pick a path inside the workspace, or cancel\./,
  );
  await ui.answer("Pick again");
  await app.driver.wait(
    () => fs.existsSync(path.join(ws, "docs", "copy.c4")),
    5000,
  );
  assert.equal(
    fs.readFileSync(path.join(ws, "docs", "copy.c4"), "utf8"),
    fs.readFileSync(path.join(ws, "context.c4"), "utf8"),
  );
  assert.ok(!fs.existsSync(path.join(outside, "copy.c4")));
});

test("Delete of a folder with open tabs asks, deletes it and closes its tabs", async (t) => {
  if (!(await needs(t, ui, ["Sidebar", "About orvo"], NO_CONFIRM))) return;
  await (await ui.row("docs/old")).click();
  await ui.waitRow("docs/old/legacy.c4");
  const legacy = await ui.row("docs/old/legacy.c4");
  await app.driver.actions().doubleClick(legacy).perform();
  await app.driver.wait(
    async () => (await ui.activeFile()) === "docs/old/legacy.c4",
    5000,
  );

  await ui.contextMenu("docs/old");
  await ui.pick("Delete");
  await app.driver.wait(
    async () =>
      (await ui.dialogText()).includes(
        'Delete folder "old" and ALL its contents? This cannot be undone.',
      ),
    5000,
  );
  await ui.answer("Delete");
  await app.driver.wait(
    async () => !(await ui.rows()).includes("docs/old"),
    5000,
  );
  assert.ok(!fs.existsSync(path.join(ws, "docs", "old")));
  const tabs = await app.driver.executeScript(
    `return [...document.querySelectorAll('[title^="${ws}/docs/old"]')].length`,
  );
  assert.equal(tabs, 0);
});
