import { beforeAll, describe, expect, it } from 'vitest';
import { loadCore } from '../diagram/core';
import { parseDiagram } from './parser';

describe('parseDiagram before the core is loaded', () => {
  it('throws instead of returning an empty model', () => {
    expect(() => parseDiagram('person u "U"')).toThrow('Diagram core is not loaded');
  });
});

describe('parseDiagram', () => {
  beforeAll(loadCore);

  it('gives the default model for an empty text', () => {
    const model = parseDiagram('');
    expect(model).toEqual({
      title: '',
      direction: 'TB',
      scale: null,
      elements: new Map(),
      relationships: [],
      drilldowns: new Map(),
      diagnostics: [],
    });
  });

  it('keeps elements in first-definition order as a Map, a redefinition in place', () => {
    const model = parseDiagram(
      [
        'boundary b "B" {',
        '  container c "C" "Go" "does things"',
        '}',
        'person p "P"',
        'container c "C2"',
        'scale 75%',
      ].join('\n'),
    );
    expect([...model.elements.keys()]).toEqual(['b', 'c', 'p']);
    expect(model.elements.get('c')).toEqual({
      id: 'c',
      type: 'container',
      name: 'C2',
      technology: '',
      description: '',
      parent: null,
      isBoundary: false,
    });
    expect(model.elements.get('b')?.isBoundary).toBe(true);
    expect(model.scale).toBe('75%');
    expect(model.diagnostics).toEqual([
      { severity: 'warning', line: 5, column: 1, message: 'element id "c" redefined' },
    ]);
  });

  it('maps drilldowns with the last target winning, ids that look like numbers included', () => {
    const model = parseDiagram(
      ['drilldown api -> a.c4', 'drilldown 7 -> seven.c4', 'drilldown api -> b/"q".c4'].join('\n'),
    );
    expect(model.drilldowns).toBeInstanceOf(Map);
    expect(model.drilldowns.get('api')).toBe('b/"q".c4');
    expect(model.drilldowns.get('7')).toBe('seven.c4');
    expect(model.drilldowns.size).toBe(2);
  });

  it('carries relationships and diagnostics field for field', () => {
    const model = parseDiagram('a -> b "calls" "gRPC" ASYNC\n    foo\ndirection left');
    expect(model.relationships).toEqual([
      { from: 'a', to: 'b', label: 'calls', technology: 'gRPC', style: 'dashed' },
    ]);
    expect(model.diagnostics).toEqual([
      { severity: 'warning', line: 2, column: 5, message: 'unrecognized line: foo' },
      {
        severity: 'error',
        line: 3,
        column: 1,
        message: 'unknown direction "left"; expected one of LR, TB, RL, BT',
      },
    ]);
  });

  it('passes non-ASCII text through the module unchanged', () => {
    const cases = [
      'Заказы',
      'Ωμέγα & <co>',
      '注文サービス',
      'rocket \u{1F680} launch',
      'tab\there', // a control character inside quotes
    ];
    for (const name of cases) {
      const model = parseDiagram(`title ${name}\ncontainer x "${name}" "${name}"`);
      expect(model.title).toBe(name);
      expect(model.elements.get('x')?.name).toBe(name);
      expect(model.elements.get('x')?.technology).toBe(name);
    }
  });

  it('turns a lone surrogate into U+FFFD instead of failing', () => {
    const model = parseDiagram('person u "a\uD800b"');
    expect(model.elements.get('u')?.name).toBe('a\uFFFDb');
  });
});
