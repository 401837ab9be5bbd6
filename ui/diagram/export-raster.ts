// The page's own drawing of an exported picture, where the backend has none: the SVG drawn
// into a canvas, its pixels read in strips and compressed natively, as rows for a PNG or a
// PDF image.

import type { Size } from './viewport';

export const EXPORT_PIXELS_PER_UNIT = 2;

/** The largest canvas the web view draws and encodes: each side, and the area. */
export const MAX_CANVAS_SIDE = 16384;
export const MAX_CANVAS_AREA = 16384 * 16384;

const EXPORT_VIEW_BOX = /viewBox="0 0 ([\d.]+) ([\d.]+)"/;

/** The drawing's size in units (SVG units, PDF points); 800 × 600 when unreadable. */
export function exportSize(svg: string): Size {
  const match = EXPORT_VIEW_BOX.exec(svg);
  const width = match ? Number(match[1]) : NaN;
  const height = match ? Number(match[2]) : NaN;
  if (!Number.isFinite(width) || !Number.isFinite(height)) return { width: 800, height: 600 };
  return { width, height };
}

export interface RasterPlan {
  /** Pixels per unit actually used. */
  scale: number;
  width: number;
  height: number;
}

/**
 * The pixel size of a drawing of `size` units at `scale` px per unit. A drawing too large
 * for the canvas at that scale is drawn at the largest scale that fits instead, so it still
 * exports, only less sharp.
 */
export function rasterPlan(size: Size, scale: number): RasterPlan {
  const fitting = Math.min(
    scale,
    MAX_CANVAS_SIDE / size.width,
    MAX_CANVAS_SIDE / size.height,
    Math.sqrt(MAX_CANVAS_AREA / (size.width * size.height)),
  );
  if (fitting >= scale) {
    return {
      scale,
      width: Math.max(1, Math.round(size.width * scale)),
      height: Math.max(1, Math.round(size.height * scale)),
    };
  }
  // Rounding down keeps both sides and the area within the limits; the tolerance keeps a
  // side that reaches the limit exactly from losing a pixel to floating-point error.
  return {
    scale: fitting,
    width: Math.max(1, Math.floor(size.width * fitting + 1e-6)),
    height: Math.max(1, Math.floor(size.height * fitting + 1e-6)),
  };
}

/** The value of a theme variable as defined at the document root, trimmed. */
function rootVariable(name: string): string {
  return getComputedStyle(document.documentElement).getPropertyValue(name).trim();
}

const VARIABLE_REFERENCE = /var\(\s*(--[a-zA-Z0-9-_]+)\s*(?:,\s*([^)]*))?\)/g;

/** Resolves `var(--name)` and `var(--name, fallback)` against the root's theme variables. */
export function substituteThemeVariables(
  svg: string,
  lookup: (name: string) => string = rootVariable,
): string {
  return svg.replace(VARIABLE_REFERENCE, (_all, name: string, fallback: string | undefined) => {
    const value = lookup(name).trim();
    return value !== '' ? value : (fallback?.trim() ?? '');
  });
}

function loadSvgImage(svg: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () =>
      reject(new Error('SVG image load failed: the web view could not decode the SVG markup'));
    image.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg);
  });
}

/**
 * Draws the SVG into a canvas at `scale` px per unit (less when too large). The picture
 * carries its own background; `underlay`, when given, is painted first (a PDF page image is
 * opaque).
 */
export async function drawSvg(
  svg: string,
  scale: number,
  underlay?: string,
): Promise<HTMLCanvasElement> {
  const image = await loadSvgImage(substituteThemeVariables(svg));
  const plan = rasterPlan(exportSize(svg), scale);
  const canvas = document.createElement('canvas');
  canvas.width = plan.width;
  canvas.height = plan.height;
  const context = canvas.getContext('2d');
  if (context === null) throw new Error('Canvas 2D context unavailable');
  if (underlay !== undefined) {
    context.fillStyle = underlay;
    context.fillRect(0, 0, plan.width, plan.height);
  }
  context.drawImage(image, 0, 0, plan.width, plan.height);
  return canvas;
}

/** 8-bit pixels, zlib-compressed: RGB, or RGBA when `alpha`; rows led by a filter byte or not. */
export interface DeflatedImage {
  width: number;
  height: number;
  alpha: boolean;
  data: Uint8Array;
}

export interface RowLayout {
  /** Each row starts with a filter-type byte 0 (none), as a PNG image's rows do. */
  filterBytes: boolean;
  /** The alpha channel is kept; without it, only the colour channels. */
  alpha: boolean;
}

/** Rows of `rows` × `width` RGBA pixels in the layout asked for. */
export function pixelRows(
  rgba: Uint8Array | Uint8ClampedArray,
  width: number,
  rows: number,
  layout: RowLayout,
): Uint8Array<ArrayBuffer> {
  const lead = layout.filterBytes ? 1 : 0;
  const channels = layout.alpha ? 4 : 3;
  const out = new Uint8Array(rows * (lead + width * channels));
  let j = 0;
  for (let row = 0; row < rows; row++) {
    j += lead;
    const end = (row + 1) * width * 4;
    if (layout.alpha) {
      out.set(rgba.subarray(row * width * 4, end), j);
      j += width * 4;
      continue;
    }
    for (let i = row * width * 4; i < end; i += 4, j += 3) {
      out[j] = rgba[i]!;
      out[j + 1] = rgba[i + 1]!;
      out[j + 2] = rgba[i + 2]!;
    }
  }
  return out;
}

/** Bytes of RGBA read from the canvas at a time. */
const STRIP_BYTES = 16 << 20;

/**
 * The canvas's pixels as compressed rows, read in strips so a large canvas never needs a
 * second full copy. Compressing natively this way is about twice as fast as the web view's PNG
 * encoder on a large canvas.
 */
export async function deflatedPixels(
  canvas: HTMLCanvasElement,
  layout: RowLayout,
): Promise<DeflatedImage> {
  const context = canvas.getContext('2d');
  if (context === null) throw new Error('Canvas 2D context unavailable');
  const { width, height } = canvas;
  const stream = new CompressionStream('deflate');
  const compressed = new Response(stream.readable).arrayBuffer();
  const writer = stream.writable.getWriter();
  const rowsPerStrip = Math.max(1, Math.floor(STRIP_BYTES / (width * 4)));
  for (let top = 0; top < height; top += rowsPerStrip) {
    const rows = Math.min(rowsPerStrip, height - top);
    await writer.write(
      pixelRows(context.getImageData(0, top, width, rows).data, width, rows, layout),
    );
  }
  await writer.close();
  return { width, height, alpha: layout.alpha, data: new Uint8Array(await compressed) };
}
