// Language help in the real window: completion of ids after "->", F12 to a declaration, F2
// renaming an id everywhere, a mistyped id in the banner, and a file renamed from the tree
// taking the drilldown line of another file along after the confirmation, and a file dragged
// into a folder doing the same.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { startApp, By, until } from "./support/app.mjs";
import { makeWorkspace, panels } from "./support/panels.mjs";

const SHOP = `title Shop
person user "Customer" "" "Buys things"
software_system shop "Online Shop" "Go" "Sells things"
container api "Order API" "Go"

user -> shop "browses"
drilldown api -> api.c4
`;

let app;
let ws;
let ui;
before(async () => {
  ws = makeWorkspace(
    {
      "shop.c4": SHOP,
      "api.c4": "title API\n",
      "docs/readme.c4": "title Docs\n",
      "a.c4": "title A\n",
      "b.c4": 'title B\ncontainer x "X"\ndrilldown x -> a.c4\n',
      "sub/keep.c4": "title Keep\n",
    },
    { commit: false },
  );
  app = await startApp({ env: { ORVO_DIALOG_ANSWERS: ws } });
  ui = panels(app.driver);
  await (
    await app.driver.findElement(
      By.xpath('//button[normalize-space()="Open Workspace…"]'),
    )
  ).click();
  await ui.waitRow("shop.c4");
  await app.driver
    .actions()
    .doubleClick(await ui.row("shop.c4"))
    .perform();
  await app.driver.wait(
    until.elementLocated(By.css(".editor-layer:not(.hidden) .cm-content")),
    5000,
  );
});
after(async () => {
  await app?.stop();
  fs.rmSync(ws, { recursive: true, force: true });
});

const editor = () =>
  app.driver.findElement(By.css(".editor-layer:not(.hidden) .cm-content"));
const editorText = () =>
  app.driver.executeScript(
    `return [...document.querySelectorAll('.editor-layer:not(.hidden) .cm-line')].map(l => l.textContent).join('\\n')`,
  );
const activeLine = () =>
  app.driver.executeScript(
    `return document.querySelector('.editor-layer:not(.hidden) .cm-activeLine')?.textContent ?? null`,
  );
const CTRL = "\uE009";
const END = "\uE010";
const HOME = "\uE011";
const ENTER = "\uE007";
const LEFT = "\uE012";
const ESC = "\uE00C";
const F2 = "\uE032";
const F12 = "\uE03C";

/** Puts the cursor at the end of the text and types a new last line. */
async function typeLastLine(text) {
  const e = await editor();
  await e.click();
  await e.sendKeys(CTRL + END + CTRL, ENTER, text);
}

test("typing '-> ' offers the file's ids, each with its name", async () => {
  await typeLastLine("shop -> ");
  // The list may first show what fits a part of the line typed so far: wait for the ids.
  const listed = () =>
    app.driver
      .executeScript(
        `return [...document.querySelectorAll('.cm-tooltip-autocomplete li')].map(li => [
           li.querySelector('.cm-completionLabel')?.textContent,
           li.querySelector('.cm-completionDetail')?.textContent ?? ''])`,
      )
      .then((items) =>
        items
          .filter(([label]) => ["user", "shop", "api"].includes(label))
          .sort(),
      );
  await app.driver
    .wait(async () => (await listed()).length === 3, 5000)
    .catch(() => {});
  assert.deepEqual(await listed(), [
    ["api", "Order API"],
    ["shop", "Online Shop"],
    ["user", "Customer"],
  ]);
  // Enter takes the chosen id; a label makes the line a relationship.
  await (await editor()).sendKeys("ap", ENTER, ' "calls"');
  await app.driver.wait(
    async () => (await editorText()).includes('shop -> api "calls"'),
    5000,
    "the completion was not inserted",
  );
});

test("F12 on an id goes to its declaration", async () => {
  await typeLastLine('api -> user "reads"');
  // Into the target id, then F12.
  await (await editor()).sendKeys(...Array(9).fill(LEFT), F12);
  await app.driver.wait(
    async () =>
      (await activeLine()) === 'person user "Customer" "" "Buys things"',
    5000,
    "F12 did not reach the declaration",
  );
});

test("a mistyped id is flagged in the banner with a suggestion, and its row goes to the line", async () => {
  await typeLastLine('usr -> shop "buys"');
  const row = await app.driver.wait(
    until.elementLocated(
      By.xpath(
        `//*[@role='status']//button[contains(., 'did you mean "user"')]`,
      ),
    ),
    5000,
    "the banner does not show the unknown id",
  );
  // Elsewhere first, then the row brings the cursor back to the line.
  await (await editor()).sendKeys(CTRL + HOME + CTRL);
  await row.click();
  await app.driver.wait(
    async () => (await activeLine()) === 'usr -> shop "buys"',
    5000,
    "the banner row did not go to its line",
  );
});

test("F2 renames an id everywhere in the file as one undoable change", async () => {
  // No list left open by an earlier test takes the arrow keys.
  await (await editor()).sendKeys(ESC, CTRL + HOME + CTRL);
  // Line 3 declares "shop": move into the id.
  await (
    await editor()
  ).sendKeys("\uE015", "\uE015", HOME, ...Array(20).fill("\uE014"));
  await (await editor()).sendKeys(F2);
  const field = await app.driver.wait(
    until.elementLocated(By.css('.cm-c4-rename input[aria-label="New id"]')),
    5000,
    "F2 showed no rename box",
  );
  assert.equal(await field.getAttribute("value"), "shop");
  await field.sendKeys(CTRL + "a" + CTRL, "store", ENTER);
  await app.driver.wait(
    async () =>
      !/\bshop\b/.test((await editorText()).replace("title Shop", "")),
    5000,
    "the id was not renamed everywhere",
  );
  const text = await editorText();
  assert.match(text, /software_system store "Online Shop"/);
  assert.match(text, /user -> store "browses"/);
  // One undo brings every place back.
  await (await editor()).sendKeys(CTRL + "z" + CTRL);
  await app.driver.wait(
    async () => /user -> shop "browses"/.test(await editorText()),
    5000,
    "one undo did not restore the old id",
  );
  assert.match(await editorText(), /software_system shop "Online Shop"/);
});

test("Ctrl+F counts the matches in the file; Escape closes the bar", async () => {
  await (await editor()).sendKeys(CTRL + "f" + CTRL);
  const field = await app.driver.wait(
    until.elementLocated(By.css('.cm-panels [aria-label="Find"]')),
    5000,
    "no find bar",
  );
  await field.sendKeys("api", ENTER);
  await app.driver.wait(
    async () =>
      /^\d+ of \d+$/.test(
        await app.driver.executeScript(
          `return document.querySelector('.cm-panels .count')?.textContent.trim()`,
        ),
      ),
    5000,
    "no match count",
  );
  await field.sendKeys(ESC);
  await app.driver.wait(
    async () =>
      (await app.driver.findElements(By.css(".cm-panels [aria-label='Find']")))
        .length === 0,
    5000,
    "Escape did not close the bar",
  );
});

test("Alt+click on a drawn element shows its line in the editor", async () => {
  const hit = await app.driver.executeScript(`
    const node = document.querySelector('.diagram-view [data-id="user"]');
    const r = node.getBoundingClientRect();
    const x = r.left + r.width / 2, y = r.top + r.height / 2;
    const target = document.elementFromPoint(x, y);
    if (!node.contains(target)) return false;
    for (const type of ['pointerdown', 'pointerup', 'click'])
      target.dispatchEvent(new (type === 'click' ? MouseEvent : PointerEvent)(type,
        { bubbles: true, cancelable: true, clientX: x, clientY: y, altKey: true, button: 0 }));
    return true;`);
  assert.equal(hit, true, "the element is not where it is drawn");
  await app.driver.wait(
    async () =>
      (await activeLine()) === 'person user "Customer" "" "Buys things"',
    5000,
    "Alt+click did not go to the element's line",
  );
});

test("Ctrl+P opens a diagram by a few letters of its path", async () => {
  await (await editor()).sendKeys(CTRL + "p" + CTRL);
  const field = await app.driver.wait(
    until.elementLocated(By.css('[role=dialog] [aria-label="Diagram name"]')),
    5000,
    "no quick open",
  );
  await field.sendKeys("dcrd", ENTER);
  await app.driver.wait(
    async () => (await editorText()) === "title Docs\n",
    5000,
    "docs/readme.c4 did not open",
  );
  // Back to the diagram the other tests work in.
  await (await editor()).sendKeys(CTRL + "p" + CTRL);
  await (
    await app.driver.wait(
      until.elementLocated(By.css('[aria-label="Diagram name"]')),
      5000,
    )
  ).sendKeys("shop", ENTER);
  await app.driver.wait(
    async () => (await editorText()).startsWith("title Shop"),
    5000,
    "shop.c4 did not come back",
  );
});

test("renaming a file from the tree updates the drilldown line in another file after the confirmation", async () => {
  await ui.contextMenu("api.c4");
  await ui.pick("Rename…");
  const field = await ui.find("Rename");
  await field.sendKeys("orders", ENTER);
  await app.driver.wait(
    async () => (await ui.dialogText()).includes("Update drilldown links"),
    5000,
    "no confirmation",
  );
  const question = await ui.dialogText();
  assert.match(question, /"api\.c4" becomes "orders\.c4"/);
  assert.match(question, /\n\s*shop\.c4\n/);
  await ui.answer("Update links");
  await app.driver.wait(
    () =>
      fs
        .readFileSync(path.join(ws, "shop.c4"), "utf8")
        .includes("drilldown api -> orders.c4"),
    5000,
    "the drilldown line was not updated on disk",
  );
  assert.ok(fs.existsSync(path.join(ws, "orders.c4")));
  assert.match(await editorText(), /drilldown api -> orders\.c4/);
});

test("dragging a file onto a folder moves it there and, after the confirmation, the drilldown line in another file follows", async () => {
  // WebKitWebDriver cannot drive an HTML5 drag: the page gets the drag's events as a
  // pointer drag gives them, over the real rows.
  const dropped = await app.driver.executeScript(`
    const row = (rel) => document.querySelector('[role=tree] [role=treeitem][title="' + rel + '"]');
    const source = row('a.c4'), target = row('sub');
    if (!source || !target) return false;
    const dataTransfer = new DataTransfer();
    const fire = (el, type) => {
      const r = el.getBoundingClientRect();
      el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer,
        clientX: r.left + 20, clientY: r.top + r.height / 2 }));
    };
    fire(source, 'dragstart');
    fire(target, 'dragenter');
    fire(target, 'dragover');
    fire(target, 'drop');
    fire(source, 'dragend');
    return true;`);
  assert.equal(dropped, true, "the rows are not in the tree");
  await app.driver.wait(
    async () => (await ui.dialogText()).includes("Update drilldown links"),
    5000,
    "no confirmation",
  );
  const question = await ui.dialogText();
  assert.match(question, /"a\.c4" becomes "sub\/a\.c4"/);
  assert.match(question, /\n\s*b\.c4\n/);
  await ui.answer("Update links");
  await app.driver.wait(
    () =>
      fs
        .readFileSync(path.join(ws, "b.c4"), "utf8")
        .includes("drilldown x -> sub/a.c4"),
    5000,
    "the drilldown line was not updated on disk",
  );
  assert.ok(fs.existsSync(path.join(ws, "sub/a.c4")));
  assert.ok(!fs.existsSync(path.join(ws, "a.c4")));
});
