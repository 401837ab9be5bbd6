// `orvo serve`: the IDE in Debian's Chromium over the loopback bridge, and every request
// without this start's token, with another Host or from another site's page refused.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import os from "node:os";
import { panels } from "./support/panels.mjs";
import {
  openBrowser,
  rawRequest,
  rawResponse,
  socketHeaders,
  startServe,
} from "./support/serve.mjs";

let server;
let browser;
const workspace = fs.mkdtempSync(path.join(os.tmpdir(), "orvo-serve-ws-"));
fs.writeFileSync(
  path.join(workspace, "shop.c4"),
  'title Shop\nperson user "User"\n',
);

before(async () => {
  // The folder picker answers with the workspace (the window's tests do the same).
  server = await startServe({ env: { ORVO_DIALOG_ANSWERS: workspace } });
  browser = await openBrowser(server.url);
});
after(async () => {
  await browser?.stop();
  await server?.stop();
  fs.rmSync(workspace, { recursive: true, force: true });
});

test("the address is loopback with a fresh token", () => {
  assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{64}\/$/);
});

test("the page runs in the browser and its commands reach the backend", async () => {
  const file = path.join(workspace, "new.c4");
  assert.deepEqual(await browser.invoke("file_create", { path: file }), {
    ok: true,
    value: null,
  });
  const written = await browser.invoke("file_write", {
    path: file,
    content: "title Σ\n",
  });
  assert.equal(written.ok, true);
  assert.equal(fs.readFileSync(file, "utf8"), "title Σ\n");
  assert.deepEqual(await browser.invoke("file_read", { path: "/no/such" }), {
    ok: false,
    error: "io error reading /no/such: No such file or directory (os error 2)",
  });
  // Bytes travel beside the arguments, as in the window.
  const png = path.join(workspace, "out.bin");
  const wrote = await browser.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__orvo.invoke('file_write_binary', { path: arguments[0], data: new Uint8Array([0, 1, 254, 255]) })
       .then(() => done(true), (e) => done(String(e)));`,
    png,
  );
  assert.equal(wrote, true);
  assert.deepEqual([...fs.readFileSync(png)], [0, 1, 254, 255]);
  assert.deepEqual(await browser.invoke("app.host"), {
    ok: true,
    value: { kind: "browser", nativeDialogs: true },
  });
});

test("the watcher's events reach the page", async () => {
  assert.equal(
    (await browser.invoke("watcher_start", { path: workspace })).ok,
    true,
  );
  await browser.driver.executeScript(
    `window.__changes = [];
     window.__orvo.listen('workspace:fs-change', (batch) => window.__changes.push(...batch));`,
  );
  fs.writeFileSync(path.join(workspace, "watched.c4"), "title W\n");
  await browser.driver.wait(
    async () =>
      browser.driver.executeScript(
        "return window.__changes.some((c) => c.path.endsWith('/watched.c4'))",
      ),
    10000,
    "no change event arrived",
  );
  await browser.invoke("watcher_stop");
});

test("the UI opens a workspace, a file and its diagram as in the window", async () => {
  const ui = panels(browser.driver);
  await ui.openWorkspace(1);
  await ui.waitRow("shop.c4");
  await (await ui.row("shop.c4")).click();
  await browser.driver.wait(
    async () =>
      browser.driver.executeScript(
        "return [...document.querySelectorAll('svg text')].some((t) => t.textContent === 'User')",
      ),
    10000,
    "the diagram was not drawn",
  );
});

test("requests without the token, with another Host or from another site are refused", async () => {
  const { port, token } = server;
  const page = `/${token}/`;
  const cases = [
    ["the page with its token", page, {}, 200],
    ["the page without a token", "/", {}, 403],
    ["an asset without a token", "/index.html", {}, 403],
    ["a wrong token", `/${"0".repeat(64)}/`, {}, 403],
    ["a token's prefix", `/${token.slice(0, 32)}/`, {}, 403],
    [
      "another Host (DNS rebinding)",
      page,
      { Host: `attacker.example:${port}` },
      421,
    ],
    ["no Host", page, { Host: null }, 421],
    ["another port in Host", page, { Host: `127.0.0.1:${port + 1}` }, 421],
    ["another site's Origin", page, { Origin: "http://attacker.example" }, 403],
    ["a cross-site fetch", page, { "Sec-Fetch-Site": "cross-site" }, 403],
    [
      "the socket from the page's origin",
      `/${token}/bridge`,
      socketHeaders(`http://127.0.0.1:${port}`),
      101,
    ],
    [
      "the socket without an Origin",
      `/${token}/bridge`,
      socketHeaders(null),
      403,
    ],
    [
      "the socket from another site",
      `/${token}/bridge`,
      socketHeaders("http://attacker.example"),
      403,
    ],
    [
      "the socket from a sandboxed page",
      `/${token}/bridge`,
      socketHeaders("null"),
      403,
    ],
    [
      "the socket without the token",
      "/bridge",
      socketHeaders(`http://127.0.0.1:${port}`),
      403,
    ],
    [
      "the socket with another Host",
      `/${token}/bridge`,
      {
        ...socketHeaders(`http://127.0.0.1:${port}`),
        Host: `attacker.example:${port}`,
      },
      421,
    ],
  ];
  for (const [label, target, headers, status] of cases) {
    assert.equal(await rawRequest(server.port, target, headers), status, label);
  }
});

test("another site's page in the same browser cannot reach the bridge", async () => {
  // A page of another origin (a data: URL) tries the socket with the right token: refused.
  const other = await browser.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const html = '<script>const s = new WebSocket(' + JSON.stringify(arguments[0]) + ');' +
       's.onopen = () => parent.postMessage("open", "*"); s.onerror = () => parent.postMessage("refused", "*");<\\/script>';
     const frame = document.createElement('iframe');
     frame.setAttribute('sandbox', 'allow-scripts');
     frame.srcdoc = html;
     window.addEventListener('message', (e) => done(e.data), { once: true });
     document.body.appendChild(frame);`,
    server.url.replace(/^http/, "ws") + "bridge",
  );
  assert.equal(other, "refused");
});

test("without a display the page asks for the folder itself", async () => {
  const headless = await startServe({
    env: { DISPLAY: undefined, WAYLAND_DISPLAY: undefined },
  });
  const page = await openBrowser(headless.url);
  try {
    assert.deepEqual(await page.invoke("app.host"), {
      ok: true,
      value: { kind: "browser", nativeDialogs: false },
    });
    const ui = panels(page.driver);
    await ui.click("More actions");
    await ui.pick("Open Workspace…");
    const prompt = await page.driver.wait(async () => {
      try {
        return await page.driver.switchTo().alert();
      } catch {
        return null;
      }
    }, 5000);
    await prompt.sendKeys(workspace);
    await prompt.accept();
    await ui.waitRow("shop.c4");
  } finally {
    await page.stop();
    await headless.stop();
  }
});

// What the browser orvo opens is started with: every local user can read a command line, so
// it holds a launch code, good once, never the token.
async function launchedWith(opened, argsFor, name) {
  const launch = new RegExp(
    `^http://127\\.0\\.0\\.1:${opened.port}/launch/[0-9a-f]{64}$`,
  );
  const args = fs.readFileSync(opened.out, "utf8").trim().split("\n");
  const url = args.find((arg) => launch.test(arg.replace(/^--app=/, "")));
  assert.ok(url, `${name} was opened with ${args}`);
  const launchUrl = url.replace(/^--app=/, "");
  assert.deepEqual(args, argsFor(launchUrl), name);
  assert.ok(
    !args.join(" ").includes(opened.token),
    "the token is on the command line",
  );
  return launchUrl;
}

test("without --no-browser the address opens as an app window where the browser has one", async () => {
  // The user's browser is a desktop entry of ours; its program writes down its arguments.
  for (const [name, argsFor] of [
    ["chromium", (url) => [`--app=${url}`]],
    ["firefox", (url) => [url]],
  ]) {
    const desk = fs.mkdtempSync(path.join(os.tmpdir(), "orvo-desktop-"));
    const program = path.join(desk, "bin", name);
    const out = path.join(desk, "opened");
    fs.mkdirSync(path.dirname(program));
    fs.writeFileSync(
      program,
      `#!/bin/sh\nprintf '%s\\n' "$@" > "${out}.part" && mv "${out}.part" "${out}"\n`,
      {
        mode: 0o755,
      },
    );
    fs.mkdirSync(path.join(desk, "data/applications"), { recursive: true });
    fs.writeFileSync(
      path.join(desk, "data/applications/test-browser.desktop"),
      `[Desktop Entry]\nType=Application\nName=Browser\nExec=${program} %u\n` +
        "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n",
    );
    fs.mkdirSync(path.join(desk, "config"));
    fs.writeFileSync(
      path.join(desk, "config/mimeapps.list"),
      "[Default Applications]\nx-scheme-handler/http=test-browser.desktop\n" +
        "x-scheme-handler/https=test-browser.desktop\n",
    );
    const opened = await startServe({
      openBrowser: true,
      env: {
        XDG_DATA_HOME: path.join(desk, "data"),
        XDG_CONFIG_HOME: path.join(desk, "config"),
      },
    });
    try {
      const deadline = Date.now() + 20000;
      while (!fs.existsSync(out) && Date.now() < deadline)
        await new Promise((r) => setTimeout(r, 100));
      const launchUrl = await launchedWith({ ...opened, out }, argsFor, name);
      // Used by the browser itself, and as a program that read the command line first would.
      if (name === "chromium")
        await launchCodeBuysOneSession(opened, launchUrl);
      else await launchCodeAnswersOnce(opened, launchUrl);
    } finally {
      await opened.stop();
      fs.rmSync(desk, { recursive: true, force: true });
    }
  }
});

// The launch code: the browser that uses it gets the session cookie and an address without
// the code; the code is then spent, the cookie alone lets the page in, and a request with
// neither or from another site is refused.
async function launchCodeBuysOneSession(opened, launchUrl) {
  const { port } = opened;
  const page = await openBrowser(launchUrl);
  try {
    assert.equal(
      await page.driver.getCurrentUrl(),
      `http://127.0.0.1:${port}/`,
    );
    assert.deepEqual(await page.invoke("app.host"), {
      ok: true,
      value: { kind: "browser", nativeDialogs: true },
    });
    const cookie = (await page.driver.manage().getCookies()).find(
      (c) => c.name === `orvo-${port}`,
    );
    assert.ok(cookie, "no session cookie");
    assert.equal(cookie.httpOnly, true);
    assert.equal(cookie.sameSite, "Strict");
    const session = { Cookie: `${cookie.name}=${cookie.value}` };
    const target = new URL(launchUrl).pathname;
    const own = `http://127.0.0.1:${port}`;
    const cases = [
      ["the launch code again", target, {}, 403],
      ["the cookie alone", "/", session, 200],
      ["an asset with the cookie", "/index.html", session, 200],
      ["neither code nor cookie", "/", {}, 403],
      [
        "a wrong cookie",
        "/",
        { Cookie: `${cookie.name}=${"0".repeat(64)}` },
        403,
      ],
      [
        "the cookie from another site",
        "/",
        { ...session, Origin: "http://attacker.example" },
        403,
      ],
      [
        "the socket with the cookie",
        "/bridge",
        { ...socketHeaders(own), ...session },
        101,
      ],
      ["the socket without it", "/bridge", socketHeaders(own), 403],
      [
        "the socket with it from another site",
        "/bridge",
        { ...socketHeaders("http://attacker.example"), ...session },
        403,
      ],
    ];
    for (const [label, path, headers, status] of cases)
      assert.equal(await rawRequest(port, path, headers), status, label);
  } finally {
    await page.stop();
  }
}

// The raw answer to a launch code: a redirect to "/" with the session cookie, once.
async function launchCodeAnswersOnce(opened, launchUrl) {
  const { port, token } = opened;
  const target = new URL(launchUrl).pathname;
  const first = await rawResponse(port, target);
  assert.equal(first.status, 303);
  assert.equal(first.headers.location, "/");
  assert.match(
    first.headers["set-cookie"],
    new RegExp(
      `^orvo-${port}=[0-9a-f]{64}; HttpOnly; SameSite=Strict; Path=/$`,
    ),
  );
  const session = { Cookie: first.headers["set-cookie"].split(";")[0] };
  assert.equal(await rawRequest(port, target), 403, "the code again");
  assert.equal(await rawRequest(port, "/", session), 200, "the cookie alone");
  assert.equal(await rawRequest(port, "/"), 403, "neither");
  // The address printed for the user keeps working beside it.
  assert.equal(await rawRequest(port, `/${token}/`), 200, "the token");
}
