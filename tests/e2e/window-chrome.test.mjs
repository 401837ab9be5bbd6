// The window's own chrome in the real window: the welcome screen's folder picker, the
// theme toggle, a confirmation answered from the keyboard, and the title bar's window
// buttons. ORVO_SCREENSHOTS=DIR saves the window in both themes for a look.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import {
  startApp,
  By,
  windowScreenshot as screenshot,
} from "./support/app.mjs";

const examples = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../../examples",
);

let app;
let ws;
before(async () => {
  ws = fs.mkdtempSync(path.join(os.tmpdir(), "orvo-chrome-ws-"));
  fs.cpSync(examples, ws, { recursive: true });
  app = await startApp({ env: { ORVO_DIALOG_ANSWERS: `${ws}\n` } });
});
after(async () => {
  await app?.stop();
  if (ws) fs.rmSync(ws, { recursive: true, force: true });
});

const until = async (check, what) => {
  for (let i = 0; i < 100; i++) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`timed out waiting for ${what}`);
};

const labelled = (label) =>
  app.driver.findElement(By.css(`[aria-label="${label}"]`));
const script = (code, ...args) => app.driver.executeScript(code, ...args);
const tabNames = () =>
  script(
    `return [...document.querySelectorAll('[role="tab"] .name')].map((e) => e.textContent)`,
  );
// A tree row, by its file's name: the tree shows it without ".c4" and its tooltip is the
// path relative to the workspace.
const file = (name) =>
  app.driver.findElement(
    By.css(`[role=tree] [role=treeitem][title="${name}.c4"]`),
  );
const dialogTitle = () =>
  script(
    `return document.querySelector('[role="dialog"] h2')?.textContent ?? null`,
  );

async function pressKey(key) {
  await app.driver.actions().sendKeys(key).perform();
}

test("the welcome screen opens the picked folder and lists its diagrams", async () => {
  await screenshot("welcome-light");
  const open = await app.driver.findElement(
    By.xpath('//button[.="Open Workspace…"]'),
  );
  await open.click();
  await until(
    async () =>
      (await script(
        `return document.querySelectorAll('[role=tree] [role=treeitem]').length`,
      )) === 3,
    "the three example files",
  );
  assert.equal(
    await script(
      `return document.body.textContent.includes("Select a file from the sidebar.")`,
    ),
    true,
  );
  // A click previews, a double click pins.
  await (await file("online-shop")).click();
  await until(
    async () => (await tabNames()).join() === "online-shop",
    "the preview tab",
  );
  assert.equal(
    await script(
      `return getComputedStyle(document.querySelector('[role="tab"] .name')).fontStyle`,
    ),
    "italic",
  );
  await app.driver
    .actions()
    .doubleClick(await file("api"))
    .perform();
  await until(
    async () => (await tabNames()).join() === "api",
    "the pinned tab in its place",
  );
  assert.equal(
    await script(
      `return getComputedStyle(document.querySelector('[role="tab"] .name')).fontStyle`,
    ),
    "normal",
  );
  // The web view's own menu never opens.
  assert.equal(
    await script(
      `const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
       document.querySelector('main').dispatchEvent(e);
       return e.defaultPrevented;`,
    ),
    true,
  );
});

test("the theme button switches every colour at once and says which theme is on", async () => {
  const button = await labelled("Toggle theme");
  const colours = () =>
    script(`const s = getComputedStyle(document.body);
      return [document.body.dataset.theme, s.backgroundColor, s.getPropertyValue('--color-accent').trim()];`);
  assert.equal(
    await button.getAttribute("title"),
    "Theme: light — click to switch",
  );
  assert.deepEqual(await colours(), ["light", "rgb(221, 221, 221)", "#4338ca"]);
  await screenshot("workspace-light");

  await button.click();
  assert.equal(
    await button.getAttribute("title"),
    "Theme: dark — click to switch",
  );
  assert.deepEqual(await colours(), ["dark", "rgb(26, 26, 26)", "#b4befe"]);
  await screenshot("workspace-dark");

  await button.click();
  assert.deepEqual(await colours(), ["light", "rgb(221, 221, 221)", "#4338ca"]);
});

test("a confirmation answers yes to Enter and no to Escape", async () => {
  await app.driver
    .actions()
    .doubleClick(await file("order-service"))
    .perform();
  await until(async () => (await tabNames()).length === 2, "two tabs");
  const toggle = await labelled("Toggle single-tab mode");

  await toggle.click();
  await until(
    async () => (await dialogTitle()) === "Switch to single-tab mode",
    "the dialog",
  );
  assert.equal(
    await script(`return document.activeElement.textContent.trim()`),
    "Continue",
    "the confirm button has the focus",
  );
  await screenshot("confirm-light");
  await pressKey("\uE007"); // Enter
  await until(
    async () => (await dialogTitle()) === null,
    "the dialog to close",
  );
  assert.deepEqual(await tabNames(), ["order-service"]);
  assert.equal(await toggle.getAttribute("aria-pressed"), "true");

  // Off again (no question), a second tab, and this time the question is declined.
  await toggle.click();
  assert.equal(await toggle.getAttribute("aria-pressed"), "false");
  await app.driver
    .actions()
    .doubleClick(await file("api"))
    .perform();
  await until(async () => (await tabNames()).length === 2, "two tabs again");
  await toggle.click();
  await until(async () => (await dialogTitle()) !== null, "the second dialog");
  await script(
    `document.documentElement.dataset.theme = ''; document.body.dataset.theme = 'dark'`,
  );
  await screenshot("confirm-dark");
  await script(`document.body.dataset.theme = 'light'`);
  await pressKey("\uE00C"); // Escape
  await until(
    async () => (await dialogTitle()) === null,
    "the dialog to close",
  );
  assert.deepEqual(await tabNames(), ["order-service", "api"]);
  assert.equal(await toggle.getAttribute("aria-pressed"), "false");
});

test("the title bar maximizes and restores the window", async () => {
  const isMaximized = async () =>
    (await app.invoke("window.isMaximized")).value;
  assert.equal(await isMaximized(), false);
  const width = () => script(`return window.innerWidth`);
  const before = await width();
  await (await labelled("Maximize")).click();
  await until(isMaximized, "maximize");
  // The driver clicks where the page was last laid out: wait for the page at its new size.
  await until(
    async () => (await width()) !== before,
    "the page at its new size",
  );
  // The button follows the window's state after the resize.
  await until(
    async () =>
      await script(`return !!document.querySelector('[aria-label="Restore"]')`),
    "the Restore label",
  );
  await (await labelled("Restore")).click();
  await until(async () => !(await isMaximized()), "restore");
  await until(
    async () =>
      await script(
        `return !!document.querySelector('[aria-label="Maximize"]')`,
      ),
    "the Maximize label",
  );
});

test("the Close button asks the page to close the window", async () => {
  const windows = () => {
    try {
      return execFileSync("xdotool", ["search", "--name", "^orvo$"])
        .toString()
        .trim();
    } catch {
      return ""; // no window left
    }
  };
  assert.notEqual(windows(), "");
  await (await labelled("Close")).click();
  await until(async () => windows() === "", "the window to close");
});
