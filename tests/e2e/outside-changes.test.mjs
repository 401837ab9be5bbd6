// Changes made outside the window, on a real git repository: an editor in another program,
// git in a terminal, a save that cannot be written. Nothing stale, nothing overwritten, and
// a way out. ORVO_SCREENSHOTS=DIR saves the new dialogs in both themes for a look.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { startApp, By, windowScreenshot } from "./support/app.mjs";
import {
  addBareRemote,
  git,
  makeWorkspace,
  panels,
} from "./support/panels.mjs";

let app;
let ui;
let ws;
let bare;
/** A repository whose sub-folder docs/ is opened as the last workspace. */
let repo;

before(async () => {
  ws = makeWorkspace({ "a.c4": "title A\n", "b.c4": "title B\n" });
  repo = makeWorkspace({ "docs/c.c4": "title C\n", "README.md": "top\n" });
  app = await startApp({
    env: { ORVO_DIALOG_ANSWERS: `${ws}\n${path.join(repo, "docs")}` },
  });
  ui = panels(app.driver);
  await ui.openWorkspace(2);
});
after(async () => {
  await app?.stop();
  for (const dir of [ws, bare, repo])
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

const script = (code, ...args) => app.driver.executeScript(code, ...args);
const title = async (label) => (await ui.find(label)).getAttribute("title");
const enabled = async (label) => (await ui.find(label)).isEnabled();
const read = (name) => fs.readFileSync(path.join(ws, name), "utf8");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const dialogTitle = () =>
  script(
    `return document.querySelector('[role=dialog] h2')?.textContent ?? null`,
  );
const editorText = () =>
  script(
    `return document.querySelector('.editor-layer:not(.hidden) .cm-content')?.innerText ?? null`,
  );

async function until(check, what, ms = 5000) {
  await app.driver.wait(async () => (await check()) === true, ms, what);
}

/** Pins a file from the tree and waits for its tab. */
async function pin(name) {
  await app.driver
    .actions()
    .doubleClick(await ui.row(name))
    .perform();
  await until(
    async () =>
      (await script(
        `return document.querySelector('.editor-layer:not(.hidden)')?.dataset.path`,
      )) === `${ws}/${name}`,
    `the tab of ${name}`,
  );
}

async function typeAtEnd(text) {
  const editor = await app.driver.findElement(
    By.css(".editor-layer:not(.hidden) .cm-content"),
  );
  await editor.click();
  await editor.sendKeys("\uE009\uE010\uE009", text); // Ctrl+End, then the text
}

/** Both themes of the window as it is now. */
async function shots(name) {
  await script(`document.body.dataset.theme = 'dark'`);
  await windowScreenshot(`${name}-dark`);
  await script(`document.body.dataset.theme = 'light'`);
  await windowScreenshot(`${name}-light`);
}

/** Whether the pointer over the control's centre reaches it (and so shows its tooltip). */
const hoverReaches = (label) =>
  script(
    `const el = document.querySelector('[aria-label="' + arguments[0] + '"]');
     const r = el.getBoundingClientRect();
     return el.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));`,
    label,
  );

test("git marks and buttons follow edits and git commands made outside", async () => {
  await until(
    async () => (await title("Git commit")) === "Commit (nothing to commit)",
    "the first git data",
  );
  // Off, and still saying why under the pointer.
  assert.equal(await enabled("Git pull"), false);
  assert.equal(await title("Git pull"), "Pull (no remote configured)");
  assert.equal(await hoverReaches("Git pull"), true);
  const pull = await script(
    `const r = document.querySelector('[aria-label="Git pull"]').getBoundingClientRect();
     return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
  );
  await windowScreenshot("disabled-pull-tooltip", {
    pointer: pull,
    settleMs: 1500,
    screen: true,
  });

  // Another program edits a file.
  const edited = Date.now();
  fs.appendFileSync(path.join(ws, "a.c4"), 'person u "User"\n');
  await until(async () => (await ui.statusOf("a.c4")) === "M", "the M mark");
  console.log(`# outside edit → M mark in ${Date.now() - edited} ms`);
  await until(async () => enabled("Git commit"), "Commit to turn on");
  assert.equal(await title("Git commit"), "Commit all changes…");

  // A commit in a terminal.
  git(ws, "commit", "-qam", "outside");
  await until(
    async () => (await ui.statusOf("a.c4")) === null,
    "the mark to go",
  );
  await until(async () => !(await enabled("Git commit")), "Commit to turn off");
  assert.equal(await title("Git commit"), "Commit (nothing to commit)");

  // A remote added in a terminal.
  bare = addBareRemote(ws);
  await until(
    async () => (await title("Git pull")) === "Pull from main",
    "Pull to name the branch",
  );
  assert.equal(await enabled("Git pull"), true);
  assert.equal(await title("Git push"), "Push main");

  // A pull of many files in a terminal reads git once or twice, not once per file.
  const other = fs.mkdtempSync(path.join(path.dirname(ws), "orvo-clone-"));
  try {
    git(other, "clone", "-q", bare, ".");
    for (let i = 0; i < 1000; i++) {
      fs.writeFileSync(path.join(other, `p${i}.c4`), `title P${i}\n`);
    }
    git(other, "add", "-A");
    git(other, "commit", "-qm", "many");
    git(other, "push", "-q");
  } finally {
    fs.rmSync(other, { recursive: true, force: true });
  }
  await script(
    `window.__statusReads = 0;
     const invoke = window.__orvo.invoke.bind(window.__orvo);
     window.__orvo.invoke = (c, a) => {
       if (c === 'git_status') window.__statusReads++;
       return invoke(c, a);
     };`,
  );
  git(ws, "pull", "-q");
  const reads = () => script("return window.__statusReads");
  await until(async () => (await reads()) > 0, "a read after the pull");
  await sleep(2000);
  console.log(`# a pull of 1000 files → ${await reads()} git status reads`);
  assert.ok((await reads()) <= 3, `${await reads()} reads`);

  // A branch switched in a terminal: its new file gets its mark.
  git(ws, "checkout", "-qb", "topic");
  fs.writeFileSync(path.join(ws, "c.c4"), "title C\n");
  await until(async () => (await ui.statusOf("c.c4")) === "U", "the U mark");
  await until(
    async () => (await title("Git push")) === "Push topic",
    "Push to name the new branch",
  );
  fs.rmSync(path.join(ws, "c.c4"));
  git(ws, "checkout", "-q", "main");
});

test("a clean tab reloads without a dialog; Esc on the change dialog leaves the outside text", async () => {
  await pin("b.c4");
  fs.writeFileSync(path.join(ws, "b.c4"), "title B from outside\n");
  await until(
    async () => (await editorText())?.includes("B from outside"),
    "the new text in the editor",
  );
  assert.equal(await dialogTitle(), null);

  // Unsaved edits meet an outside change: the dialog asks, Esc decides nothing.
  await typeAtEnd("\uE007person typed");
  fs.writeFileSync(path.join(ws, "b.c4"), "title B changed again\n");
  await until(
    async () => (await dialogTitle()) === "File changed externally",
    "the change dialog",
  );
  await shots("change-dialog");
  await app.driver.actions().sendKeys("\uE00C").perform(); // Escape
  await until(
    async () => (await dialogTitle()) === null,
    "the dialog to close",
  );
  await sleep(1500); // an autosave would have fallen due
  assert.equal(read("b.c4"), "title B changed again\n");
  assert.ok((await editorText()).includes("person typed"));
  assert.equal(await ui.has("Changed externally — unresolved"), true);

  // A click on the marked tab asks again; reloading shows the disk's text.
  await (
    await app.driver.findElement(By.css(`[role=tab][title="${ws}/b.c4"]`))
  ).click();
  await until(
    async () => (await dialogTitle()) === "File changed externally",
    "the dialog again",
  );
  await ui.answer("Reload from disk");
  await until(
    async () => (await editorText())?.includes("B changed again"),
    "the reloaded text",
  );
  assert.equal(await ui.has("Changed externally — unresolved"), false);
  assert.equal(read("b.c4"), "title B changed again\n");
});

test("a save that cannot be written offers Discard, and the tab closes after it", async () => {
  await pin("a.c4");
  const before = read("a.c4");
  // A folder where the temporary file of the write would go.
  fs.mkdirSync(path.join(ws, "a.c4.tmp"));
  await typeAtEnd("\uE007person lost");
  await until(
    async () =>
      (
        await script(
          `return document.querySelector('[role=alert]')?.textContent ?? ''`,
        )
      ).includes("Save failed:"),
    "the save failure",
  );
  await (
    await app.driver.findElement(
      By.css(`.tab[data-path="${ws}/a.c4"] [aria-label="Close tab"]`),
    )
  ).click();
  await until(
    async () => (await dialogTitle()) === "Unsaved changes",
    "the question",
  );
  assert.deepEqual(
    await script(
      `return [...document.querySelectorAll('[role=dialog] button')].map((b) => b.textContent.trim())`,
    ),
    ["Discard changes", "Cancel", "Save As…"],
  );
  await shots("unsaved-dialog");
  await ui.answer("Discard changes");
  await until(
    async () =>
      (await script(
        `return document.querySelector('.tab[data-path="' + arguments[0] + '"]') === null`,
        `${ws}/a.c4`,
      )) === true,
    "the tab to close",
  );
  assert.equal(read("a.c4"), before);
  fs.rmdirSync(path.join(ws, "a.c4.tmp"));
});

test("a workspace below its repository's top sees a commit made in a terminal", async () => {
  await ui.click("More actions");
  await ui.pick("Open Workspace…");
  await ui.waitRow("c.c4");
  fs.appendFileSync(path.join(repo, "docs/c.c4"), 'person u "User"\n');
  await until(async () => (await ui.statusOf("c.c4")) === "M", "the M mark");
  await until(async () => enabled("Git commit"), "Commit to turn on");
  // Only the repository's .git changes, above the workspace folder.
  git(repo, "commit", "-qam", "from the top");
  await until(
    async () => (await ui.statusOf("c.c4")) === null,
    "the mark to go",
  );
  await until(async () => !(await enabled("Git commit")), "Commit to turn off");
  assert.equal(await title("Git commit"), "Commit (nothing to commit)");
});
