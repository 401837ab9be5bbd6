// Times the keystroke pipeline (parse, model JSON, layout, SVG) of the WebAssembly
// module under Node on the given .c4 files and prints one JSON line per file:
// {"file", "core_ms" (the module call alone), "api_ms" (with encoding the text and
// decoding the SVG and the model, as ui/diagram/core.ts does), "check_ms" (the language
// checks of a changed text, as ui/dsl/analysis.ts asks for them)}; median CPU times.
// usage: node wasm-vs-native.mjs MODULE.mjs FILE.c4...
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";

const [modulePath, ...files] = process.argv.slice(2);
const { default: createOrvoCore } = await import(
  pathToFileURL(modulePath).href
);
const core = await createOrvoCore();
const encoder = new TextEncoder();
const decoder = new TextDecoder();

function writeInput(source) {
  const ptr = core._orvo_input(source.length * 3);
  return encoder.encodeInto(
    source,
    core.HEAPU8.subarray(ptr, ptr + source.length * 3),
  ).written;
}
function readResult(slot) {
  const ptr = core._orvo_result(slot);
  return decoder.decode(
    core.HEAPU8.subarray(ptr, ptr + core._orvo_result_length(slot)),
  );
}
function viaApi(source) {
  const status = core._orvo_render(writeInput(source));
  const json = JSON.parse(readResult(0));
  const model = {
    ...json,
    elements: new Map(json.elements.map((e) => [e.id, e])),
  };
  const svg = readResult(1);
  core._orvo_release();
  if (status !== 0) throw new Error(svg);
  return [model, svg];
}
// A changed text through the language checks: handed to the module, analysed, the
// diagnostics decoded.
function viaCheck(source) {
  if (core._orvo_lang_open(writeInput(source), 0, 0) !== 0) throw new Error(readResult(1));
  if (core._orvo_lang_check(0) !== 0) throw new Error(readResult(1));
  const diagnostics = JSON.parse(readResult(0));
  core._orvo_release();
  return diagnostics;
}
function median(samples) {
  samples.sort((a, b) => a - b);
  return samples[samples.length >> 1];
}
// CPU time per call of fn: the median over 7 batches of at least 200 ms each, after a
// warm-up. CPU time rather than wall time, so that other load on the machine counts
// less; batches, because the system accounts CPU time in coarse steps.
function time(fn) {
  // V8 first runs WebAssembly from its baseline compiler and swaps in optimised code
  // in the background; warm up long enough for that to happen.
  const warm = performance.now();
  do fn();
  while (performance.now() - warm < 1000);
  const batches = [];
  for (let b = 0; b < 7; b++) {
    const t = process.cpuUsage();
    let calls = 0;
    let used = 0;
    do {
      fn();
      calls++;
      const d = process.cpuUsage(t);
      used = (d.user + d.system) / 1000;
    } while (used < 200);
    batches.push(used / calls);
  }
  return median(batches);
}

for (const file of files) {
  const source = readFileSync(file, "utf8");
  const length = writeInput(source);
  const coreMs = time(() => {
    if (core._orvo_render(length) !== 0) throw new Error(readResult(1));
  });
  const apiMs = time(() => viaApi(source));
  // Two texts in turn, so that every call analyses a new one as a keystroke would.
  const texts = [source, source.replace(/"\s*$/m, 'x"')];
  let turn = 0;
  const checkMs = time(() => viaCheck(texts[turn++ & 1]));
  console.log(JSON.stringify({ file, core_ms: coreMs, api_ms: apiMs, check_ms: checkMs }));
}
