// Performance marks around the preview's two costs, so benchmarks in the real window can
// read them: "orvo:diagram-render" (parse, layout and SVG of a text) and "orvo:diagram-dom"
// (putting the SVG into the page, only its changed parts). Each keystroke adds one of each.

import { renderLatest } from './render-cache';
import type { RenderResult } from './core';
import { showSvg } from './svg-patch';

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

/** Makes the element show the SVG markup, replacing only what changed. */
export function timedShow(element: HTMLElement, svg: string): void {
  performance.mark(DOM_MEASURE + ':start');
  showSvg(element, svg);
  measure(DOM_MEASURE, DOM_MEASURE + ':start');
}
