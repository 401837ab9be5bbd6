// Starts `orvo serve` and Debian's Chromium, headless, through chromedriver on its address.
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { fileURLToPath } from "node:url";

const root = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../../..",
);
const require = createRequire(path.join(root, "ui/package.json"));
const { Builder } = require("selenium-webdriver");
const chrome = require("selenium-webdriver/chrome");

/**
 * Copies build/orvo (or `binary`) into a fresh folder and runs `orvo serve ARGS --no-browser`
 * there (through `runner`, e.g. ["wine"], when given; without --no-browser when
 * `openBrowser`); resolves with the printed address once it is listening. `env` replaces
 * variables (undefined removes one).
 */
export async function startServe({
  args = [],
  env = {},
  binary = path.join(root, "build/orvo"),
  runner = [],
  prepare,
  openBrowser = false,
} = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "orvo-serve-"));
  const copy = path.join(home, path.basename(binary));
  fs.copyFileSync(binary, copy);
  fs.chmodSync(copy, 0o755);
  await prepare?.(home);
  const environment = { ...process.env };
  for (const [key, value] of Object.entries(env)) {
    if (value === undefined) delete environment[key];
    else environment[key] = value;
  }
  const [program, ...before] = [...runner, copy];
  const child = spawn(
    program,
    [...before, "serve", ...args, ...(openBrowser ? [] : ["--no-browser"])],
    {
      env: environment,
      stdio: ["ignore", "pipe", "inherit"],
    },
  );
  const lines = readline.createInterface({ input: child.stdout });
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error("orvo serve printed no address")),
      60000,
    );
    lines.once("line", (line) => {
      clearTimeout(timer);
      resolve(line.trim());
    });
    child.once("exit", (code) =>
      reject(new Error(`orvo serve ended with ${code}`)),
    );
  });
  const { port, pathname } = new URL(url);
  return {
    url,
    home,
    port: Number(port),
    token: pathname.split("/")[1],
    child,
    async stop() {
      child.kill("SIGTERM");
      await new Promise((resolve) =>
        child.exitCode !== null ? resolve() : child.once("exit", resolve),
      );
      fs.rmSync(home, { recursive: true, force: true });
    },
  };
}

/** Headless Chromium on `url`, through chromedriver; resolves once the page has booted. */
export async function openBrowser(url) {
  const options = new chrome.Options();
  options.setChromeBinaryPath("/usr/bin/chromium");
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "orvo-chromium-"));
  options.addArguments(
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-dev-shm-usage",
    "--window-size=1400,900",
    `--user-data-dir=${profile}`,
  );
  const service = new chrome.ServiceBuilder("/usr/bin/chromedriver");
  const driver = await new Builder()
    .forBrowser("chrome")
    .setChromeOptions(options)
    .setChromeService(service)
    .build();
  await driver.get(url);
  await driver.wait(
    async () =>
      driver.executeScript(
        'return document.body && document.body.dataset.ready === "true"',
      ),
    30000,
    "the page did not boot in the browser",
  );
  return {
    driver,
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
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * One raw HTTP request to 127.0.0.1:`port`; resolves with the status code. `headers` replace
 * the defaults (Host: the server itself); a null value leaves a header out.
 */
export async function rawRequest(port, target, headers = {}) {
  return (await rawResponse(port, target, headers)).status;
}

/** As rawRequest, resolving with the status and the response's headers (names in lower case). */
export function rawResponse(port, target, headers = {}) {
  const all = { Host: `127.0.0.1:${port}`, ...headers };
  const head =
    `GET ${target} HTTP/1.1\r\n` +
    Object.entries(all)
      .filter(([, v]) => v !== null)
      .map(([k, v]) => `${k}: ${v}\r\n`)
      .join("") +
    "Connection: close\r\n\r\n";
  const parse = (data) => {
    const lines = data.slice(0, data.indexOf("\r\n\r\n")).split("\r\n");
    const fields = {};
    for (const line of lines.slice(1)) {
      const colon = line.indexOf(":");
      if (colon > 0)
        fields[line.slice(0, colon).toLowerCase()] = line
          .slice(colon + 1)
          .trim();
    }
    return { status: Number(data.slice(9, 12)) || 0, headers: fields };
  };
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1", () => socket.write(head));
    let data = "";
    socket.on("data", (chunk) => {
      data += chunk.toString("latin1");
      if (data.includes("\r\n\r\n")) {
        socket.destroy();
        resolve(parse(data));
      }
    });
    socket.on("error", reject);
    socket.on("end", () => resolve(parse(data + "\r\n\r\n")));
  });
}

/** The headers of a WebSocket handshake from a page at `origin` (null: none). */
export function socketHeaders(origin) {
  return {
    Upgrade: "websocket",
    Connection: "Upgrade",
    "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ==",
    "Sec-WebSocket-Version": "13",
    Origin: origin,
  };
}
