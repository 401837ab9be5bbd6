// The diagram view in the real window: zoom keys and wheel, and PNG/PDF export through the
// native save dialog (answered by ORVO_DIALOG_ANSWERS), checked on the written files.
import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import zlib from "node:zlib";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startApp, By } from "./support/app.mjs";

const root = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../..",
);

// These tests need the page to show the diagram view of the active tab.
const pageShowsDiagram = (function mentions(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).some((e) => {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) return mentions(p);
    return (
      !e.name.includes(".test.") &&
      fs.readFileSync(p, "utf8").includes("DiagramView")
    );
  });
})(path.join(root, "ui/app"));
const skip = pageShowsDiagram
  ? false
  : "the page does not show the DiagramView yet";

/**
 * Starts the program with a workspace of `files` whose tab `active` is restored in the
 * "diagram" view mode; the save dialog answers `answers` (paths inside the workspace).
 */
async function startWithDiagram(files, active, answers) {
  const ws = fs.mkdtempSync(path.join(os.tmpdir(), "orvo-diagram-"));
  for (const [name, text] of Object.entries(files))
    fs.writeFileSync(path.join(ws, name), text);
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
    theme: "light",
    view_mode: "diagram",
  };
  const app = await startApp({
    env: {
      ORVO_DIALOG_ANSWERS: answers
        .map((a) => (a === "" ? "" : path.join(ws, a)))
        .join("\n"),
    },
    prepare: (home) => {
      fs.mkdirSync(path.join(home, "config"));
      fs.writeFileSync(
        path.join(home, "config", "state.json"),
        JSON.stringify(state),
      );
    },
  });
  await waitFor(app, "the diagram", () =>
    app.driver.executeScript(
      'return !!document.querySelector(".diagram-view .canvas svg")',
    ),
  );
  return {
    app,
    ws,
    stop: async () => {
      await app.stop();
      fs.rmSync(ws, { recursive: true, force: true });
    },
  };
}

async function waitFor(app, what, check, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`timed out waiting for ${what}`);
}

const button = (app, label) =>
  app.driver.findElement(By.css(`[aria-label="${label}"]`));
/** The drawing's transform: translate(x px, y px) scale(zoom). */
async function transform(app) {
  const text = await app.driver.executeScript(
    'return document.querySelector(".diagram-view .canvas").style.transform',
  );
  const [x, y, zoom] = text.match(/-?[\d.]+(?:e-?\d+)?/g).map(Number);
  return { x, y, zoom };
}

const percent = async (app) =>
  (await button(app, "Reset zoom").getText()).trim();

async function drawingSize(app) {
  const box = await app.driver.executeScript(
    'return document.querySelector(".diagram-view .canvas svg").getAttribute("viewBox")',
  );
  const [, , width, height] = box.split(" ").map(Number);
  return { width, height };
}

/** Exports through the menu and waits until the file is written and the button enabled again. */
async function exportAs(app, format, file) {
  await button(app, "Export diagram").click();
  await app.driver
    .findElement(
      By.xpath(`//*[@role="menuitem" and normalize-space()="${format}"]`),
    )
    .click();
  await waitFor(
    app,
    `the ${format} export`,
    async () => {
      // A failed export says why in the error notice: fail with its text at once.
      const failure = await app.driver.executeScript(
        'return document.querySelector("[role=alert]")?.textContent ?? null',
      );
      if (failure !== null)
        assert.fail(`the ${format} export failed: ${failure}`);
      return (
        fs.existsSync(file) && (await button(app, "Export diagram").isEnabled())
      );
    },
    120000,
  );
}

/** The top left pixel of a PNG without filtering or interlace: [r, g, b, alpha]. */
function pngCorner(file) {
  const bytes = fs.readFileSync(file);
  const colourType = bytes[25];
  const idat = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    if (bytes.subarray(at + 4, at + 8).toString("latin1") === "IDAT")
      idat.push(bytes.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const rows = zlib.inflateSync(Buffer.concat(idat));
  assert.equal(rows[0], 0, "the first row is not filtered");
  return colourType === 6
    ? [...rows.subarray(1, 5)]
    : [...rows.subarray(1, 4), 255];
}

function pngSize(file) {
  const bytes = fs.readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString("latin1"), "PNG");
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

/** The size of every page in points: its MediaBox in user units times the UserUnit. */
function pdfPages(file) {
  const text = fs.readFileSync(file).toString("latin1");
  assert.ok(text.startsWith("%PDF-"));
  const unit = Number(/\/UserUnit ([\d.]+)/.exec(text)?.[1] ?? 1);
  return [...text.matchAll(/\/MediaBox \[\s*0 0 ([\d.]+) ([\d.]+)\s*\]/g)].map(
    (m) => ({
      width: Math.round(Number(m[1]) * unit * 100) / 100,
      height: Math.round(Number(m[2]) * unit * 100) / 100,
    }),
  );
}

describe("diagram view", { skip }, () => {
  let session;
  before(async () => {
    session = await startWithDiagram(
      { "api.c4": fs.readFileSync(path.join(root, "examples/api.c4"), "utf8") },
      "api.c4",
      [
        "",
        "out/api.png",
        "out/api.pdf",
        "out/white.png",
        "out/clear.png",
        "out/api.svg",
      ],
    );
  });
  after(async () => {
    await session?.stop();
  });

  test("Ctrl keys and the wheel zoom the diagram", async () => {
    const { app } = session;
    const { driver } = app;
    const ctrl = async (key) => {
      await driver
        .actions()
        .keyDown("\uE009")
        .sendKeys(key)
        .keyUp("\uE009")
        .perform();
    };
    await ctrl("0");
    assert.equal(await percent(app), "100%");
    await ctrl("=");
    assert.equal(await percent(app), "120%");
    await ctrl("-");
    await ctrl("-");
    assert.equal(await percent(app), "83%");
    await ctrl("9");
    const fitted = await percent(app);

    // One wheel step up zooms by 1.2 and keeps the drawing point under the pointer in place
    // (WebDriver scrolls at the container's centre).
    const container = await driver.findElement(
      By.css(".diagram-view .container"),
    );
    const rect = await container.getRect();
    const [cx, cy] = [rect.width / 2, rect.height / 2];
    const before = await transform(app);
    await driver.actions().scroll(0, 0, 0, -100, container).perform();
    await waitFor(
      app,
      "the wheel zoom",
      async () => (await percent(app)) !== fitted,
    );
    const after = await transform(app);
    assert.ok(Math.abs(after.zoom / before.zoom - 1.2) < 1e-6);
    assert.ok(
      Math.abs((cx - after.x) / after.zoom - (cx - before.x) / before.zoom) <
        0.5,
    );
    assert.ok(
      Math.abs((cy - after.y) / after.zoom - (cy - before.y) / before.zoom) <
        0.5,
    );
  });

  test("a cancelled dialog writes nothing; PNG is 2 px per unit, PDF one page of W × H pt", async () => {
    const { app, ws } = session;
    const size = await drawingSize(app);

    await button(app, "Export diagram").click();
    await app.driver
      .findElement(
        By.xpath('//*[@role="menuitem" and normalize-space()="PNG"]'),
      )
      .click();
    await waitFor(
      app,
      "the menu to close",
      async () =>
        (await app.driver.findElements(By.css('[role="menu"]'))).length === 0,
    );
    assert.equal(await button(app, "Export diagram").isEnabled(), true);

    const png = path.join(ws, "out/api.png");
    await exportAs(app, "PNG", png);
    assert.deepEqual(pngSize(png), {
      width: size.width * 2,
      height: size.height * 2,
    });

    const pdf = path.join(ws, "out/api.pdf");
    await exportAs(app, "PDF", pdf);
    assert.deepEqual(pdfPages(pdf), [size]);
    // Drawn as vectors with its texts as text (fonts and their character maps).
    const pdfText = fs.readFileSync(pdf).toString("latin1");
    assert.match(pdfText, /\/Font/);
    assert.match(pdfText, /\/ToUnicode/);
    assert.doesNotMatch(pdfText, /\/Subtype \/Image/);
    assert.equal(
      await app.driver.executeScript(
        'return document.querySelector("[role=alert]")?.textContent ?? null',
      ),
      null,
    );
    // The notice names the file.
    assert.equal(
      await app.driver
        .executeScript(
          'return [...document.querySelectorAll("[role=status]")].map((n) => n.textContent).join(" ")',
        )
        .then((t) => t.includes(`Exported to ${pdf}`)),
      true,
    );
  });

  test("the background is chosen in the menu and kept; exports carry no drilldown badge", async () => {
    const { app, ws } = session;
    assert.deepEqual(
      pngCorner(path.join(ws, "out/api.png")),
      [221, 221, 221, 255],
    );
    const choose = async (label) => {
      await button(app, "Export diagram").click();
      await app.driver
        .findElement(
          By.xpath(
            `//*[@role="menuitemradio" and normalize-space()="${label}"]`,
          ),
        )
        .click();
      // A click beside the menu closes it; the choice stays.
      await app.driver.findElement(By.css(".menu-layer")).click();
    };
    await choose("White");
    const white = path.join(ws, "out/white.png");
    await exportAs(app, "PNG", white);
    assert.deepEqual(pngCorner(white), [255, 255, 255, 255]);
    await choose("Transparent");
    const clear = path.join(ws, "out/clear.png");
    await exportAs(app, "PNG", clear);
    assert.equal(pngCorner(clear)[3], 0);

    // The window's drawing has the badge; the exported SVG has none.
    const shown = await app.driver.executeScript(
      'return document.querySelectorAll(".diagram-view .canvas .drill-chevron").length',
    );
    assert.ok(shown > 0);
    const svg = path.join(ws, "out/api.svg");
    await exportAs(app, "SVG", svg);
    const text = fs.readFileSync(svg, "utf8");
    assert.match(text, /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg"/);
    assert.doesNotMatch(text, /drill/);
  });
});

describe(
  "diagram export of a model too large for a 2 px image",
  { skip },
  () => {
    let session;
    before(async () => {
      const generator =
        process.env.ORVO_GEN_C4 ?? "/work/shared/bench/gen_c4.py";
      const model = execFileSync("python3", [generator, "500", "1"]).toString();
      session = await startWithDiagram({ "big.c4": model }, "big.c4", [
        "big.png",
        "big.pdf",
      ]);
    });
    after(async () => {
      await session?.stop();
    });

    test("draws at the largest scale one image holds and keeps the page size", async () => {
      const { app, ws } = session;
      const size = await drawingSize(app);
      assert.ok(
        size.width * 2 > 32767,
        `the model is ${size.width} units wide`,
      );

      // At most 32767 pixels a side and 2^27 in all, in steps of 1/1000 pixel per unit.
      const png = path.join(ws, "big.png");
      await exportAs(app, "PNG", png);
      const pixels = pngSize(png);
      const largest = Math.min(
        32767 / size.width,
        32767 / size.height,
        Math.sqrt(2 ** 27 / (size.width * size.height)),
      );
      const scale = pixels.width / size.width;
      assert.ok(
        scale <= largest && scale > largest - 0.002,
        `scale ${scale} of ${largest}`,
      );
      assert.ok(
        Math.abs(pixels.height - size.height * scale) <= 1,
        `${pixels.height} high`,
      );
      assert.ok(
        pixels.width <= 32767 && pixels.width * pixels.height <= 2 ** 27,
      );

      const pdf = path.join(ws, "big.pdf");
      await exportAs(app, "PDF", pdf);
      assert.deepEqual(pdfPages(pdf), [size]);
    });
  },
);
