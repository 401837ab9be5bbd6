// A PNG file written from compressed pixel rows, and the page's PNG of an SVG.

import { EXPORT_DRAW_MEASURE, EXPORT_ENCODE_MEASURE, timed } from './export-flow';
import { deflatedPixels, drawSvg, type DeflatedImage } from './export-raster';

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

/** A PNG file of 8-bit RGB or RGBA holding the compressed rows, each led by its filter byte. */
export function pngWithRows(image: DeflatedImage): Uint8Array {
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
  // 8 bits, RGB (2) or RGBA (6), deflate, adaptive filtering, no interlace
  header.set([8, image.alpha ? 6 : 2, 0, 0, 0], 8);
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

/** The SVG as a PNG at `scale` px per unit; transparent where the picture draws nothing. */
export async function rasterizeSvgToPng(svg: string, scale: number): Promise<Uint8Array> {
  const canvas = await timed(EXPORT_DRAW_MEASURE, () => drawSvg(svg, scale));
  return timed(EXPORT_ENCODE_MEASURE, async () =>
    pngWithRows(await deflatedPixels(canvas, { filterBytes: true, alpha: true })),
  );
}
