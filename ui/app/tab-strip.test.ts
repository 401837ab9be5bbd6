import { expect, test } from 'vitest';
import { pageScroll, stripOverflow } from './tab-strip';

test.each([
  // scrollLeft, clientWidth, scrollWidth → before, after
  [0, 500, 500, false, false], // everything fits
  [0, 500, 900, false, true], // at the start of a long strip
  [200, 500, 900, true, true], // in the middle
  [400, 500, 900, true, false], // at the end
  [399.5, 500, 900, true, false], // fractional scroll at the end
  [0.5, 500, 500.5, false, false], // rounding is not overflow
])('scroll %f in %f of %f → before %s, after %s', (left, client, width, before, after) => {
  expect(stripOverflow(left, client, width)).toEqual({ before, after });
});

test('an arrow pages by most of the strip and never before its start', () => {
  expect(pageScroll(0, 500, 1)).toBe(400);
  expect(pageScroll(100, 500, -1)).toBe(0);
});
