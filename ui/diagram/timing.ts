// Performance marks around the preview's costs, so benchmarks in the real window can read
// them: "orvo:diagram-render" (parse, layout and SVG of a text), "orvo:diagram-dom" (putting
// the SVG into the page, only its changed parts) and "orvo:language-checks" (the language
// checks' findings for the banner). Each keystroke adds one of each.

import { renderLatest } from './render-cache';
import type { RenderResult } from './core';
import { showSvg } from './svg-patch';

export const RENDER_MEASURE = 'orvo:diagram-render';
export const DOM_MEASURE = 'orvo:diagram-dom';
export const CHECKS_MEASURE = 'orvo:language-checks';

/** Old entries are dropped now and then so a long session does not pile them up. */
const KEEP_ENTRIES = 1000;
let recorded = 0;

function measure(name: string, start: string): void {
  performance.measure(name, start);
  performance.clearMarks(start);
  if (++recorded % (2 * KEEP_ENTRIES) === 0) {
    performance.clearMeasures(RENDER_MEASURE);
    performance.clearMeasures(DOM_MEASURE);
    performance.clearMeasures(CHECKS_MEASURE);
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

/** The language checks of the shown text. */
export function timedChecks<T>(check: () => T): T {
  performance.mark(CHECKS_MEASURE + ':start');
  const result = check();
  measure(CHECKS_MEASURE, CHECKS_MEASURE + ':start');
  return result;
}
