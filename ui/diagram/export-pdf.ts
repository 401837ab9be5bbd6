// The page's one-page PDF of an SVG: the picture's pixels on a page of its size in points.

import { EXPORT_DRAW_MEASURE, EXPORT_ENCODE_MEASURE, timed } from './export-flow';
import {
  deflatedPixels,
  drawSvg,
  EXPORT_PIXELS_PER_UNIT,
  exportSize,
  type DeflatedImage,
} from './export-raster';
import type { Size } from './viewport';

/** The largest page side a PDF reader accepts, in user units. */
export const MAX_PDF_PAGE_UNITS = 14400;

/**
 * Compressed RGB rows that carry their image's size, so that they reach the image processor
 * below as the argument jsPDF hands on (it passes byte arrays through unchanged).
 */
class DeflatedRgbData extends Uint8Array {
  // Views and copies made from it are plain byte arrays.
  static get [Symbol.species]() {
    return Uint8Array;
  }
  constructor(readonly image: DeflatedImage) {
    super(image.data.buffer as ArrayBuffer, image.data.byteOffset, image.data.byteLength);
  }
}

/**
 * A one-page PDF of `size` points showing the opaque RGB image over the whole page. A page
 * larger than readers accept is written in larger user units (the page's UserUnit), so its
 * size in points stays `size`.
 */
export async function pdfWithImage(image: DeflatedImage, size: Size): Promise<Uint8Array> {
  if (image.alpha) throw new Error('a PDF page image has no alpha channel');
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
  doc.addImage(new DeflatedRgbData(image), DEFLATED_RGB, 0, 0, width, height, 'diagram');
  return new Uint8Array(doc.output('arraybuffer'));
}

/** The SVG as a PDF page of its pixels, drawn over `underlay` (a page image is opaque). */
export async function svgToPdf(svg: string, underlay: string): Promise<Uint8Array> {
  const canvas = await timed(EXPORT_DRAW_MEASURE, () =>
    drawSvg(svg, EXPORT_PIXELS_PER_UNIT, underlay),
  );
  return timed(EXPORT_ENCODE_MEASURE, async () =>
    pdfWithImage(
      await deflatedPixels(canvas, { filterBytes: false, alpha: false }),
      exportSize(svg),
    ),
  );
}

// jsPDF's own PNG support decodes and re-compresses the whole image in script, which takes
// minutes for a large diagram. The pixels are compressed natively instead and handed to it
// through an image processor of its plugin interface, which embeds them as they are.
const DEFLATED_RGB = 'DEFLATEDRGB';

type ImageProcessors = Record<string, unknown> & {
  __addimage__: { arrayBufferToBinaryString(data: Uint8Array): string };
};

function registerDeflatedRgb(api: ImageProcessors): void {
  if (api['process' + DEFLATED_RGB]) return;
  api['process' + DEFLATED_RGB] = function (data: Uint8Array, index: number, alias: string) {
    if (!(data instanceof DeflatedRgbData)) throw new Error('no image to embed');
    return {
      data: api.__addimage__.arrayBufferToBinaryString(data),
      width: data.image.width,
      height: data.image.height,
      colorSpace: 'DeviceRGB',
      bitsPerComponent: 8,
      filter: 'FlateDecode',
      index,
      alias,
    };
  };
}
