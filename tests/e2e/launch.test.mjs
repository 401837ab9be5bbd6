// `orvo PATH`: the page reads the folder or file named on the command line once it has
// restored its state.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import os from "node:os";
import { startApp } from "./support/app.mjs";

const launchTarget = async (args) => {
  const app = await startApp({ args });
  try {
    return await app.invoke("app.launchTarget");
  } finally {
    await app.stop();
  }
};

test("a file on the command line opens its folder with the file active", async () => {
  const ws = fs.mkdtempSync(path.join(os.tmpdir(), "orvo-e2e-ws-"));
  try {
    fs.mkdirSync(path.join(ws, "sub"));
    fs.writeFileSync(path.join(ws, "context.c4"), "title Context\n");
    const answer = await launchTarget([`${ws}/sub/..//context.c4`]);
    assert.deepEqual(answer, {
      ok: true,
      value: { folder: ws, file: `${ws}/context.c4` },
    });
    assert.deepEqual(await launchTarget([`${ws}/sub/`]), {
      ok: true,
      value: { folder: `${ws}/sub`, file: null },
    });
  } finally {
    fs.rmSync(ws, { recursive: true, force: true });
  }
});

test("without a usable path the window opens with no launch target", async () => {
  for (const args of [[], ["/no/such/folder"]])
    assert.deepEqual(
      await launchTarget(args),
      { ok: true, value: null },
      `${args}`,
    );
});
