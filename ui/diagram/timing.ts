// Performance marks around the preview's two costs, so benchmarks in the real window can
// read them: "orvo:diagram-render" (parse, layout and SVG of a text) and "orvo:diagram-dom"
// (putting the SVG into the page). Each keystroke adds one of each.

import { renderLatest } from './render-cache';
import type { RenderResult } from './core';

export const RENDER_MEASURE = 'orvo:diagram-render';
export const DOM_MEASURE = 'orvo:diagram-dom';

/** Old entries are dropped now and then so a long session does not pile them up. */
const KEEP_ENTRIES = 1000;
let recorded = 0;

function measure(name: string, start: string): void {
  performance.measure(name, start);
  performance.clearMarks(start);
  if (++recorded % (2 * KEEP_ENTRIES) === 0) {
    performance.clearMeasures(RENDER_MEASURE);
    performance.clearMeasures(DOM_MEASURE);
  }
}

export function timedRender(source: string): RenderResult {
  performance.mark(RENDER_MEASURE + ':start');
  const result = renderLatest(source);
  measure(RENDER_MEASURE, RENDER_MEASURE + ':start');
  return result;
}

/** Replaces the element's content by the SVG markup, unless it already shows it. */
export function timedShow(element: HTMLElement, svg: string): void {
  if (shown.get(element) === svg) return;
  performance.mark(DOM_MEASURE + ':start');
  element.innerHTML = svg;
  shown.set(element, svg);
  measure(DOM_MEASURE, DOM_MEASURE + ':start');
}

const shown = new WeakMap<HTMLElement, string>();
