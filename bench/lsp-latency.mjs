// `orvo lsp` answering over the real pipe, timed by a client built on the npm protocol
// packages: a generated diagram of each size is opened, then each round types or deletes one
// character of a description, sent as a ranged change as editors send them (or as the whole
// text with ORVO_BENCH_FULL=1), and times the change to its published diagnostics
// ("diagnostics_ms"), a
// completion after an arrow ("completion_ms") and a definition ("definition_ms"). The floor of
// the pipe is a request the server refuses at once ("roundtrip_ms"). Prints one JSON line per
// size with the medians.
// usage: node bench/lsp-latency.mjs [SIZES...]   (default 200; ORVO_BENCH_ROUNDS, default 200)
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { makeWorkspace, protocol, startServer, uriOf } from "../tests/lsp/support.mjs";

const gen = process.env.ORVO_GEN_C4 ?? "/work/shared/bench/gen_c4.py";
const sizes = process.argv.slice(2).map(Number);
if (sizes.length === 0) sizes.push(200);
const ROUNDS = Number(process.env.ORVO_BENCH_ROUNDS ?? 200);
const FULL = process.env.ORVO_BENCH_FULL === "1";

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

async function run(size) {
  const text = execFileSync("python3", [gen, String(size), "1"]).toString();
  const ws = makeWorkspace({ "context.c4": text });
  const uri = uriOf(path.join(ws, "context.c4"));
  const server = await startServer(ws);
  const c = server.connection;
  try {
    const lines = text.split("\n");
    const descLine = lines.findIndex((l) => /^\s*(container|component|database) /.test(l));
    const arrowLine = lines.findLastIndex((l) => l.includes(" -> ") && !l.startsWith("drilldown"));
    const arrowAt = { line: arrowLine, character: lines[arrowLine].indexOf(" -> ") + 4 };
    const opened = server.diagnostics(uri);
    await c.sendNotification(protocol.DidOpenTextDocumentNotification.type, {
      textDocument: { uri, languageId: "c4", version: 1, text },
    });
    await opened;
    const times = { diagnostics: [], completion: [], definition: [], roundtrip: [] };
    for (let i = 0; i < ROUNDS; i++) {
      // Even rounds type an "x" before the description's closing quote, odd ones delete it.
      const end = lines[descLine].length - 1;
      const typed = i % 2 === 0;
      const changed = [...lines];
      if (typed) changed[descLine] = changed[descLine].slice(0, end) + 'x"';
      const change = FULL
        ? { text: changed.join("\n") }
        : typed
          ? { range: { start: { line: descLine, character: end }, end: { line: descLine, character: end } }, text: "x" }
          : { range: { start: { line: descLine, character: end }, end: { line: descLine, character: end + 1 } }, text: "" };
      let t = performance.now();
      const published = server.diagnostics(uri);
      await c.sendNotification(protocol.DidChangeTextDocumentNotification.type, {
        textDocument: { uri, version: i + 2 },
        contentChanges: [change],
      });
      await published;
      times.diagnostics.push(performance.now() - t);
      const at = { textDocument: { uri }, position: arrowAt };
      t = performance.now();
      const items = await c.sendRequest(protocol.CompletionRequest.type, at);
      times.completion.push(performance.now() - t);
      if (items.items.length < size) throw new Error(`only ${items.items.length} completion items`);
      t = performance.now();
      await c.sendRequest(protocol.DefinitionRequest.type, at);
      times.definition.push(performance.now() - t);
      t = performance.now();
      await c.sendRequest("orvo/noSuchRequest", {}).catch(() => {});
      times.roundtrip.push(performance.now() - t);
    }
    const out = { elements: size, bytes: text.length, rounds: ROUNDS, changes: FULL ? "full" : "ranged" };
    for (const [k, v] of Object.entries(times)) out[`${k}_ms`] = Number(median(v).toFixed(3));
    console.log(JSON.stringify(out));
  } finally {
    await server.stop();
    fs.rmSync(ws, { recursive: true, force: true });
  }
}

for (const size of sizes) await run(size);
