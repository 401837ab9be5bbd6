// Keystroke to updated preview in the real window: opens a generated diagram, types into one
// element's description and times, for every key, the page's work from the keydown to the
// preview's drawing holding the new text. Prints one JSON line per diagram size with the
// medians: "keystroke_ms" (keydown to drawing updated), "render_ms" and "dom_ms" (the
// page's own orvo:diagram-render and orvo:diagram-dom measures), "before_render_ms" (keydown
// to the render's start: the editor and the store) and "after_render_ms" (the render's end
// to the drawing changed), how many renders the keys caused ("renders"; one per key) and the
// machine's load average, which the wall-clock figures follow on a shared machine. The
// language checks' share: "checks_ms" and "checks_mean_ms" (the page's orvo:language-checks
// measure, the banner's findings of the new text; the page's clock counts whole milliseconds,
// so the mean over many keys is the finer figure) and "checks_share", the checks' time that
// fell between a keydown and the drawing, summed over the keys, divided by the keys' summed
// keystroke time ("checks_inside": how many keys had their checks in that span).
// usage: bench/window-keystroke [SIZES...]   (runs this file under Xvfb)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { startApp, By, until } from "../tests/e2e/support/app.mjs";

const gen = process.env.ORVO_GEN_C4 ?? "/work/shared/bench/gen_c4.py";
const sizes = process.argv.slice(2).map(Number);
if (sizes.length === 0) sizes.push(200);
const KEYS = Number(process.env.ORVO_BENCH_KEYS ?? 40);

const sum = (xs) => xs.reduce((t, x) => t + x, 0);
const mean = (xs) => (xs.length === 0 ? NaN : sum(xs) / xs.length);
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length === 0 ? NaN : s[s.length >> 1];
};

// Installed in the page: a capture-phase keydown listener notes the time of each key, and
// an observer of the drawing notes when it changes next. Both run before anything paints.
const PROBE = `
  const canvas = document.querySelector('.diagram-view .canvas');
  const probe = { pending: null, samples: [], before: [], after: [], checks: [] };
  window.__keystrokeProbe = probe;
  document.addEventListener('keydown', () => { probe.pending = performance.now(); }, true);
  new MutationObserver(() => {
    if (probe.pending === null) return;
    const now = performance.now();
    probe.samples.push(now - probe.pending);
    const renders = performance.getEntriesByName('orvo:diagram-render');
    const last = renders[renders.length - 1];
    if (last && last.startTime >= probe.pending) {
      probe.before.push(last.startTime - probe.pending);
      probe.after.push(now - last.startTime - last.duration);
    }
    // The checks of this key, counted when they ran before the drawing changed.
    const checked = performance.getEntriesByName('orvo:language-checks')
      .filter((e) => e.startTime >= probe.pending && e.startTime + e.duration <= now);
    probe.checks.push({ inside: checked.reduce((t, e) => t + e.duration, 0), total: now - probe.pending, n: checked.length });
    probe.pending = null;
  }).observe(canvas, { subtree: true, childList: true, characterData: true });
  performance.clearMeasures('orvo:diagram-render');
  performance.clearMeasures('orvo:diagram-dom');
  performance.clearMeasures('orvo:language-checks');
`;

const READ = `
  const m = (name) => performance.getEntriesByName(name).map((e) => e.duration);
  return {
    keystroke: window.__keystrokeProbe.samples,
    before: window.__keystrokeProbe.before,
    after: window.__keystrokeProbe.after,
    render: m('orvo:diagram-render'),
    dom: m('orvo:diagram-dom'),
    checks: m('orvo:language-checks'),
    perKey: window.__keystrokeProbe.checks,
  };
`;

async function run(size) {
  const ws = fs.mkdtempSync(path.join(os.tmpdir(), "orvo-bench-keys-"));
  const file = path.join(ws, `gen${size}.c4`);
  fs.writeFileSync(file, execFileSync("python3", [gen, String(size), "1"]));
  const app = await startApp({ args: [file] });
  try {
    const d = app.driver;
    await d.wait(
      until.elementLocated(By.css(".diagram-view .canvas svg")),
      20000,
    );
    const editor = await d.findElement(
      By.css(".editor-layer:not(.hidden) .cm-content"),
    );
    await editor.click();
    // Line 4 holds the first element; the caret goes inside its description's closing quote.
    await editor.sendKeys("\uE009\uE011", "\uE015\uE015\uE015\uE010\uE012");
    await d.sleep(1000);
    await d.executeScript(PROBE);
    for (let i = 0; i < KEYS; i++) {
      await editor.sendKeys("abcdefghij"[i % 10]);
      // One key at a time, the way a person types: each waits for the last one's frame.
      await d.executeAsyncScript(
        "requestAnimationFrame(() => setTimeout(arguments[arguments.length - 1], 0))",
      );
    }
    const r = await d.executeScript(READ);
    console.log(
      JSON.stringify({
        elements: size,
        keys: r.keystroke.length,
        renders: r.render.length,
        keystroke_ms: median(r.keystroke),
        render_ms: median(r.render),
        dom_ms: median(r.dom),
        before_render_ms: median(r.before),
        after_render_ms: median(r.after),
        checks_ms: median(r.checks),
        checks_mean_ms: mean(r.checks),
        checks_share:
          sum(r.perKey.map((k) => k.inside)) /
          sum(r.perKey.map((k) => k.total)),
        checks_inside: r.perKey.filter((k) => k.n > 0).length,
        load: os.loadavg()[0],
        keystroke_all: r.keystroke.map((x) => Math.round(x * 10) / 10),
      }),
    );
  } finally {
    await app.stop();
    fs.rmSync(ws, { recursive: true, force: true });
  }
}

for (const size of sizes) await run(size);
