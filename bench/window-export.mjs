// Export in the real window: opens a generated diagram of each given size and exports it as
// PNG and as PDF through the export menu (the save dialog answered by its test hook). Prints
// one JSON line per size and format with the whole time from the menu click to the file
// written and the Export button enabled again ("total_ms"), the page's own measures of its
// steps ("draw_ms": the backend's drawing and writing, or the SVG into the page's canvas;
// "encode_ms": the page's PNG or PDF bytes; "write_ms": the page's bytes to the backend and
// the disk), and the file's size; then the same picture drawn by `orvo render` from the
// same file, the peer measured in the same run ("cli_ms", the whole process, and "ratio",
// the window's total over it).
// usage: bench/window-export [SIZES...]   (runs this file under Xvfb; default: 30 200)
// ORVO_EXPORT_FORMATS=PDF (or PNG, SVG, or PDF,PNG) chooses the exports and their order;
// ORVO_EXPORT_KEEP=FOLDER keeps the exported files there, as genN.png and genN.pdf.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { startApp, By, until } from "../tests/e2e/support/app.mjs";

const gen = process.env.ORVO_GEN_C4 ?? "/work/shared/bench/gen_c4.py";
const sizes = process.argv.slice(2).map(Number);
const formats = (process.env.ORVO_EXPORT_FORMATS ?? "PNG,PDF").split(",");
if (sizes.length === 0) sizes.push(30, 200);

const READ = `
  const m = (name) => performance.getEntriesByName(name).map((e) => e.duration);
  const last = (xs) => (xs.length ? Math.round(xs[xs.length - 1]) : null);
  return {
    draw: last(m('orvo:export-draw')),
    encode: last(m('orvo:export-encode')),
    write: last(m('orvo:export-write')),
  };
`;

async function exportAs(app, format, file) {
  const d = app.driver;
  const exportButton = () =>
    d.findElement(By.css('button[aria-label="Export diagram"]'));
  const started = Date.now();
  await (await exportButton()).click();
  await d
    .findElement(
      By.xpath(`//*[@role="menuitem" and normalize-space()="${format}"]`),
    )
    .click();
  for (;;) {
    if (fs.existsSync(file) && (await (await exportButton()).isEnabled()))
      break;
    if (Date.now() - started > 300000)
      throw new Error(`${format} export timed out`);
    await d.sleep(20);
  }
  return Date.now() - started;
}

async function run(size) {
  const ws = fs.mkdtempSync(path.join(os.tmpdir(), "orvo-bench-export-"));
  const file = path.join(ws, `gen${size}.c4`);
  fs.writeFileSync(file, execFileSync("python3", [gen, String(size), "1"]));
  const outputs = {
    PNG: path.join(ws, "out.png"),
    PDF: path.join(ws, "out.pdf"),
    SVG: path.join(ws, "out.svg"),
  };
  const totals = {};
  const app = await startApp({
    args: [file],
    env: { ORVO_DIALOG_ANSWERS: formats.map((f) => outputs[f]).join("\n") },
  });
  try {
    await app.driver.wait(
      until.elementLocated(By.css(".diagram-view .canvas svg")),
      20000,
    );
    for (const format of formats) {
      const total = await exportAs(app, format, outputs[format]);
      totals[format] = total;
      const r = await app.driver.executeScript(READ);
      console.log(
        JSON.stringify({
          elements: size,
          format,
          total_ms: total,
          draw_ms: r.draw,
          encode_ms: r.encode,
          write_ms: r.write,
          bytes: fs.statSync(outputs[format]).size,
        }),
      );
      const keep = process.env.ORVO_EXPORT_KEEP;
      if (keep)
        fs.copyFileSync(
          outputs[format],
          path.join(keep, `gen${size}.${format.toLowerCase()}`),
        );
    }
  } finally {
    await app.stop();
  }
  try {
    for (const format of formats) {
      const out = path.join(ws, `cli.${format.toLowerCase()}`);
      const started = Date.now();
      execFileSync("build/orvo", ["render", file, "-o", out], {
        stdio: "ignore",
      });
      const cli = Date.now() - started;
      console.log(
        JSON.stringify({
          elements: size,
          format,
          peer: "orvo render",
          cli_ms: cli,
          ratio: Math.round((totals[format] / cli) * 100) / 100,
          bytes: fs.statSync(out).size,
        }),
      );
    }
  } finally {
    fs.rmSync(ws, { recursive: true, force: true });
  }
}

for (const size of sizes) await run(size);
