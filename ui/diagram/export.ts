// PNG and PDF export of the diagram shown. The PNG is the SVG drawn through a canvas at
// 2 px per unit over the theme's root background; the PDF is one page of W × H points
// holding those same pixels. The user picks the file in the native save dialog; the
// backend writes it.

import { failureText } from '../state/backend';
import type { Size } from './viewport';

/**
 * Performance marks around an export's steps, read by benchmarks in the real window:
 * drawing the SVG into the canvas, encoding the PNG or PDF, and writing the bytes.
 */
export const EXPORT_DRAW_MEASURE = 'orvo:export-draw';
export const EXPORT_ENCODE_MEASURE = 'orvo:export-encode';
export const EXPORT_WRITE_MEASURE = 'orvo:export-write';

async function timed<T>(name: string, step: () => Promise<T>): Promise<T> {
  const start = performance.now();
  try {
    return await step();
  } finally {
    performance.measure(name, { start, end: performance.now() });
  }
}

export type ExportFormat = 'png' | 'pdf';

export const EXPORT_PIXELS_PER_UNIT = 2;

/** The largest canvas the web view draws and encodes: each side, and the area. */
export const MAX_CANVAS_SIDE = 16384;
export const MAX_CANVAS_AREA = 16384 * 16384;

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface SaveFileOptions {
  title: string;
  defaultPath: string;
  filters: FileFilter[];
}

/** The native save dialog: resolves with the chosen path, or null when cancelled. */
export type SaveFileDialog = (options: SaveFileOptions) => Promise<string | null>;

/** What an export needs from the window around it. */
export interface ExportHost {
  saveFile: SaveFileDialog;
  /** Writes the bytes to the path (the backend's `file_write_binary`); rejects with its text. */
  writeBinary(path: string, data: Uint8Array): Promise<void>;
  /** Shows a failure in the window's error notice. */
  reportError(text: string): void;
  /** Set while the bytes are made and written; the Export button is disabled meanwhile. */
  setExporting(on: boolean): void;
}

export type BytesMaker = (format: ExportFormat, svg: string) => Promise<Uint8Array>;

export function saveOptions(format: ExportFormat, tabName: string): SaveFileOptions {
  const upper = format.toUpperCase();
  return {
    title: `Export ${upper}`,
    defaultPath: `${tabName}.${format}`,
    filters: [{ name: upper, extensions: [format] }],
  };
}

/**
 * Exports the drawing `svg` (null when the render failed: nothing to export) of the tab
 * named `tabName`. Never rejects: failures go to `host.reportError`.
 */
export async function exportDiagram(
  format: ExportFormat,
  svg: string | null,
  tabName: string,
  host: ExportHost,
  makeBytes: BytesMaker = diagramBytes,
): Promise<void> {
  if (svg === null) return;
  let path: string | null;
  try {
    path = await host.saveFile(saveOptions(format, tabName));
  } catch (e) {
    host.reportError('Export failed: ' + failureText(e));
    return;
  }
  if (path === null || path === '') return;
  host.setExporting(true);
  try {
    const bytes = await makeBytes(format, svg);
    await timed(EXPORT_WRITE_MEASURE, () => host.writeBinary(path, bytes));
  } catch (e) {
    host.reportError('Export failed: ' + failureText(e));
  } finally {
    host.setExporting(false);
  }
}

export function diagramBytes(format: ExportFormat, svg: string): Promise<Uint8Array> {
  return format === 'png' ? rasterizeSvgToPng(svg, EXPORT_PIXELS_PER_UNIT) : svgToPdf(svg);
}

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

/** Draws the SVG into a canvas at `scale` px per unit (less when too large) over the root background. */
function drawSvg(svg: string, scale: number): Promise<HTMLCanvasElement> {
  return timed(EXPORT_DRAW_MEASURE, () => drawSvgNow(svg, scale));
}

async function drawSvgNow(svg: string, scale: number): Promise<HTMLCanvasElement> {
  const image = await loadSvgImage(substituteThemeVariables(svg));
  const plan = rasterPlan(exportSize(svg), scale);
  const canvas = document.createElement('canvas');
  canvas.width = plan.width;
  canvas.height = plan.height;
  const context = canvas.getContext('2d');
  if (context === null) throw new Error('Canvas 2D context unavailable');
  context.fillStyle = rootVariable('--color-bg') || '#ffffff';
  context.fillRect(0, 0, plan.width, plan.height);
  context.drawImage(image, 0, 0, plan.width, plan.height);
  return canvas;
}

export async function rasterizeSvgToPng(svg: string, scale: number): Promise<Uint8Array> {
  const canvas = await drawSvg(svg, scale);
  return timed(EXPORT_ENCODE_MEASURE, async () => pngWithRows(await deflatedPixels(canvas, true)));
}

/**
 * Opaque 8-bit RGB pixels, zlib-compressed: rows of pixels for a PDF image, or rows each led by
 * its filter type (0, none) for a PNG image.
 */
export interface DeflatedRgb {
  width: number;
  height: number;
  data: Uint8Array;
}

/** Bytes of RGBA read from the canvas at a time. */
const STRIP_BYTES = 16 << 20;

/**
 * RGB rows out of `rows` rows of RGBA `width` pixels wide, leaving out the alpha channel (the
 * canvas is opaque: drawn over the background); with `filterBytes`, each row starts with a 0.
 */
export function rgbRows(
  rgba: Uint8Array | Uint8ClampedArray,
  width: number,
  rows: number,
  filterBytes: boolean,
): Uint8Array<ArrayBuffer> {
  const lead = filterBytes ? 1 : 0;
  const rgb = new Uint8Array(rows * (lead + width * 3));
  let j = 0;
  for (let row = 0; row < rows; row++) {
    j += lead;
    const end = (row + 1) * width * 4;
    for (let i = row * width * 4; i < end; i += 4, j += 3) {
      rgb[j] = rgba[i]!;
      rgb[j + 1] = rgba[i + 1]!;
      rgb[j + 2] = rgba[i + 2]!;
    }
  }
  return rgb;
}

/**
 * The canvas's pixels as compressed RGB rows, read in strips so a large canvas never needs a
 * second full copy. Compressing natively this way is about twice as fast as the web view's PNG
 * encoder on a large canvas.
 */
async function deflatedPixels(
  canvas: HTMLCanvasElement,
  filterBytes = false,
): Promise<DeflatedRgb> {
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
      rgbRows(context.getImageData(0, top, width, rows).data, width, rows, filterBytes),
    );
  }
  await writer.close();
  return { width, height, data: new Uint8Array(await compressed) };
}

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

/** The CRC-32 of the bytes, as PNG chunks carry it. */
function crc32(bytes: Uint8Array, crc = 0xffffffff): number {
  for (let i = 0; i < bytes.length; i++) crc = CRC_TABLE[(crc ^ bytes[i]!) & 0xff]! ^ (crc >>> 8);
  return crc;
}

/** Bytes of compressed pixels per IDAT chunk. */
const IDAT_BYTES = 1 << 20;

/** A PNG file of 8-bit RGB (colour type 2) holding the compressed, filtered rows. */
export function pngWithRows(image: DeflatedRgb): Uint8Array {
  const chunks: Uint8Array[] = [Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])];
  const chunk = (type: string, data: Uint8Array) => {
    const head = new Uint8Array(8);
    const view = new DataView(head.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; i++) head[4 + i] = type.charCodeAt(i);
    const tail = new Uint8Array(4);
    new DataView(tail.buffer).setUint32(
      0,
      (crc32(data, crc32(head.subarray(4))) ^ 0xffffffff) >>> 0,
    );
    chunks.push(head, data, tail);
  };
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, image.width);
  view.setUint32(4, image.height);
  header.set([8, 2, 0, 0, 0], 8); // 8 bits, RGB, deflate, adaptive filtering, no interlace
  chunk('IHDR', header);
  let at = 0;
  do {
    chunk('IDAT', image.data.subarray(at, at + IDAT_BYTES));
    at += IDAT_BYTES;
  } while (at < image.data.length);
  chunk('IEND', new Uint8Array(0));
  const out = new Uint8Array(chunks.reduce((sum, c) => sum + c.length, 0));
  let offset = 0;
  for (const c of chunks) {
    out.set(c, offset);
    offset += c.length;
  }
  return out;
}

/** The largest page side a PDF reader accepts, in user units. */
export const MAX_PDF_PAGE_UNITS = 14400;

/**
 * A one-page PDF of `size` points showing the image over the whole page. A page larger
 * than readers accept is written in larger user units (the page's UserUnit), so its size
 * in points stays `size`.
 */
export async function pdfWithImage(image: DeflatedRgb, size: Size): Promise<Uint8Array> {
  const { jsPDF } = await import('jspdf');
  registerDeflatedRgb(jsPDF.API as unknown as ImageProcessors);
  const unit = Math.max(1, size.width / MAX_PDF_PAGE_UNITS, size.height / MAX_PDF_PAGE_UNITS);
  const width = Math.min(MAX_PDF_PAGE_UNITS, size.width / unit);
  const height = Math.min(MAX_PDF_PAGE_UNITS, size.height / unit);
  const doc = new jsPDF({
    unit: 'pt',
    format: [width, height],
    orientation: size.width >= size.height ? 'landscape' : 'portrait',
    userUnit: unit,
    compress: true,
  });
  pendingImage = image;
  try {
    doc.addImage(image.data, DEFLATED_RGB, 0, 0, width, height, 'diagram');
  } finally {
    pendingImage = null;
  }
  return new Uint8Array(doc.output('arraybuffer'));
}

export async function svgToPdf(svg: string): Promise<Uint8Array> {
  const canvas = await drawSvg(svg, EXPORT_PIXELS_PER_UNIT);
  return timed(EXPORT_ENCODE_MEASURE, async () =>
    pdfWithImage(await deflatedPixels(canvas), exportSize(svg)),
  );
}

// jsPDF's own PNG support decodes and re-compresses the whole image in script, which takes
// minutes for a large diagram. The pixels are compressed natively instead and handed to it
// through an image processor of its plugin interface, which embeds them as they are.
const DEFLATED_RGB = 'DEFLATEDRGB';
let pendingImage: DeflatedRgb | null = null;

type ImageProcessors = Record<string, unknown> & {
  __addimage__: { arrayBufferToBinaryString(data: Uint8Array): string };
};

function registerDeflatedRgb(api: ImageProcessors): void {
  if (api['process' + DEFLATED_RGB]) return;
  api['process' + DEFLATED_RGB] = function (_data: Uint8Array, index: number, alias: string) {
    const image = pendingImage;
    if (image === null) throw new Error('no image to embed');
    return {
      data: api.__addimage__.arrayBufferToBinaryString(image.data),
      width: image.width,
      height: image.height,
      colorSpace: 'DeviceRGB',
      bitsPerComponent: 8,
      filter: 'FlateDecode',
      index,
      alias,
    };
  };
}
