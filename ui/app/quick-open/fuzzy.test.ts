// Quick open's matching: which files a few typed letters find, and in which order.
import { describe, expect, it } from 'vitest';
import type { DiagramFile } from '../workspace-files';
import { fuzzyMatch, highlightRuns, rankFiles } from './fuzzy';

const file = (relative: string): DiagramFile => ({
  relative,
  absolute: '/ws/' + relative,
  name: relative.slice(relative.lastIndexOf('/') + 1).replace(/\.c4$/, ''),
});

const files = [
  'online-shop.c4',
  'api.c4',
  'services/order-service.c4',
  'services/payments/api-gateway.c4',
  'docs/overview.c4',
  'archive/old-shop-api.c4',
].map(file);

const ranked = (query: string) => rankFiles(query, files).map((r) => r.file.relative);

describe('fuzzyMatch', () => {
  it.each<[string, string, number[] | null]>([
    ['letters in order, case ignored', 'OS', [0, 7]],
    ['a run of letters', 'shop', [7, 8, 9, 10]],
    ['blanks in the query are ignored', 'on shop', [0, 1, 7, 8, 9, 10]],
    ['letters out of order do not match', 'po', null],
    ['a query longer than the text', 'online-shop.c4x', null],
    ['the empty query matches everything', '', []],
  ])('%s', (_case, query, positions) => {
    expect(fuzzyMatch(query, 'online-shop.c4')?.positions ?? null).toEqual(positions);
  });

  it('prefers the starts of words to letters inside them', () => {
    // "os" at the start of "order" and "service", not the "o" and "s" of "order"'s middle.
    expect(fuzzyMatch('os', 'order-service.c4')?.positions).toEqual([0, 6]);
  });
});

describe('rankFiles', () => {
  it.each<[string, string, string[]]>([
    [
      'the name over its folders',
      'api',
      ['api.c4', 'services/payments/api-gateway.c4', 'archive/old-shop-api.c4'],
    ],
    [
      'initials of words first, scattered letters after',
      'osv',
      ['services/order-service.c4', 'docs/overview.c4'],
    ],
    ['a folder and a name', 'serv/pay', ['services/payments/api-gateway.c4']],
    ['nothing that matches', 'zzz', []],
  ])('%s', (_case, query, expected) => {
    expect(ranked(query)).toEqual(expected);
  });

  it('lists every file in tree order for an empty query, up to the limit', () => {
    expect(ranked('')).toEqual(files.map((f) => f.relative));
    expect(rankFiles('', files, 2)).toHaveLength(2);
  });
});

describe('highlightRuns', () => {
  it('cuts a text into matched and unmatched runs, positions counted from an offset', () => {
    expect(highlightRuns('shop.c4', [7, 8], 6)).toEqual([
      { text: 's', hit: false },
      { text: 'ho', hit: true },
      { text: 'p.c4', hit: false },
    ]);
  });
});
