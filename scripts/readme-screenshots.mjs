// The window part of scripts/readme-screenshots: opens the examples in the real window, waits
// for the diagram and takes the X server's picture of the window in each theme.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { startApp, By } from "../tests/e2e/support/app.mjs";

const ws = fs.mkdtempSync(path.join(os.tmpdir(), "orvo-shots-"));
const folder = path.join(ws, "examples");
fs.cpSync("examples", folder, { recursive: true });
const app = await startApp({ args: [path.join(folder, "online-shop.c4")] });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
try {
  await app.driver.wait(
    () => app.driver.executeScript('return !!document.querySelector("svg .node")'),
    20000,
    "the diagram",
  );
  // The whole screen, so the diagram beside the code is large enough to read.
  await app.driver.manage().window().setRect({ x: 0, y: 0, width: 1600, height: 1000 });
  await sleep(1000);
  await app.driver.findElement(By.css('[aria-label="Fit to pane"]')).click();
  await sleep(1000);
  const id = execFileSync("xdotool", ["search", "--name", "^orvo$"])
    .toString()
    .trim()
    .split("\n")
    .pop();
  const shot = async (name) => {
    // No tooltip in the picture: the pointer rests at the window's lower right.
    execFileSync("xdotool", ["mousemove", "--window", id, "1590", "990"]);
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
