import { describe, expect, test } from 'vitest';
import { revealScrollTop, uniformRows, visibleRows, type RowBox } from './virtual-rows';

describe('visibleRows', () => {
  const twenty = uniformRows(20);
  // rows: 10, 30, 10, 30 … px high
  const mixedBoxes: RowBox[] = [];
  for (let i = 0, top = 0; i < 100; i++) {
    const height = i % 2 === 0 ? 10 : 30;
    mixedBoxes.push({ top, height });
    top += height;
  }
  const mixed = (i: number) => mixedBoxes[i]!;

  test.each([
    // count, box, scrollTop, viewHeight, overscan → first, last, offset
    ['top of a long list', 1000, twenty, 0, 100, 0, 0, 6, 0],
    ['middle, a row cut at the top', 1000, twenty, 205, 100, 0, 10, 16, 200],
    ['overscan on both sides', 1000, twenty, 400, 100, 40, 18, 28, 360],
    ['end of the list', 10, twenty, 150, 100, 0, 7, 10, 140],
    ['rows of two heights', 100, mixed, 45, 40, 0, 2, 5, 40],
    ['an empty list', 0, twenty, 0, 100, 0, 0, 0, 0],
  ] as const)('%s', (_, count, box, top, height, overscan, first, last, offset) => {
    expect(visibleRows(count, box, top, height, overscan)).toEqual({ first, last, offset });
  });

  test('a view not laid out yet draws a screenful, not nothing', () => {
    expect(visibleRows(1000, twenty, 0, 0, 0).last).toBeGreaterThan(30);
  });
});

describe('revealScrollTop', () => {
  test.each([
    ['already in view', { top: 40, height: 20 }, 0, 100, 0, 0],
    ['above the view: its top at the top', { top: 40, height: 20 }, 50, 100, 0, 40],
    ['below the view: its bottom at the bottom', { top: 200, height: 20 }, 0, 100, 0, 120],
    ['below, with room kept under it', { top: 200, height: 20 }, 0, 100, 6, 126],
  ] as const)('%s', (_, row, scrollTop, viewHeight, margin, expected) => {
    expect(revealScrollTop(row, scrollTop, viewHeight, margin)).toBe(expected);
  });
});
