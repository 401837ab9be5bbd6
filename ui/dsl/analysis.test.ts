// The language analysis of the WebAssembly core against the table of cases that the C++
// tests run against the native build of the same core.
import { beforeAll, describe, expect, it } from 'vitest';
import table from '../../tests/cases/language.json';
import { loadCore } from '../diagram/core';
import {
  checkDocument,
  completeAt,
  definitionAt,
  documentLinks,
  documentSymbols,
  drilldownsTo,
  hoverAt,
  referencesAt,
  relinkDrilldowns,
  renameAt,
  setWorkspaceFiles,
  type DocumentRef,
  type LanguageDiagnostic,
  type TextPosition,
  type TextRange,
} from './analysis';

interface CaseContext {
  path?: string;
  files?: string[];
}

function marked(lines: string[]): { text: string; cursor: TextPosition } {
  let cursor: TextPosition = { line: 1, column: 1 };
  const text = lines
    .map((line, i) => {
      const bar = line.indexOf('|');
      if (bar < 0) return line;
      cursor = { line: i + 1, column: bar + 1 };
      return line.slice(0, bar) + line.slice(bar + 1);
    })
    .join('\n');
  return { text, cursor };
}

const describeRange = (r: TextRange) => `${r.line}:${r.column}-${r.endLine}:${r.endColumn}`;

function describeDiagnostic(d: LanguageDiagnostic): string {
  let out = `${describeRange(d)} ${d.severity} ${d.code}: ${d.message}`;
  if (d.suggestion !== undefined) out += ` => ${d.suggestion}`;
  if (d.related !== undefined) out += ` @ ${describeRange(d.related)}`;
  return out;
}

function documentOf(c: CaseContext, text: string): DocumentRef {
  setWorkspaceFiles(c.files ?? null);
  return { text, path: c.path ?? null };
}

beforeAll(loadCore);

describe('language cases shared with the native core', () => {
  it.each(table.checks.map((c) => [c.name, c] as const))('checks: %s', (_, c) => {
    const doc = documentOf(c, marked(c.text).text);
    const got = checkDocument(doc, { unrelatedElements: 'unrelated' in c && c.unrelated });
    expect(got.map(describeDiagnostic)).toEqual(c.expect);
  });

  it.each(table.completion.map((c) => [c.name, c] as const))('completion: %s', (_, c) => {
    const { text, cursor } = marked(c.text);
    const completion = completeAt(documentOf(c, text), cursor);
    expect(completion.items.map((i) => `${i.kind}:${i.label}`)).toEqual(c.expect);
    const details: Partial<Record<string, string>> = ('details' in c ? c.details : undefined) ?? {};
    for (const item of completion.items)
      if (item.label in details) expect(item.detail).toBe(details[item.label]);
    if ('range' in c) expect(describeRange(completion.range)).toBe(c.range);
  });

  it.each(table.definition.map((c) => [c.name, c] as const))('definition: %s', (_, c) => {
    const { text, cursor } = marked(c.text);
    const found = definitionAt(documentOf(c, text), cursor);
    const got =
      found === null
        ? null
        : found.kind === 'file'
          ? `file:${found.path}`
          : describeRange(found.range);
    expect(got).toEqual(c.expect);
  });

  it.each(table.rename.map((c) => [c.name, c] as const))('rename: %s', (_, c) => {
    const { text, cursor } = marked(c.text);
    const result = renameAt(documentOf({}, text), cursor, c.newId);
    if ('error' in result) {
      expect(result).toEqual(c.expect);
    } else {
      for (const e of result.edits) expect(e.newText).toBe(c.newId);
      expect(result.edits.map((e) => describeRange(e.range))).toEqual(c.expect);
    }
  });

  it.each(table.relink.map((c) => [c.name, c] as const))('relink: %s', (_, c) => {
    const doc = { text: marked(c.text).text, path: c.oldPath };
    const moves = c.moves.map(([from, to]) => ({ from, to }));
    const edits = relinkDrilldowns(doc, c.newPath, moves);
    expect(edits.map((e) => `${describeRange(e.range)} ${e.newText}`)).toEqual(c.expect);
  });
});

describe('the analysis wrapper', () => {
  const text = [
    'boundary backend "Backend" {',
    '  container api "Order API" "Go" "Takes orders"',
    '}',
    'person user "Customer"',
    'user -> api "orders"',
    'drilldown api -> api.c4',
  ].join('\n');
  const doc: DocumentRef = { text, path: 'shop/context.c4' };

  it('hovers an id with its element and drilldown', () => {
    setWorkspaceFiles(['shop/context.c4', 'shop/api.c4']);
    expect(hoverAt(doc, { line: 5, column: 10 })).toEqual({
      range: { line: 5, column: 9, endLine: 5, endColumn: 12 },
      element: {
        id: 'api',
        type: 'container',
        name: 'Order API',
        technology: 'Go',
        description: 'Takes orders',
        parent: 'backend',
        isBoundary: false,
      },
      drilldown: 'api.c4',
    });
    expect(hoverAt(doc, { line: 5, column: 15 })).toBeNull();
  });

  it('nests symbols inside their boundary, which reaches its closing brace', () => {
    const symbols = documentSymbols(doc);
    expect(symbols.map((s) => [s.id, s.type, s.name, describeRange(s.range)])).toEqual([
      ['backend', 'boundary', 'Backend', '1:1-3:2'],
      ['user', 'person', 'Customer', '4:1-4:23'],
    ]);
    expect(symbols[0].children.map((s) => [s.id, describeRange(s.selection)])).toEqual([
      ['api', '2:13-2:16'],
    ]);
  });

  it('lists drilldown links resolved in the workspace, and those to one file', () => {
    expect(documentLinks(doc)).toEqual([
      {
        range: { line: 6, column: 18, endLine: 6, endColumn: 24 },
        target: 'api.c4',
        path: 'shop/api.c4',
      },
    ]);
    expect(drilldownsTo(doc, 'shop/api.c4')).toHaveLength(1);
    expect(drilldownsTo(doc, 'api.c4')).toHaveLength(0);
  });

  it('finds every reference of an id, and answers for a changed text at once', () => {
    expect(referencesAt(doc, { line: 2, column: 14 }).map(describeRange)).toEqual([
      '2:13-2:16',
      '5:9-5:12',
      '6:11-6:14',
    ]);
    const edited = { ...doc, text: text.replace('user -> api', 'user -> apx') };
    expect(checkDocument(edited).map((d) => d.code)).toEqual(['unknown-element']);
    expect(checkDocument(doc)).toEqual([]);
  });
});
