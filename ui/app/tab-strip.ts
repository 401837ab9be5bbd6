// The tab strip scrolls sideways when its tabs do not fit: which of its ends hide tabs.

export interface StripOverflow {
  /** Tabs lie hidden before the first one in view. */
  before: boolean;
  /** Tabs lie hidden after the last one in view. */
  after: boolean;
}

/** From the strip's scroll position and sizes; a pixel of rounding is no overflow. */
export function stripOverflow(
  scrollLeft: number,
  clientWidth: number,
  scrollWidth: number,
): StripOverflow {
  return { before: scrollLeft > 1, after: scrollLeft + clientWidth < scrollWidth - 1 };
}

/** The scroll position after one press of an end's arrow: most of a strip's width. */
export function pageScroll(scrollLeft: number, clientWidth: number, direction: -1 | 1): number {
  return Math.max(0, scrollLeft + direction * Math.max(1, clientWidth * 0.8));
}
