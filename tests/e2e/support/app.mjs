// Starts the real program under WebKitWebDriver and hands the test a driver.
import { execFileSync, spawn } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../../..",
);
const require = createRequire(path.join(root, "ui/package.json"));
const { Builder, until, By } = require("selenium-webdriver");
export { until, By };

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, deadline) {
  while (Date.now() < deadline) {
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1", () => {
        socket.end();
        resolve(true);
      });
      socket.on("error", () => resolve(false));
    });
    if (open) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`WebKitWebDriver did not listen on port ${port}`);
}

/**
 * Copies build/orvo into a fresh folder (it keeps config/ next to itself), starts it
 * under WebKitWebDriver and waits for the page to boot. `env` adds variables for the app,
 * `args` arguments after --automation on its command line; `prepare(home)` runs before the
 * start (for example to write config/state.json).
 */
export async function startApp({ env = {}, args = [], prepare } = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "orvo-e2e-"));
  const binary = path.join(home, "orvo");
  fs.copyFileSync(path.join(root, "build/orvo"), binary);
  fs.chmodSync(binary, 0o755);
  await prepare?.(home);

  const port = await freePort();
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: { ...process.env, ...env },
    stdio: ["ignore", "inherit", "inherit"],
  });
  let driver;
  try {
    await waitForPort(port, Date.now() + 15000);
    driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: "orvo",
        "webkitgtk:browserOptions": { binary, args: ["--automation", ...args] },
      })
      .build();
    // A loaded machine can take a while to start the web process.
    await driver.wait(
      async () =>
        driver.executeScript(
          'return document.body && document.body.dataset.ready === "true"',
        ),
      60000,
      "the page did not boot",
    );
  } catch (e) {
    // A start that failed leaves no window, driver or folder behind to hold the run.
    await driver?.quit().catch(() => {});
    driverProcess.kill();
    fs.rmSync(home, { recursive: true, force: true });
    throw e;
  }

  return {
    driver,
    home,
    /** Runs a backend command from the page; resolves {ok, value} or {ok: false, error}. */
    invoke(command, args) {
      return driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         window.__orvo.invoke(arguments[0], arguments[1]).then(
           (value) => done({ ok: true, value }),
           (error) => done({ ok: false, error }));`,
        command,
        args ?? null,
      );
    },
    async stop() {
      try {
        await driver.quit();
      } catch {}
      driverProcess.kill();
      fs.rmSync(home, { recursive: true, force: true });
    },
  };
}

/** The X window ids of the orvo windows now shown; none when there is none. */
export function orvoWindows() {
  try {
    return execFileSync("xdotool", ["search", "--name", "^orvo$"])
      .toString()
      .trim()
      .split("\n")
      .filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

/**
 * The X server's picture of the window, saved as NAME.png in $ORVO_SCREENSHOTS (nothing
 * without it; WebDriver's own screenshot does not return under Xvfb with software
 * rendering). The pointer rests at `pointer` (window coordinates): over the empty pane by
 * default, so no tooltip shows, or over a control to show its tooltip (`screen` then takes
 * the whole screen, which holds the tooltip's own window).
 */
export async function windowScreenshot(
  name,
  { pointer = [900, 700], settleMs = 300, screen = false } = {},
) {
  const dir = process.env.ORVO_SCREENSHOTS;
  if (!dir) return;
  fs.mkdirSync(dir, { recursive: true });
  const id = orvoWindows().pop();
  execFileSync("xdotool", [
    "mousemove",
    "--window",
    id,
    ...pointer.map(String),
  ]);
  await new Promise((r) => setTimeout(r, settleMs));
  execFileSync("import", [
    "-window",
    screen ? "root" : id,
    path.join(dir, `${name}.png`),
  ]);
}
