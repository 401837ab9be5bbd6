import { expect, test } from 'vitest';
import { diffRowKind, diffRows, prefixSvgIds } from './diff-rows';

test.each([
  ['+++ b/api.c4', 'file'],
  ['--- a/api.c4', 'file'],
  ['---', 'file'],
  ['@@ -1,3 +1,4 @@', 'hunk'],
  ['+person admin "Admin"', 'added'],
  ['+', 'added'],
  ['-title Old', 'removed'],
  [' title Same', 'context'],
  ['diff --git a/api.c4 b/api.c4', 'context'],
  ['', 'context'],
  ['\\ No newline at end of file', 'context'],
])('%j is a %s row', (line, kind) => {
  expect(diffRowKind(line)).toBe(kind);
});

test('an empty line keeps its height as one blank', () => {
  expect(diffRows('-a\n\n+b')).toEqual([
    { text: '-a', kind: 'removed' },
    { text: ' ', kind: 'context' },
    { text: '+b', kind: 'added' },
  ]);
});

test('ids and the references to them get the prefix, other text stays', () => {
  const svg =
    '<svg><defs><marker id="c4-arrow"/></defs><g id="api" filter="url(#c4-shadow)">' +
    '<text>id="x" in text</text><use href="#c4-arrow"/><path marker-end="url(#c4-arrow)"/></g></svg>';
  expect(prefixSvgIds(svg, 'p-')).toBe(
    '<svg><defs><marker id="p-c4-arrow"/></defs><g id="p-api" filter="url(#p-c4-shadow)">' +
      '<text>id="x" in text</text><use href="#p-c4-arrow"/><path marker-end="url(#p-c4-arrow)"/></g></svg>',
  );
});
