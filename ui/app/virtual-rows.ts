// Long lists draw only the rows in view (the file tree, the search results): which rows
// those are, where the drawn block starts, and how far to scroll to bring a row into view.
// Rows may differ in height; each knows its own top and height.

/** The UI's root size in px; the theme's scale is built on it. */
export const ROOT_PX = 13;
/** The spacing step of the theme's scale (a quarter of the root size). */
export const SPACE_PX = ROOT_PX / 4;

/** Drawn beyond each edge of the view, so a fast scroll shows no gap. */
export const OVERSCAN_PX = 160;
/** Assumed view height before the first layout (and where layout does not run). */
export const FALLBACK_VIEW_HEIGHT = 800;

export interface RowBox {
  top: number;
  height: number;
}

/** The rows to draw: indices first (inclusive) to last (exclusive), and the first one's top. */
export interface RowWindow {
  first: number;
  last: number;
  offset: number;
}

/** Index of the first row whose bottom lies below `y`; `count` when none does. */
function rowBelow(count: number, box: (i: number) => RowBox, y: number): number {
  let lo = 0;
  let hi = count;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    const b = box(mid);
    if (b.top + b.height <= y) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * The rows that meet the view from `scrollTop` down `viewHeight` px (the fallback height
 * while it is 0), widened by the overscan on both sides. Rows are in order of their tops.
 */
export function visibleRows(
  count: number,
  box: (i: number) => RowBox,
  scrollTop: number,
  viewHeight: number,
  overscan = OVERSCAN_PX,
): RowWindow {
  const height = viewHeight > 0 ? viewHeight : FALLBACK_VIEW_HEIGHT;
  const first = rowBelow(count, box, scrollTop - overscan);
  const last = Math.min(count, rowBelow(count, box, scrollTop + height + overscan) + 1);
  return { first, last, offset: first < count ? box(first).top : 0 };
}

/** Rows of one height, as boxes. */
export function uniformRows(height: number): (i: number) => RowBox {
  return (i) => ({ top: i * height, height });
}

/**
 * The scroll position that shows the row whole, moving as little as possible; `margin` px
 * stay free below a row brought in from beneath.
 */
export function revealScrollTop(
  row: RowBox,
  scrollTop: number,
  viewHeight: number,
  margin = 0,
): number {
  const height = viewHeight > 0 ? viewHeight : FALLBACK_VIEW_HEIGHT;
  if (row.top < scrollTop) return row.top;
  if (row.top + row.height + margin > scrollTop + height) {
    return row.top + row.height + margin - height;
  }
  return scrollTop;
}
