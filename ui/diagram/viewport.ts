// Zoom and pan of the diagram preview as plain functions over immutable records: the view
// keeps one Viewport and replaces it on every zoom, pan, fit or reset.

export const MIN_ZOOM = 0.1;
export const MAX_ZOOM = 10;
export const ZOOM_STEP = 1.2;
/** Space kept free around a fitted drawing, in px (half on each side). */
export const FIT_INSET = 16;

export interface Viewport {
  zoom: number;
  /** Offset of the drawing's top left corner from the container's top left, in px. */
  panX: number;
  panY: number;
}

export interface Size {
  width: number;
  height: number;
}

export const INITIAL_VIEWPORT: Viewport = { zoom: 1, panX: 0, panY: 0 };

const VIEW_BOX = /viewBox="0 0 (\d+(?:\.\d+)?) (\d+(?:\.\d+)?)"/;

/** The drawing's size from its viewBox; 0 × 0 when there is no drawing or no readable box. */
export function svgSize(svg: string | null): Size {
  const match = svg === null ? null : VIEW_BOX.exec(svg);
  if (!match) return { width: 0, height: 0 };
  return { width: Number(match[1]), height: Number(match[2]) };
}

export function clampZoom(zoom: number): number {
  return Math.max(MIN_ZOOM, Math.min(MAX_ZOOM, zoom));
}

/** The zoom that shows the whole drawing inside the pane; 1 while either size is unknown. */
export function fitZoom(pane: Size, svg: Size): number {
  if (pane.width <= 0 || pane.height <= 0 || svg.width <= 0 || svg.height <= 0) return 1;
  return clampZoom(
    Math.min((pane.width - FIT_INSET) / svg.width, (pane.height - FIT_INSET) / svg.height),
  );
}

/** Centres the drawing at the viewport's zoom; unchanged without a drawing. */
export function centre(view: Viewport, pane: Size, svg: Size): Viewport {
  if (svg.width <= 0 || svg.height <= 0) return view;
  return {
    zoom: view.zoom,
    panX: (pane.width - svg.width * view.zoom) / 2,
    panY: (pane.height - svg.height * view.zoom) / 2,
  };
}

/**
 * The zoom a document is first shown at: its `scale` line ("150%") when it has one, else
 * fitted to the pane but never enlarged beyond 100 % (a diagram of two boxes is not blown
 * up to fill the pane); centred either way.
 */
export function initialView(scale: string | null, pane: Size, svg: Size): Viewport {
  const percent = scale === null ? NaN : Number.parseFloat(scale);
  const zoom = Number.isFinite(percent)
    ? clampZoom(percent / 100)
    : Math.min(1, fitZoom(pane, svg));
  return centre({ zoom, panX: 0, panY: 0 }, pane, svg);
}

/**
 * The view that follows the drawing: the initial view, again each time the pane or the
 * drawing changes size, until the user zooms or pans (`following` false). Null while there
 * is nothing to follow: a hidden (0 × 0) pane, no drawing, or a view the user has taken.
 */
export function followedView(
  following: boolean,
  scale: string | null,
  pane: Size,
  svg: Size,
): Viewport | null {
  if (!following || pane.width <= 0 || pane.height <= 0) return null;
  if (svg.width <= 0 || svg.height <= 0) return null;
  return initialView(scale, pane, svg);
}

/** Zooms by `factor` keeping the drawing point under (x, y) (container coordinates) in place. */
export function zoomAt(view: Viewport, factor: number, x: number, y: number): Viewport {
  const zoom = clampZoom(view.zoom * factor);
  const r = zoom / view.zoom;
  return { zoom, panX: x - (x - view.panX) * r, panY: y - (y - view.panY) * r };
}

export function zoomIn(view: Viewport, pane: Size): Viewport {
  return zoomAt(view, ZOOM_STEP, pane.width / 2, pane.height / 2);
}

export function zoomOut(view: Viewport, pane: Size): Viewport {
  return zoomAt(view, 1 / ZOOM_STEP, pane.width / 2, pane.height / 2);
}

export function resetView(pane: Size, svg: Size): Viewport {
  return centre({ zoom: 1, panX: 0, panY: 0 }, pane, svg);
}

export function fitView(pane: Size, svg: Size): Viewport {
  return centre({ zoom: fitZoom(pane, svg), panX: 0, panY: 0 }, pane, svg);
}

export function panBy(view: Viewport, dx: number, dy: number): Viewport {
  return { zoom: view.zoom, panX: view.panX + dx, panY: view.panY + dy };
}

/** The toolbar's zoom text, "50%". */
export function zoomLabel(zoom: number): string {
  return `${Math.round(zoom * 100)}%`;
}

/** One wheel event is one zoom step: in when it scrolls up, out otherwise. */
export function wheelFactor(deltaY: number): number {
  return deltaY < 0 ? ZOOM_STEP : 1 / ZOOM_STEP;
}
