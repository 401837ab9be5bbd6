import { describe, expect, it } from 'vitest';
import {
  centre,
  fitView,
  fitZoom,
  initialView,
  followedView,
  resetView,
  svgSize,
  wheelFactor,
  zoomAt,
  zoomIn,
  zoomLabel,
  zoomOut,
  type Size,
  type Viewport,
} from './viewport';

const size = (width: number, height: number): Size => ({ width, height });
const view = (zoom: number, panX = 0, panY = 0): Viewport => ({ zoom, panX, panY });

describe('svgSize reads the viewBox', () => {
  it.each([
    ['<svg viewBox="0 0 800 636" width="800">', size(800, 636)],
    ['<svg viewBox="0 0 300.5 1000">', size(300.5, 1000)],
    ['<svg viewBox="10 0 800 636">', size(0, 0)],
    ['<svg viewBox="0 0 -8 6">', size(0, 0)],
    ['<svg width="800">', size(0, 0)],
    [null, size(0, 0)],
  ])('%s → %o', (svg, expected) => {
    expect(svgSize(svg)).toEqual(expected);
  });
});

describe('fitZoom', () => {
  it.each([
    // pane, svg, zoom
    [size(416, 334), size(800, 636), 0.5],
    [size(1016, 316), size(100, 30), 10], // would be 33.3: capped
    [size(116, 116), size(10000, 10000), 0.1], // would be 0.01: floored
    [size(0, 334), size(800, 636), 1],
    [size(416, 0), size(800, 636), 1],
    [size(416, 334), size(0, 0), 1],
    [size(216, 116), size(100, 100), 1], // the shorter side decides
  ])('pane %o, svg %o → %f', (pane, svg, zoom) => {
    expect(fitZoom(pane, svg)).toBeCloseTo(zoom, 12);
  });
});

describe('initialView', () => {
  const pane = size(416, 334);
  const svg = size(800, 636);
  it.each([
    // scale line, zoom, pan x, pan y
    ['150%', 1.5, (416 - 1200) / 2, (334 - 954) / 2],
    ['0%', 0.1, (416 - 80) / 2, (334 - 63.6) / 2],
    ['5000%', 10, (416 - 8000) / 2, (334 - 6360) / 2],
    [null, 0.5, 8, 8],
  ])('scale %s → zoom %f, pan (%f, %f)', (scale, zoom, panX, panY) => {
    const v = initialView(scale, pane, svg);
    expect(v.zoom).toBeCloseTo(zoom, 12);
    expect(v.panX).toBeCloseTo(panX, 9);
    expect(v.panY).toBeCloseTo(panY, 9);
  });

  it('fits a small drawing at 100 % at most; its scale line may still enlarge it', () => {
    const small = size(100, 30);
    expect(initialView(null, size(1016, 316), small)).toEqual(view(1, 458, 143));
    expect(initialView('300%', size(1016, 316), small).zoom).toBe(3);
  });

  it('leaves the pan alone without a drawing, and centres on a hidden (0 × 0) pane', () => {
    expect(initialView(null, pane, size(0, 0))).toEqual(view(1));
    expect(initialView(null, size(0, 0), svg)).toEqual(view(1, -400, -318));
  });
});

describe('followedView', () => {
  const pane = size(416, 334);
  it.each([
    // following, pane, svg → view (null: keep the view as it is)
    ['a pane that is hidden', true, size(0, 0), size(800, 636), null],
    ['a pane not laid out in one direction', true, size(416, 0), size(800, 636), null],
    ['no drawing (a render failed)', true, pane, size(0, 0), null],
    ['a view the user zoomed or panned', false, pane, size(800, 636), null],
    ['the pane shown at last', true, pane, size(800, 636), view(0.5, 8, 8)],
    ['a drawing grown wider', true, pane, size(1600, 636), view(0.25, 8, 87.5)],
    ['a small drawing: centred at 100 %', true, pane, size(200, 100), view(1, 108, 117)],
  ] as const)('%s', (_name, following, pane, svg, expected) => {
    expect(followedView(following, null, pane, svg)).toEqual(expected);
  });

  it('keeps the scale line of the document', () => {
    expect(followedView(true, '150%', pane, size(200, 100))).toEqual(view(1.5, 58, 92));
  });
});

describe('zoom steps', () => {
  it('ten steps in from 100% reach 619%, and the zoom stops at 1000%', () => {
    const pane = size(400, 300);
    let v = view(1);
    for (let i = 0; i < 10; i++) v = zoomIn(v, pane);
    expect(zoomLabel(v.zoom)).toBe('619%');
    for (let i = 0; i < 5; i++) v = zoomIn(v, pane);
    expect(v.zoom).toBe(10);
    for (let i = 0; i < 40; i++) v = zoomOut(v, pane);
    expect(v.zoom).toBe(0.1);
  });

  it.each([
    // from, factor, point, to
    [view(1), 1.2, [100, 50], view(1.2, -20, -10)],
    [view(1.2, -20, -10), 1 / 1.2, [100, 50], view(1, 0, 0)],
    [view(2, 30, 40), 1.2, [30, 40], view(2.4, 30, 40)], // the drawing's corner stays put
    [view(10, 5, 5), 1.2, [100, 100], view(10, 5, 5)], // at the cap nothing moves
  ])('%o × %f at %o → %o', (from, factor, [x, y], to) => {
    const v = zoomAt(from, factor, x!, y!);
    expect(v.zoom).toBeCloseTo(to.zoom, 12);
    expect(v.panX).toBeCloseTo(to.panX, 9);
    expect(v.panY).toBeCloseTo(to.panY, 9);
  });

  it('zooms in and out about the pane centre', () => {
    expect(zoomIn(view(1), size(200, 100))).toEqual(zoomAt(view(1), 1.2, 100, 50));
    expect(zoomOut(view(1), size(200, 100))).toEqual(zoomAt(view(1), 1 / 1.2, 100, 50));
  });

  it.each([
    [-3, 1.2],
    [-0.01, 1.2],
    [0, 1 / 1.2],
    [120, 1 / 1.2],
  ])('a wheel delta of %f zooms by %f', (delta, factor) => {
    expect(wheelFactor(delta)).toBe(factor);
  });
});

describe('reset, fit and centre', () => {
  const pane = size(416, 334);
  const svg = size(800, 636);
  it.each([
    ['reset', resetView(pane, svg), view(1, -192, -151)],
    ['fit', fitView(pane, svg), view(0.5, 8, 8)],
    ['centre at 2', centre(view(2, 99, 99), pane, svg), view(2, -592, -469)],
    ['centre without drawing', centre(view(2, 99, 99), pane, size(0, 5)), view(2, 99, 99)],
  ])('%s', (_name, got, expected) => {
    expect(got).toEqual(expected);
  });
});
