import { describe, expect, it } from 'vitest';
import { changeBetween } from './text-change';

const apply = (text: string, c: { from: number; to: number; insert: string }) =>
  text.slice(0, c.from) + c.insert + text.slice(c.to);

describe('changeBetween', () => {
  it.each([
    // before, after → the change
    ['title A\n', 'title A\n', null],
    ['title A\n', 'title B\n', { from: 6, to: 7, insert: 'B' }],
    ['a\nb\n', 'x\na\nb\n', { from: 0, to: 0, insert: 'x\n' }],
    ['a\nb\n', 'a\nb\nc\n', { from: 4, to: 4, insert: 'c\n' }],
    ['a\nb\nc\n', 'a\nc\n', { from: 2, to: 4, insert: '' }],
    ['aa', 'aaa', { from: 2, to: 2, insert: 'a' }],
    ['', 'new', { from: 0, to: 0, insert: 'new' }],
    ['old', '', { from: 0, to: 3, insert: '' }],
    // Two characters of two code units that share their first: replaced whole.
    ['x😀y', 'x😁y', { from: 1, to: 3, insert: '😁' }],
  ])('%j → %j', (before, after, change) => {
    const got = changeBetween(before, after);
    expect(got).toEqual(change);
    if (got) expect(apply(before, got)).toBe(after);
  });
});
