// Writes, for every .c4 file given, the WebAssembly module's model JSON and SVG (or
// its error text) next to the native ones written by bench/output-snapshot.
// usage: node output-snapshot.mjs MODULE.mjs OUTDIR FILE.c4...
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [modulePath, outDir, ...files] = process.argv.slice(2);
const { default: createOrvoCore } = await import(pathToFileURL(modulePath).href);
const core = await createOrvoCore();
const encoder = new TextEncoder();
const decoder = new TextDecoder();

function readResult(slot) {
  const ptr = core._orvo_result(slot);
  return decoder.decode(core.HEAPU8.subarray(ptr, ptr + core._orvo_result_length(slot)));
}

for (const file of files) {
  const bytes = encoder.encode(readFileSync(file, "utf8"));
  const ptr = core._orvo_input(bytes.length);
  core.HEAPU8.set(bytes, ptr);
  const status = core._orvo_render(bytes.length);
  const base = path.join(outDir, path.basename(file, ".c4"));
  writeFileSync(`${base}.wasm.svg`, status === 0 ? readResult(1) : `error: ${readResult(1)}\n`);
  core._orvo_release();
}
