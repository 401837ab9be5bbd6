// One keystroke parses once: the preview renders the newest text and keeps the result here,
// and the linter takes the model of that same text instead of parsing it again.
import { parseDiagram } from '../dsl/parser';
import type { DiagramModel } from '../dsl/model';
import { isCoreLoaded, renderDiagram, type RenderResult } from './core';

let lastRender: { source: string; result: RenderResult } | null = null;
let lastParse: { source: string; model: DiagramModel } | null = null;

/** Renders a text, or gives the result of the last render when the text is the same. */
export function renderLatest(source: string): RenderResult {
  // Until the module is loaded every answer is "not loaded": nothing worth keeping.
  if (!isCoreLoaded()) return renderDiagram(source);
  if (lastRender?.source !== source) lastRender = { source, result: renderDiagram(source) };
  return lastRender.result;
}

/** The model of a text: the last render's when it drew this text, else a fresh parse. */
export function modelFor(source: string): DiagramModel {
  if (lastRender?.source === source) return lastRender.result.model;
  if (lastParse?.source !== source) lastParse = { source, model: parseDiagram(source) };
  return lastParse.model;
}
