import { EditorState, Text } from '@codemirror/state';
import { beforeAll, describe, expect, it } from 'vitest';
import { loadCore } from '../diagram/core';
import { checkRanges, lintRanges } from './lint';
import type { Diagnostic } from './model';
import { parseDiagram } from './parser';

// Lines: 1 'person u "U"' (0..12), 2 '  boundary b "B" {' (13..31), 3 'x' (32..33), 4 '' (34).
const doc = Text.of(['person u "U"', '  boundary b "B" {', 'x', '']);

describe('lint ranges', () => {
  it.each<[string, Pick<Diagnostic, 'line' | 'column'>, [number, number]]>([
    ['a whole line from column 1', { line: 1, column: 1 }, [0, 12]],
    ['from the statement start', { line: 2, column: 3 }, [15, 31]],
    ['a column at the line end', { line: 3, column: 2 }, [33, 33]],
    ['a column past the line end: empty at the end', { line: 3, column: 40 }, [33, 33]],
    ['the empty last line: empty at the text end', { line: 4, column: 1 }, [34, 34]],
    ['a line past the end: the last line', { line: 9, column: 1 }, [34, 34]],
    ['a line and column past the end', { line: 9, column: 7 }, [34, 34]],
  ])('%s', (_, at, [from, to]) => {
    const [range] = lintRanges(doc, [{ ...at, severity: 'warning', message: 'm' }]);
    expect(range).toEqual({ from, to, severity: 'warning', message: 'm' });
  });

  it('keeps order, severity and message of every diagnostic', () => {
    const ranges = lintRanges(doc, [
      { line: 2, column: 3, severity: 'error', message: 'first' },
      { line: 1, column: 1, severity: 'warning', message: 'second' },
    ]);
    expect(ranges.map((r) => [r.severity, r.message])).toEqual([
      ['error', 'first'],
      ['warning', 'second'],
    ]);
  });
});

describe('lint ranges of parsed text', () => {
  beforeAll(loadCore);

  it.each<[string, string, [string, number, number][]]>([
    ['an indented unknown line', '    foo\n', [['unrecognized line: foo', 4, 7]]],
    [
      'an unclosed boundary at the empty last line: a point at the end',
      'boundary b "B" {\n  person p "P"\n',
      [['unclosed boundary(ies): b', 32, 32]],
    ],
    [
      'an unclosed boundary without a final line feed',
      'boundary b "B" {',
      [['unclosed boundary(ies): b', 0, 16]],
    ],
    [
      'a tab counts as one column',
      'direction LR\n\tdirection left # no',
      [['unknown direction "left"; expected one of LR, TB, RL, BT', 14, 33]],
    ],
  ])('%s', (_, text, expected) => {
    const ranges = lintRanges(Text.of(text.split('\n')), parseDiagram(text).diagnostics);
    expect(ranges.map((r) => [r.message, r.from, r.to])).toEqual(expected);
  });
});

describe('lint of the core findings', () => {
  beforeAll(loadCore);

  it("reports a mistyped keyword once: the parser's text with the suggestion, on the word", () => {
    const ranges = checkRanges(EditorState.create({ doc: 'contianer api "API"\nfoo\n' }));
    expect(ranges.map((r) => [r.message, r.from, r.to, r.actions?.[0]?.name])).toEqual([
      [
        'unrecognized line: contianer api "API" \u2014 did you mean "container"?',
        0,
        9,
        'Change to "container"',
      ],
      ['unrecognized line: foo', 20, 23, undefined],
    ]);
  });
});
