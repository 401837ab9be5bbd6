// The page's own pictures for an export, where the backend cannot draw: the SVG for
// documents from the diagram core, and PNG or PDF bytes drawn from it in a canvas.

import { renderExportSvg } from './core';
import type { PagePictures } from './export-flow';
import { svgToPdf } from './export-pdf';
import { rasterizeSvgToPng } from './export-png';
import { EXPORT_PIXELS_PER_UNIT } from './export-raster';

/** A PDF page image is opaque: a transparent picture lies on white paper. */
const PAPER = '#ffffff';

export const pagePictures: PagePictures = {
  svg: (source, background) => renderExportSvg(source, background),
  bytes: (format, svg) =>
    format === 'png' ? rasterizeSvgToPng(svg, EXPORT_PIXELS_PER_UNIT) : svgToPdf(svg, PAPER),
};
