// The window part of scripts/readme-screenshots: opens the examples in the real window, waits
// for the diagram and takes the X server's picture of the window in each theme. It shows
// api.c4, whose drawing (top to bottom) fits the diagram pane at a size one can read; the
// editor is dragged narrower so the diagram gets most of the row.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { startApp, By } from "../tests/e2e/support/app.mjs";

const ws = fs.mkdtempSync(path.join(os.tmpdir(), "orvo-shots-"));
const folder = path.join(ws, "examples");
fs.cpSync("examples", folder, { recursive: true });
const app = await startApp({ args: [path.join(folder, "api.c4")] });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
try {
  await app.driver.wait(
    () => app.driver.executeScript('return !!document.querySelector("svg .node")'),
    20000,
    "the diagram",
  );
  // The whole screen, so the diagram beside the code is large enough to read.
  const [width, height] = [1920, 1080];
  await app.driver.manage().window().setRect({ x: 0, y: 0, width, height });
  await sleep(1000);
  const id = execFileSync("xdotool", ["search", "--name", "^orvo$"])
    .toString()
    .trim()
    .split("\n")
    .pop();
  // The editor as wide as its longest lines need, by dragging the splitter with the pointer.
  const handle = await app.driver.executeScript(`
    const r = document.querySelector('section[aria-label="Editor"] + .splitter').getBoundingClientRect();
    return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`);
  const editorRight = 1010;
  execFileSync("xdotool", ["mousemove", "--window", id, `${handle[0]}`, `${handle[1]}`]);
  execFileSync("xdotool", ["mousedown", "1"]);
  for (let step = 1; step <= 10; step++) {
    const x = Math.round(handle[0] + ((editorRight - handle[0]) * step) / 10);
    execFileSync("xdotool", ["mousemove", "--window", id, `${x}`, `${handle[1]}`]);
    await sleep(30);
  }
  execFileSync("xdotool", ["mouseup", "1"]);
  await sleep(500);
  await app.driver.findElement(By.css('[aria-label="Fit to pane"]')).click();
  await sleep(1000);
  const shot = async (name) => {
    // No tooltip in the picture: the pointer rests at the window's lower right.
    execFileSync("xdotool", ["mousemove", "--window", id, `${width - 10}`, `${height - 10}`]);
    await sleep(500);
    execFileSync("import", ["-window", id, path.join("docs/images", `${name}.png`)]);
  };
  const toggle = () => app.driver.findElement(By.css('[aria-label="Toggle theme"]')).click();
  await shot("window-light");
  await toggle();
  await sleep(800);
  await shot("window-dark");
  await toggle();
} finally {
  await app.stop();
  fs.rmSync(ws, { recursive: true, force: true });
}
