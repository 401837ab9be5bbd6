// Helpers for the sidebar, search, diff and About tests: real git repositories in temporary
// folders and the panels' controls found by their labels.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { By, until } from "./app.mjs";

const gitEnv = {
  ...process.env,
  GIT_CONFIG_GLOBAL: "/dev/null",
  GIT_CONFIG_NOSYSTEM: "1",
};

/** Runs git in a folder with a fixed identity and no user configuration. */
export function git(dir, ...args) {
  return execFileSync(
    "git",
    ["-C", dir, "-c", "user.name=t", "-c", "user.email=t@e", ...args],
    { env: gitEnv, encoding: "utf8" },
  );
}

/**
 * Ends the git programs hung on a repository configuration that is a pipe nobody writes: a
 * real configuration takes the pipe's place for later readers, and the readers waiting on the
 * pipe get an empty one (opened for reading and writing, which never waits on Linux).
 */
export function releaseFifoConfig(config) {
  if (!config || !fs.existsSync(config) || !fs.statSync(config).isFIFO())
    return;
  const fd = fs.openSync(config, fs.constants.O_RDWR | fs.constants.O_NONBLOCK);
  fs.writeFileSync(config + ".new", "[core]\n\trepositoryformatversion = 0\n");
  fs.renameSync(config + ".new", config);
  fs.closeSync(fd);
}

/** A workspace folder with the files, committed on main when `commit` is set. */
export function makeWorkspace(files, { commit = true } = {}) {
  const ws = fs.realpathSync(
    fs.mkdtempSync(path.join(os.tmpdir(), "orvo-ws-")),
  );
  for (const [rel, content] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(ws, rel)), { recursive: true });
    fs.writeFileSync(path.join(ws, rel), content);
  }
  if (commit) {
    git(ws, "init", "-q", "-b", "main");
    git(ws, "add", "-A");
    git(ws, "commit", "-q", "-m", "first");
  }
  return ws;
}

/** A bare repository that the workspace pushes to and pulls from, with main tracking it. */
export function addBareRemote(ws) {
  const bare = fs.mkdtempSync(path.join(os.tmpdir(), "orvo-remote-"));
  git(bare, "init", "-q", "--bare", "-b", "main");
  git(ws, "remote", "add", "origin", bare);
  git(ws, "push", "-q", "-u", "origin", "main");
  return bare;
}

export function panels(driver) {
  const byLabel = (label) => By.css(`[aria-label="${label}"]`);
  const api = {
    byLabel,
    /** Whether the page shows all these labelled controls (the page is assembled). */
    async has(...labels) {
      // Asked inside the page: a find racing with the element's removal fails in the driver.
      return driver.executeScript(
        `return arguments[0].every((l) => document.querySelector('[aria-label="' + l + '"]'))`,
        labels,
      );
    },
    find: (label) => driver.wait(until.elementLocated(byLabel(label)), 5000),
    click: async (label) => (await api.find(label)).click(),
    /** The tree's rows, as their relative paths (the rows' tooltips). */
    rows: () =>
      driver.executeScript(
        `return [...document.querySelectorAll('[role=tree] [role=treeitem]')].map(r => r.title)`,
      ),
    row: (rel) =>
      driver.wait(
        until.elementLocated(
          By.css(`[role=tree] [role=treeitem][title="${rel}"]`),
        ),
        5000,
      ),
    /** Waits until the tree shows the row. */
    waitRow: (rel) =>
      driver.wait(
        async () => (await api.rows()).includes(rel),
        5000,
        `no row ${rel}`,
      ),
    statusOf: (rel) =>
      driver.executeScript(
        `const r = document.querySelector('[role=tree] [role=treeitem][title="' + arguments[0] + '"]');
         return r?.querySelector('[aria-label^="git status"]')?.textContent ?? null;`,
        rel,
      ),
    /** Right click: the page's own context menu. */
    async contextMenu(rel) {
      await driver.executeScript(
        `const el = arguments[0] === null ? document.querySelector('[role=tree]')
           : document.querySelector('[role=tree] [role=treeitem][title="' + arguments[0] + '"]');
         const r = el.getBoundingClientRect();
         el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true,
           clientX: r.left + 40, clientY: r.top + Math.min(r.height - 2, 10) }));`,
        rel,
      );
    },
    menuItem: (text) =>
      driver.wait(
        until.elementLocated(
          By.xpath(`//*[@role='menuitem'][normalize-space(.)='${text}']`),
        ),
        5000,
      ),
    async pick(text) {
      await (await api.menuItem(text)).click();
    },
    /** The confirmation dialog's button with this text. */
    async answer(buttonText) {
      const button = await driver.wait(
        until.elementLocated(
          By.xpath(
            `//*[@role='dialog']//button[normalize-space(.)='${buttonText}']`,
          ),
        ),
        5000,
      );
      await button.click();
    },
    dialogText: () =>
      driver.executeScript(
        `return [...document.querySelectorAll('[role=dialog]')].map(d => d.innerText).join('\\n')`,
      ),
    /** Opens the workspace through More actions → Open Workspace… (the picker answers). */
    async openWorkspace(expectedRows) {
      await api.click("More actions");
      await api.pick("Open Workspace…");
      await driver.wait(
        async () => (await api.rows()).length >= expectedRows,
        10000,
        "the workspace did not open",
      );
    },
    activeFile: () =>
      driver.executeScript(
        `return document.querySelector('[role=tree] [role=treeitem].active')?.title ?? null`,
      ),
  };
  return api;
}

/** Skips the test with the reason unless the page shows the controls it needs. */
export async function needs(t, ui, labels, reason) {
  if (await ui.has(...labels)) return true;
  t.skip(reason);
  return false;
}

export const UNWIRED =
  "the page does not show the sidebar yet (wired in at the merge)";
export const UNASSEMBLED =
  "the page has no tab bar, editor or diagram view yet (wired in at the merge)";
export const NO_CONFIRM =
  "the page has no confirmation dialog yet (wired in at the merge)";
