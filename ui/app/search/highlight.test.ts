import { expect, test } from 'vitest';
import { highlightParts } from './highlight';

test.each([
  [
    'the match at its column',
    'container api "API"',
    11,
    'api',
    false,
    ['container ', 'api', ' "API"'],
  ],
  [
    'case-insensitive keeps the line as written',
    'person User',
    8,
    'user',
    false,
    ['person ', 'User', ''],
  ],
  ['columns count characters, not UTF-16 units', '🙂 é x', 5, 'x', true, ['🙂 é ', 'x', '']],
  [
    'a column that does not hold the query falls back to the first occurrence',
    'a b a',
    9,
    'a',
    true,
    ['', 'a', ' b a'],
  ],
  [
    'a match cut off by the preview limit is not highlighted',
    'abc…',
    3,
    'cd',
    true,
    ['abc…', '', ''],
  ],
  ['no query', 'abc', 1, '', false, ['abc', '', '']],
])('%s', (_name, preview, column, query, caseSensitive, parts) => {
  const p = highlightParts(preview, column, query, caseSensitive);
  expect([p.before, p.match, p.after]).toEqual(parts);
});
