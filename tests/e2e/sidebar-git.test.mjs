// The git buttons of the sidebar header in the real window: revert after the confirmation,
// commit through the dialog, pull and push against a local bare remote.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { startApp, By } from "./support/app.mjs";
import {
  addBareRemote,
  git,
  makeWorkspace,
  needs,
  NO_CONFIRM,
  panels,
  UNWIRED,
} from "./support/panels.mjs";

let app;
let ui;
let ws;
let bare;
let other;

before(async () => {
  ws = makeWorkspace({ "a.c4": "title A\n", "b.c4": "title B\n" });
  bare = addBareRemote(ws);
  app = await startApp({ env: { ORVO_DIALOG_ANSWERS: ws } });
  ui = panels(app.driver);
});
after(async () => {
  await app?.stop();
  for (const dir of [ws, bare, other])
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

const title = async (label) => (await ui.find(label)).getAttribute("title");
const enabled = async (label) => (await ui.find(label)).isEnabled();

test("pull and push follow the remote: tooltips, then a push and a pull", async (t) => {
  if (!(await needs(t, ui, ["Sidebar"], UNWIRED))) return;
  await ui.openWorkspace(2);
  await app.driver.wait(
    async () => (await title("Git pull")) === "Pull from main",
    5000,
  );
  assert.equal(await title("Git push"), "Push main");
  assert.equal(await title("Git commit"), "Commit (nothing to commit)");
  assert.equal(await enabled("Git commit"), false);

  // A local commit is one ahead; push sends it.
  fs.writeFileSync(path.join(ws, "c.c4"), "title C\n");
  git(ws, "add", "-A");
  git(ws, "commit", "-q", "-m", "c");
  await ui.contextMenu(null);
  await ui.pick("Refresh");
  await app.driver.wait(
    async () => (await title("Git push")) === "Push main (1 ahead)",
    5000,
  );
  await ui.click("Git push");
  await app.driver.wait(
    async () => (await title("Git push")) === "Push main",
    15000,
  );
  assert.equal(git(bare, "log", "--format=%s", "-1", "main").trim(), "c");

  // Another clone pushes; pull brings the file in.
  other = fs.mkdtempSync(path.join(os.tmpdir(), "orvo-clone-"));
  git(other, "clone", "-q", bare, ".");
  fs.writeFileSync(path.join(other, "d.c4"), "title D\n");
  git(other, "add", "-A");
  git(other, "commit", "-q", "-m", "d");
  git(other, "push", "-q");
  git(ws, "fetch", "-q");
  await ui.contextMenu(null);
  await ui.pick("Refresh");
  await app.driver.wait(
    async () => (await title("Git pull")) === "Pull from main (1 behind)",
    5000,
  );
  await ui.click("Git pull");
  await ui.waitRow("d.c4");
  assert.ok(fs.existsSync(path.join(ws, "d.c4")));
});

test("revert asks first, then restores the file from HEAD", async (t) => {
  if (!(await needs(t, ui, ["Sidebar", "About orvo"], NO_CONFIRM))) return;
  fs.writeFileSync(path.join(ws, "a.c4"), "title Changed\n");
  await ui.contextMenu(null);
  await ui.pick("Refresh");
  await app.driver.wait(async () => (await ui.statusOf("a.c4")) === "M", 5000);
  await app.driver
    .actions()
    .doubleClick(await ui.row("a.c4"))
    .perform();
  await app.driver.wait(
    async () => enabled("Revert active file to git HEAD"),
    5000,
  );
  await ui.click("Revert active file to git HEAD");
  await app.driver.wait(
    async () =>
      (await ui.dialogText()).includes(
        'Discard all local changes to "a" and restore from git HEAD?',
      ),
    5000,
  );
  await ui.answer("Revert");
  await app.driver.wait(
    () => fs.readFileSync(path.join(ws, "a.c4"), "utf8") === "title A\n",
    5000,
  );
  await app.driver.wait(async () => (await ui.statusOf("a.c4")) === null, 5000);
});

test("commit through the dialog, then the success notice", async (t) => {
  if (!(await needs(t, ui, ["Sidebar"], UNWIRED))) return;
  fs.writeFileSync(path.join(ws, "b.c4"), "title B2\n");
  fs.writeFileSync(path.join(ws, "e.c4"), "title E\n");
  await ui.contextMenu(null);
  await ui.pick("Refresh");
  await app.driver.wait(
    async () => (await title("Git commit")) === "Commit all changes…",
    5000,
  );
  await ui.click("Git commit");
  const field = await ui.find("Commit message");
  const listed = await app.driver.executeScript(
    `return [...document.querySelectorAll('[aria-label="Changed files"] [role=listitem]')].map(l => l.innerText.replace(/\\s+/g, ' ').trim())`,
  );
  assert.deepEqual(listed.sort(), ["M b.c4", "U e.c4"]);
  const commit = await app.driver.findElement(
    By.xpath(`//*[@role='dialog']//button[normalize-space(.)='Commit']`),
  );
  assert.equal(await commit.isEnabled(), false);
  await field.sendKeys("Second view");
  assert.equal(await commit.isEnabled(), true);
  const CONTROL = "\uE009";
  const ENTER = "\uE007";
  await app.driver
    .actions()
    .keyDown(CONTROL)
    .sendKeys(ENTER)
    .keyUp(CONTROL)
    .perform();
  await app.driver.wait(
    async () => (await ui.has("Commit message")) === false,
    10000,
  );
  assert.equal(git(ws, "log", "--format=%s", "-1").trim(), "Second view");
  assert.equal(git(ws, "status", "--porcelain").trim(), "");
  if (await ui.has("Dismiss")) {
    const notice = await app.driver.executeScript(
      `return document.querySelector('[role=status]')?.innerText ?? ''`,
    );
    assert.match(notice, /commit: \[main [0-9a-f]+\] Second view/);
  }
});
