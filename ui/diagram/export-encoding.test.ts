import { crc32, deflateSync, inflateSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import { pdfWithImage } from './export-pdf';
import { pngWithRows } from './export-png';
import {
  exportSize,
  MAX_CANVAS_AREA,
  MAX_CANVAS_SIDE,
  pixelRows,
  rasterPlan,
  substituteThemeVariables,
} from './export-raster';

describe('exportSize', () => {
  it.each([
    ['<svg viewBox="0 0 800 636">', 800, 636],
    ['<svg viewBox="0 0 300.5 1000">', 300.5, 1000],
    ['<svg viewBox="0 0 1.2.3 5">', 800, 600],
    ['<svg width="10" height="10">', 800, 600],
  ])('%s → %f × %f', (svg, width, height) => {
    expect(exportSize(svg)).toEqual({ width, height });
  });
});

describe('rasterPlan: 2 px per unit, or the largest scale the canvas allows', () => {
  it.each([
    // units, pixels, scale used
    [[800, 636], [1600, 1272], 2],
    [[300.5, 1000], [601, 2000], 2],
    [[0.2, 0.2], [1, 1], 2],
    [[8192, 8192], [16384, 16384], 2], // exactly at the limit
    [[8193, 100], [16384, 199], 16384 / 8193], // one unit too wide
    [[70658, 11300], [16384, 2620], 16384 / 70658], // the 500-element model
    [[100, 40000], [40, 16384], 16384 / 40000],
    [[1e6, 1], [16384, 1], 16384 / 1e6], // a thin strip keeps a row of pixels
    [[29295, 8648], [16384, 4836], 16384 / 29295], // the 200-element model
  ])('%o units → %o px', ([w, h], [pw, ph], scale) => {
    const plan = rasterPlan({ width: w!, height: h! }, 2);
    expect([plan.width, plan.height]).toEqual([pw, ph]);
    expect(plan.scale).toBeCloseTo(scale, 12);
  });

  it('never exceeds a side or the area, and keeps the aspect ratio within a pixel', () => {
    for (const [w, h] of [
      [12345.6, 9876.5],
      [9000, 9000],
      [33333, 7],
      [16384, 16384],
      [20000.3, 19999.9],
    ] as const) {
      const plan = rasterPlan({ width: w, height: h }, 2);
      expect(plan.width).toBeLessThanOrEqual(MAX_CANVAS_SIDE);
      expect(plan.height).toBeLessThanOrEqual(MAX_CANVAS_SIDE);
      expect(plan.width * plan.height).toBeLessThanOrEqual(MAX_CANVAS_AREA);
      expect(Math.abs(plan.height - (plan.width * h) / w)).toBeLessThanOrEqual(1);
    }
  });
});

describe('substituteThemeVariables', () => {
  const theme: Record<string, string> = { '--color-bg': ' #ddd ', '--color-fg': '#1f1f1f' };
  const lookup = (name: string) => theme[name] ?? '';
  it.each([
    ['fill="var(--color-bg)"', 'fill="#ddd"'],
    ['fill="var( --color-fg , red )"', 'fill="#1f1f1f"'],
    ['fill="var(--color-none, #abc )"', 'fill="#abc"'],
    ['fill="var(--color-none)"', 'fill=""'],
    ['a var(--color-bg) b var(--color-fg) c', 'a #ddd b #1f1f1f c'],
    ['fill="#475569"', 'fill="#475569"'],
  ])('%s → %s', (svg, expected) => {
    expect(substituteThemeVariables(svg, lookup)).toBe(expected);
  });
});

describe('pixelRows', () => {
  // Two rows of two pixels.
  const rgba = Uint8Array.from([1, 2, 3, 91, 4, 5, 6, 92, 7, 8, 9, 93, 10, 11, 12, 94]);
  it.each([
    [false, false, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]],
    [true, false, [0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12]],
    [true, true, [0, 1, 2, 3, 91, 4, 5, 6, 92, 0, 7, 8, 9, 93, 10, 11, 12, 94]],
  ])('with filter bytes: %s, alpha: %s', (filterBytes, alpha, expected) => {
    expect([...pixelRows(rgba, 2, 2, { filterBytes, alpha })]).toEqual(expected);
  });
});

describe('pngWithRows', () => {
  /** The chunks of a PNG file, each checked against its CRC. */
  function chunks(png: Uint8Array): { type: string; data: Buffer }[] {
    const bytes = Buffer.from(png);
    expect([...bytes.subarray(0, 8)]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    const out = [];
    for (let at = 8; at < bytes.length;) {
      const length = bytes.readUInt32BE(at);
      const typed = bytes.subarray(at + 4, at + 8 + length);
      expect(bytes.readUInt32BE(at + 8 + length)).toBe(crc32(typed));
      out.push({ type: typed.subarray(0, 4).toString('latin1'), data: typed.subarray(4) });
      at += 12 + length;
    }
    return out;
  }

  it.each([
    [2, 1, false],
    [2, 1, true],
    // Random pixels do not compress: the stream spans several IDAT chunks.
    [1000, 1000, false],
  ])('a %i × %i image, alpha %s', (width, height, alpha) => {
    let seed = 1;
    const rgba = new Uint8Array(width * height * 4).map(
      () => (seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 24,
    );
    const rows = pixelRows(rgba, width, height, { filterBytes: true, alpha });
    const png = chunks(
      pngWithRows({ width, height, alpha, data: new Uint8Array(deflateSync(rows)) }),
    );

    expect(png[0]!.type).toBe('IHDR');
    const header = png[0]!.data;
    expect([header.readUInt32BE(0), header.readUInt32BE(4), ...header.subarray(8)]).toEqual([
      width,
      height,
      8,
      alpha ? 6 : 2,
      0,
      0,
      0,
    ]);
    expect(png.at(-1)).toEqual({ type: 'IEND', data: Buffer.alloc(0) });
    const idat = png.slice(1, -1);
    expect(idat.every((c) => c.type === 'IDAT')).toBe(true);
    if (width > 2) expect(idat.length).toBeGreaterThan(1);
    expect(inflateSync(Buffer.concat(idat.map((c) => c.data))).equals(Buffer.from(rows))).toBe(
      true,
    );
  });
});

describe('pdfWithImage', () => {
  // Two pixels, red and blue.
  const pixels = Uint8Array.from([255, 0, 0, 0, 0, 255]);
  const image = { width: 2, height: 1, alpha: false, data: new Uint8Array(deflateSync(pixels)) };

  it.each([
    // page size in points, MediaBox, UserUnit
    [800, 636, [800, 636], 1],
    [300.5, 1000, [300.5, 1000], 1],
    [500, 500, [500, 500], 1],
    [70658, 11300, [14400, (11300 * 14400) / 70658], 70658 / 14400],
    [1000, 28800, [500, 14400], 2],
  ])('a %f × %f pt page', async (width, height, box, userUnit) => {
    const text = new TextDecoder('latin1').decode(await pdfWithImage(image, { width, height }));
    const boxes = [...text.matchAll(/\/MediaBox \[0 0 ([\d.]+) ([\d.]+)\]/g)];
    expect(boxes).toHaveLength(1);
    const [w, h] = [Number(boxes[0]![1]), Number(boxes[0]![2])];
    expect(w).toBeCloseTo(box[0]!, 3);
    expect(h).toBeCloseTo(box[1]!, 3);
    const unit = /\/UserUnit ([\d.]+)/.exec(text);
    expect(unit ? Number(unit[1]) : 1).toBeCloseTo(userUnit, 9);
    // The size in points is what was asked for, in either orientation.
    expect(w * (unit ? Number(unit[1]) : 1)).toBeCloseTo(width, 2);
    expect(h * (unit ? Number(unit[1]) : 1)).toBeCloseTo(height, 2);
    expect(text.match(/\/Type \/Page\b/g)).toHaveLength(1);

    // The pixels are embedded as they are and fill the page from its corner.
    expect(text).toMatch(/\/Subtype \/Image\s*\/Width 2\s*\/Height 1\s*\/ColorSpace \/DeviceRGB/);
    const streams = [...text.matchAll(/stream\r?\n([\s\S]*?)\r?\nendstream/g)].map((m) =>
      inflateSync(Buffer.from(m[1]!, 'latin1')),
    );
    expect(streams.some((b) => b.equals(Buffer.from(pixels)))).toBe(true);
    const content = streams.map((b) => b.toString('latin1')).join('\n');
    const placed = /([\d.]+) 0 0 ([\d.]+) (-?[\d.]+) (-?[\d.]+) cm\s*\/I0 Do/.exec(content);
    expect(
      placed
        ?.slice(1)
        .map(Number)
        .map((n) => Math.round(n * 1000) / 1000),
    ).toEqual([w, h, 0, 0].map((n) => Math.round(n * 1000) / 1000));
  });
});
