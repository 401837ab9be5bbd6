// In the real window: the diagram shown whole when its hidden pane appears, the way back
// after drilldowns (Alt+Left, Alt+Right, the breadcrumb), a missing drill target, and the
// diff view (one scale for both drawings, changed elements outlined, Revert from the diff
// tab). With ORVO_SCREENSHOTS set, pictures of both themes go there.
import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { orvoWindows, startApp, By } from "./support/app.mjs";
import { git, makeWorkspace, panels } from "./support/panels.mjs";

const root = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../..",
);
const example = (name) =>
  fs.readFileSync(path.join(root, "examples", name), "utf8");

const FILES = {
  "online-shop.c4":
    example("online-shop.c4") + "drilldown worker -> jobs/worker.c4\n",
  "api.c4": example("api.c4"),
  "order-service.c4": example("order-service.c4"),
};

/** The program over a git workspace of FILES, `active` restored in `viewMode`. */
async function start(ws, active, viewMode, theme = "light") {
  const state = {
    folder_path: ws,
    open_tabs: [
      {
        path: `${ws}/${active}`,
        name: active.replace(/\.c4$/, ""),
        preview: false,
      },
    ],
    active_tab_path: `${ws}/${active}`,
    theme,
    view_mode: viewMode,
  };
  return startApp({
    prepare: (home) => {
      fs.mkdirSync(path.join(home, "config"));
      fs.writeFileSync(
        path.join(home, "config", "state.json"),
        JSON.stringify(state),
      );
    },
  });
}

async function waitFor(driver, what, check, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`timed out waiting for ${what}`);
}

// The X server's picture of the window (WebDriver's own screenshot does not return
// under WebKitWebDriver here).
async function screenshot(name) {
  const dir = process.env.ORVO_SCREENSHOTS;
  if (!dir) return;
  fs.mkdirSync(dir, { recursive: true });
  const id = orvoWindows().pop();
  execFileSync("xdotool", ["mousemove", "--window", id, "5", "300"]);
  await new Promise((r) => setTimeout(r, 300));
  execFileSync("import", ["-window", id, path.join(dir, `${name}.png`)]);
}

const activeTab = (driver) =>
  driver.executeScript(
    `return document.querySelector('[role=tab][aria-selected=true] .name')?.textContent ?? null`,
  );
const crumbs = (driver) =>
  driver.executeScript(
    `return [...document.querySelectorAll('nav[aria-label="Drill path"] li')].map(l => l.textContent.trim())`,
  );

/** Alt with an arrow key, sent to the page with the focus outside the editor. */
async function altArrow(driver, key) {
  await driver.executeScript("document.activeElement?.blur?.()");
  await driver
    .actions()
    .keyDown("\uE00A")
    .sendKeys(key)
    .keyUp("\uE00A")
    .perform();
}

async function clickDrill(driver, id) {
  await driver.executeScript(
    `document.querySelector('.diagram-view .canvas [data-id="' + arguments[0] + '"]')
       .dispatchEvent(new MouseEvent('click', { bubbles: true }))`,
    id,
  );
}

describe("the diagram and its drilldowns", () => {
  let ws;
  let app;
  before(async () => {
    ws = makeWorkspace(FILES);
    app = await start(ws, "online-shop.c4", "code");
  });
  after(async () => {
    await app?.stop();
    fs.rmSync(ws, { recursive: true, force: true });
  });

  test("code view → split shows the whole diagram inside the pane", async () => {
    const { driver } = app;
    const ui = panels(driver);
    await waitFor(driver, "the editor", () =>
      driver.executeScript("return !!document.querySelector('.cm-editor')"),
    );
    await ui.click("Split view");
    await waitFor(driver, "the drawing fitted into the pane", () =>
      driver.executeScript(
        `const pane = document.querySelector('.diagram-view .container')?.getBoundingClientRect();
         const svg = document.querySelector('.diagram-view .canvas svg')?.getBoundingClientRect();
         return !!pane && !!svg && pane.width > 0 && svg.width > 0 &&
           svg.left >= pane.left - 0.5 && svg.right <= pane.right + 0.5 &&
           svg.top >= pane.top - 0.5 && svg.bottom <= pane.bottom + 0.5 &&
           // centred, not sitting in a corner
           Math.abs((svg.left - pane.left) - (pane.right - svg.right)) < 2;`,
      ),
    );
  });

  test("Alt+Left after a drilldown returns, Alt+Right goes forward again, the breadcrumb shows the way", async () => {
    const { driver } = app;
    await clickDrill(driver, "api");
    await waitFor(
      driver,
      "the api tab",
      async () => (await activeTab(driver)) === "api",
    );
    await clickDrill(driver, "orders");
    await waitFor(
      driver,
      "the order-service tab",
      async () => (await activeTab(driver)) === "order-service",
    );
    assert.deepEqual(await crumbs(driver), [
      "online-shop",
      "api",
      "order-service",
    ]);
    await screenshot("drill-breadcrumb-light");

    await altArrow(driver, "\uE012"); // Left
    await waitFor(
      driver,
      "back at api",
      async () => (await activeTab(driver)) === "api",
    );
    assert.deepEqual(await crumbs(driver), ["online-shop", "api"]);
    await altArrow(driver, "\uE012");
    await waitFor(
      driver,
      "back at online-shop",
      async () => (await activeTab(driver)) === "online-shop",
    );
    await altArrow(driver, "\uE014"); // Right
    await waitFor(
      driver,
      "forward at api",
      async () => (await activeTab(driver)) === "api",
    );

    // The breadcrumb's first entry goes back to the start.
    await (
      await driver.findElement(
        By.xpath(
          `//nav[@aria-label='Drill path']//button[normalize-space(.)='online-shop']`,
        ),
      )
    ).click();
    await waitFor(
      driver,
      "the start again",
      async () => (await activeTab(driver)) === "online-shop",
    );
  });

  test("a drilldown to a missing file says so", async () => {
    const { driver } = app;
    await clickDrill(driver, "worker");
    await waitFor(driver, "the error notice", () =>
      driver.executeScript(
        `return [...document.querySelectorAll('[role=alert]')].some(a =>
           a.textContent.includes('Drilldown target not found: jobs/worker.c4'))`,
      ),
    );
    assert.equal(await activeTab(driver), "online-shop");
  });

  test("what the drawing draws straight on the pane reads at 4.5 : 1 in both themes", async () => {
    const { driver } = app;
    const ratios = () =>
      driver.executeScript(
        `const luminance = (css) => {
           const [r, g, b] = css.match(/[\\d.]+/g).slice(0, 3).map((v) => {
             const c = Number(v) / 255;
             return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
           });
           return 0.2126 * r + 0.7152 * g + 0.0722 * b;
         };
         const contrast = (a, b) => {
           const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
           return Math.round(((hi + 0.05) / (lo + 0.05)) * 100) / 100;
         };
         const pane = getComputedStyle(document.querySelector('.diagram-view')).backgroundColor;
         const svg = document.querySelector('.diagram-view .canvas svg');
         const parts = {
           title: [':scope > text', 'fill'],
           'boundary label': ['.boundary > text', 'fill'],
           'boundary frame': ['.boundary > rect', 'stroke'],
           'relationship line': ['.edge > path', 'stroke'],
           arrowhead: ['marker path', 'fill'],
         };
         return Object.fromEntries(Object.entries(parts).map(([part, [selector, property]]) =>
           [part, contrast(getComputedStyle(svg.querySelector(selector))[property], pane)]));`,
      );
    const ui = panels(driver);
    await ui.click("Reset zoom"); // 100 %, for the pictures
    for (const theme of ["light", "dark"]) {
      await driver.executeScript(
        `document.body.dataset.theme = arguments[0]`,
        theme,
      );
      const found = await ratios();
      console.log(`# ${theme}: ${JSON.stringify(found)}`);
      assert.deepEqual(
        Object.entries(found).filter(([, ratio]) => ratio < 4.5),
        [],
        theme,
      );
      await screenshot(`diagram-canvas-${theme}`);
    }
    await driver.executeScript(`document.body.dataset.theme = 'light'`);
    await ui.click("Fit to pane");
  });
});

describe("the diff view", () => {
  let ws;
  let app;
  before(async () => {
    ws = makeWorkspace(FILES);
    // The working tree renames one element, drops one and adds one.
    const changed = FILES["api.c4"]
      .replace('"Pricing" "Go"', '"Pricing Engine" "Go"')
      .replace(/^container worker .*\n/m, "")
      .replace(/^outbox -> worker .*\n/m, "")
      .replace(
        "database db",
        'container cache "Price Cache" "Redis"\npricing -> cache "caches"\ndatabase db',
      );
    fs.writeFileSync(path.join(ws, "api.c4"), changed);
    app = await start(ws, "api.c4", "split");
  });
  after(async () => {
    await app?.stop();
    fs.rmSync(ws, { recursive: true, force: true });
  });

  test("one scale, outlined changes, and Revert from the diff tab refreshes it", async () => {
    const { driver } = app;
    const ui = panels(driver);
    await ui.waitRow("api.c4");
    await waitFor(
      driver,
      "the status letter",
      async () => (await ui.statusOf("api.c4")) === "M",
    );
    await ui.contextMenu("api.c4");
    await ui.pick("Show changes");
    await waitFor(driver, "both drawings", () =>
      driver.executeScript(
        `return document.querySelectorAll('.diff .drawing svg').length === 2`,
      ),
    );
    assert.equal(await activeTab(driver), "api");
    assert.equal(
      await driver.executeScript(
        `return document.querySelector('[role=tab][aria-selected=true]').textContent.replace(/\\s+/g, ' ').trim()`,
      ),
      "api (changes)",
    );

    const marks = () =>
      driver.executeScript(
        `const of = (label) => Object.fromEntries([...document.querySelectorAll(
           '[aria-label="' + label + '"] [data-id]')].filter(g => /diff-/.test(g.getAttribute('class')))
           .map(g => [g.dataset.id, g.getAttribute('class').match(/diff-(\\w+)/)[1]]));
         return [of('HEAD'), of('Working tree')];`,
      );
    assert.deepEqual(await marks(), [
      { pricing: "changed", worker: "removed" },
      { pricing: "changed", cache: "added" },
    ]);
    // The outline takes the theme's colour.
    const stroke = await driver.executeScript(
      `return getComputedStyle(document.querySelector('[aria-label="Working tree"] .diff-added > rect')).stroke`,
    );
    assert.equal(stroke, "rgb(22, 101, 52)");

    const scales = () =>
      driver.executeScript(
        `return [...document.querySelectorAll('.diff .drawing')].map(d => {
           const box = d.querySelector('svg').viewBox.baseVal;
           return Math.round(d.getBoundingClientRect().width / box.width * 1000) / 1000;
         });`,
      );
    const [a, b] = await scales();
    assert.equal(a, b);
    await (
      await driver.findElement(By.css('.diff [aria-label="Zoom in"]'))
    ).click();
    const [c, d] = await scales();
    assert.equal(c, d);
    assert.ok(Math.abs(c / a - 1.2) < 0.01, `${a} → ${c}`);
    await (
      await driver.findElement(
        By.css('.diff [aria-label="Fit to the columns"]'),
      )
    ).click();
    await waitFor(
      driver,
      "the fitted scale again",
      async () => (await scales())[0] === a,
    );
    await screenshot("diff-light");
    await driver.executeScript(
      `document.querySelector('[aria-label="Toggle theme"]')?.click()`,
    );
    await new Promise((r) => setTimeout(r, 300));
    await screenshot("diff-dark");
    await driver.executeScript(
      `document.querySelector('[aria-label="Toggle theme"]')?.click()`,
    );

    await ui.click("Revert active file to git HEAD");
    await ui.answer("Revert");
    await waitFor(driver, "the refreshed diff", () =>
      driver.executeScript(
        `return document.querySelector('[aria-label="Unified diff"]')?.textContent.includes('No differences.')`,
      ),
    );
    assert.equal(
      fs.readFileSync(path.join(ws, "api.c4"), "utf8"),
      FILES["api.c4"],
    );
    assert.deepEqual(await marks(), [{}, {}]);
    assert.equal(git(ws, "status", "--porcelain"), "");
  });
});

describe("screenshots in the dark theme", () => {
  test("the main window with a diagram and its breadcrumb", async (t) => {
    if (!process.env.ORVO_SCREENSHOTS)
      return t.skip("ORVO_SCREENSHOTS is not set");
    const ws = makeWorkspace(FILES);
    const app = await start(ws, "online-shop.c4", "split", "dark");
    try {
      const { driver } = app;
      await waitFor(driver, "the diagram", () =>
        driver.executeScript(
          `return !!document.querySelector('.diagram-view .canvas svg')`,
        ),
      );
      await clickDrill(driver, "api");
      await waitFor(
        driver,
        "the api tab",
        async () => (await activeTab(driver)) === "api",
      );
      await new Promise((r) => setTimeout(r, 300));
      await screenshot("drill-breadcrumb-dark");
    } finally {
      await app.stop();
      fs.rmSync(ws, { recursive: true, force: true });
    }
  });
});

describe("the tab strip", () => {
  test("shows that more tabs exist and keeps the active one in view", async () => {
    const files = {};
    for (let i = 1; i <= 16; i++)
      files[`diagram-with-a-long-name-${String(i).padStart(2, "0")}.c4`] =
        `title D${i}\nperson p "P"\n`;
    const ws = makeWorkspace(files, { commit: false });
    const first = Object.keys(files)[0];
    const app = await start(ws, first, "split");
    try {
      const { driver } = app;
      const ui = panels(driver);
      for (const name of Object.keys(files).slice(1)) {
        await ui.waitRow(name);
        await driver.executeScript(
          `document.querySelector('[role=tree] [role=treeitem][title="' + arguments[0] + '"]')
             .dispatchEvent(new MouseEvent('dblclick', { bubbles: true }))`,
          name,
        );
      }
      const strip = () =>
        driver.executeScript(
          `const strip = document.querySelector('[role=tablist]').getBoundingClientRect();
           const tab = document.querySelector('[role=tab][aria-selected=true]').closest('.tab').getBoundingClientRect();
           return {
             inView: tab.left >= strip.left - 1 && tab.right <= strip.right + 1,
             left: !!document.querySelector('[aria-label="Scroll tabs left"]'),
             right: !!document.querySelector('[aria-label="Scroll tabs right"]'),
           };`,
        );
      await waitFor(driver, "the last tab active and in view", async () => {
        const s = await strip();
        return s.inView && s.left && !s.right;
      });
      await screenshot("tab-overflow-light");
      // Back to the first tab: the strip scrolls to it and shows more to the right.
      await driver.executeScript(
        `document.querySelector('[role=tab]').click()`,
      );
      await waitFor(driver, "the first tab in view", async () => {
        const s = await strip();
        return s.inView && !s.left && s.right;
      });
    } finally {
      await app.stop();
      fs.rmSync(ws, { recursive: true, force: true });
    }
  });
});
