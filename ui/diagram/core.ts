// The diagram core (parser, layout, SVG renderer) compiled to WebAssembly. Loaded once;
// after that every call is synchronous, so the view can re-render on each keystroke.
import createOrvoCore, { type OrvoCoreModule } from '@orvo/core-wasm';
import { emptyModel, modelFromJson, type DiagramModel, type DiagramModelJson } from '../dsl/model';
import type { ExportBackground } from './export-flow';

export type RenderResult =
  | { ok: true; svg: string; model: DiagramModel }
  | { ok: false; error: string; model: DiagramModel };

const NOT_LOADED = 'Diagram core is not loaded';

// Status values of the module's parse and render calls.
const OK = 0;
const STEP_FAILED = 1;

let core: OrvoCoreModule | null = null;
let loading: Promise<void> | null = null;
const encoder = new TextEncoder();
const decoder = new TextDecoder();

/** Loads the module; later calls share the first load. A failed load can be retried. */
export function loadCore(): Promise<void> {
  loading ??= createOrvoCore().then(
    (module) => {
      core = module;
    },
    (err: unknown) => {
      loading = null;
      throw err;
    },
  );
  return loading;
}

export function isCoreLoaded(): boolean {
  return core !== null;
}

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

/** Copies the source into the module's input buffer; returns its length in bytes. */
function writeInput(module: OrvoCoreModule, source: string): number {
  // UTF-8 needs at most three bytes per UTF-16 unit.
  const ptr = module._orvo_input(source.length * 3);
  if (ptr === 0) throw new Error('Out of memory');
  const target = module.HEAPU8.subarray(ptr, ptr + source.length * 3);
  return encoder.encodeInto(source, target).written;
}

function readResult(module: OrvoCoreModule, slot: number): string {
  const ptr = module._orvo_result(slot);
  const length = module._orvo_result_length(slot);
  return decoder.decode(module.HEAPU8.subarray(ptr, ptr + length));
}

/** The model JSON of a source text, straight from the module. */
export function parseToJson(source: string): DiagramModelJson {
  if (core === null) throw new Error(NOT_LOADED);
  const status = core._orvo_parse(writeInput(core, source));
  const text = readResult(core, status === OK ? 0 : 1);
  core._orvo_release();
  if (status !== OK) throw new Error(text);
  return JSON.parse(text) as DiagramModelJson;
}

/**
 * One call of the module over the given texts, written one after the other into its input
 * buffer; `call` gets each text's length in bytes. Returns slot 0's text, or throws slot 1's.
 */
export function callCore(
  texts: readonly string[],
  call: (module: OrvoCoreModule, lengths: number[]) => number,
): string {
  if (core === null) throw new Error(NOT_LOADED);
  const module = core;
  const total = texts.reduce((sum, t) => sum + t.length * 3, 0);
  const ptr = module._orvo_input(total);
  if (ptr === 0) throw new Error('Out of memory');
  const lengths: number[] = [];
  let at = ptr;
  for (const text of texts) {
    const written = encoder.encodeInto(
      text,
      module.HEAPU8.subarray(at, at + text.length * 3),
    ).written;
    lengths.push(written);
    at += written;
  }
  const status = call(module, lengths);
  const result = readResult(module, status === OK ? 0 : 1);
  module._orvo_release();
  if (status !== OK) throw new Error(result);
  return result;
}

/**
 * Parses, lays out and renders a diagram text. Never throws: a failure of any step gives
 * that step's error text, with the model whenever parsing succeeded.
 */
export function renderDiagram(source: string): RenderResult {
  if (core === null) return { ok: false, error: NOT_LOADED, model: emptyModel() };
  try {
    const status = core._orvo_render(writeInput(core, source));
    const modelText = status === OK || status === STEP_FAILED ? readResult(core, 0) : '';
    const text = readResult(core, 1);
    core._orvo_release();
    const model = modelText === '' ? emptyModel() : modelFromJson(JSON.parse(modelText));
    return status === OK ? { ok: true, svg: text, model } : { ok: false, error: text, model };
  } catch (err) {
    // A trap inside the module (out of memory) surfaces here.
    return { ok: false, error: errorText(err), model: emptyModel() };
  }
}

/**
 * The diagram as a picture for documents: without the window's drilldown marks, over the
 * background asked for. Throws the failed step's error text.
 */
export function renderExportSvg(source: string, background: ExportBackground): string {
  if (core === null) throw new Error(NOT_LOADED);
  // The background's word follows the source in the input buffer.
  const ptr = core._orvo_input(source.length * 3 + background.length);
  if (ptr === 0) throw new Error('Out of memory');
  const target = core.HEAPU8.subarray(ptr, ptr + source.length * 3 + background.length);
  const length = encoder.encodeInto(source, target).written;
  const extra = encoder.encodeInto(background, target.subarray(length)).written;
  const status = core._orvo_render_export(length, extra);
  const text = readResult(core, 1);
  core._orvo_release();
  if (status !== OK) throw new Error(text);
  return text;
}
