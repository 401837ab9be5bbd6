// An export from the window: the user picks the file in the native save dialog; a PDF or PNG is
// drawn by the backend (the same drawing as `orvo render`) and written by it; an SVG, and a PDF
// or PNG where the backend cannot draw, is made in the page and its bytes written by the backend. A
// success is announced with the path; a failure goes to the error notice.

import { failureText } from '../state/backend';

export type ExportFormat = 'png' | 'pdf' | 'svg';
/** The menu's formats, in its order. */
export const EXPORT_FORMATS: readonly ExportFormat[] = ['png', 'pdf', 'svg'];

import type { ExportBackground } from '../state/export-background.svelte';
export type { ExportBackground };

/** The export menu's background choices, in its order. */
export const EXPORT_BACKGROUNDS: readonly {
  value: ExportBackground;
  label: string;
  tooltip: string;
}[] = [
  {
    value: 'theme',
    label: 'Default',
    tooltip: "Export over the diagram's own light grey background (#ddd)",
  },
  { value: 'white', label: 'White', tooltip: 'Export over a white background' },
  {
    value: 'transparent',
    label: 'Transparent',
    tooltip: 'Export without a background, for slides and dark pages',
  },
];

/**
 * Performance marks around an export's steps, read by benchmarks in the real window: the
 * picture drawn (by the backend, which writes it too, or into the page's canvas), the page's
 * PNG or PDF encoding, and the page's bytes written.
 */
export const EXPORT_DRAW_MEASURE = 'orvo:export-draw';
export const EXPORT_ENCODE_MEASURE = 'orvo:export-encode';
export const EXPORT_WRITE_MEASURE = 'orvo:export-write';

export async function timed<T>(name: string, step: () => Promise<T>): Promise<T> {
  const start = performance.now();
  try {
    return await step();
  } finally {
    performance.measure(name, { start, end: performance.now() });
  }
}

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

/** One export: the diagram's text, what to make of it, and the tab's name for the file. */
export interface ExportRequest {
  format: ExportFormat;
  background: ExportBackground;
  source: string;
  tabName: string;
}

/** What an export needs from the window around it. */
export interface ExportHost {
  saveFile: SaveFileDialog;
  /**
   * The backend draws the picture of `source` and writes it to `path` (`diagram_export`);
   * rejects with its text, which says "not available in this build" where it cannot draw.
   */
  drawPicture(
    path: string,
    source: string,
    format: ExportFormat,
    background: ExportBackground,
  ): Promise<void>;
  /** Writes the bytes to the path (`file_write_binary`); rejects with its text. */
  writeBinary(path: string, data: Uint8Array): Promise<void>;
  /** Shows a failure in the window's error notice. */
  reportError(text: string): void;
  /** Announces the written file. */
  reportExported(path: string): void;
  /** Set while the picture is made and written; the Export button is disabled meanwhile. */
  setExporting(on: boolean): void;
}

/** The page's own drawing: the SVG for documents, and PNG or PDF bytes made from it. */
export interface PagePictures {
  /** The picture's SVG document; throws the render's error text. */
  svg(source: string, background: ExportBackground): string;
  bytes(format: 'png' | 'pdf', svg: string, background: ExportBackground): Promise<Uint8Array>;
}

/** The backend's refusal where it has no drawing of its own (the page draws instead). */
const BACKEND_CANNOT_DRAW = /not available in this build/;

export function saveOptions(format: ExportFormat, tabName: string): SaveFileOptions {
  const upper = format.toUpperCase();
  return {
    title: `Export ${upper}`,
    defaultPath: `${tabName}.${format}`,
    filters: [{ name: upper, extensions: [format] }],
  };
}

/** Runs one export. Never rejects: failures go to `host.reportError`. */
export async function exportDiagram(
  request: ExportRequest,
  host: ExportHost,
  page: PagePictures,
): Promise<void> {
  let path: string | null;
  try {
    path = await host.saveFile(saveOptions(request.format, request.tabName));
  } catch (e) {
    host.reportError('Export failed: ' + failureText(e));
    return;
  }
  if (path === null || path === '') return;
  host.setExporting(true);
  try {
    await makeAndWrite(request, path, host, page);
    host.reportExported(path);
  } catch (e) {
    host.reportError('Export failed: ' + failureText(e));
  } finally {
    host.setExporting(false);
  }
}

async function makeAndWrite(
  request: ExportRequest,
  path: string,
  host: ExportHost,
  page: PagePictures,
): Promise<void> {
  const { format, source, background } = request;
  // A PDF is drawn by the backend as vectors with its texts as text, a PNG by the backend's
  // rasteriser, which draws and compresses in bands on two threads: a few times faster than
  // the page's canvas and its encoder, and at more pixels where the canvas would be too small.
  if (format !== 'svg') {
    try {
      await timed(EXPORT_DRAW_MEASURE, () => host.drawPicture(path, source, format, background));
      return;
    } catch (e) {
      if (!BACKEND_CANNOT_DRAW.test(failureText(e))) throw e;
    }
  }
  const svg = page.svg(source, background);
  const bytes =
    format === 'svg' ? new TextEncoder().encode(svg) : await page.bytes(format, svg, background);
  await timed(EXPORT_WRITE_MEASURE, () => host.writeBinary(path, bytes));
}
