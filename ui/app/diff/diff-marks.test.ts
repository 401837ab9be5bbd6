import { describe, expect, test } from 'vitest';
import { emptyModel, type DiagramElement, type DiagramModel } from '../../dsl/model';
import { changeSummary, elementChanges, markSvgElements, sharedFit } from './diff-marks';

function model(elements: Partial<DiagramElement>[], drilldowns: [string, string][] = []) {
  const m: DiagramModel = emptyModel();
  for (const e of elements) {
    m.elements.set(e.id!, {
      type: 'container',
      name: e.id!,
      technology: '',
      description: '',
      parent: null,
      isBoundary: false,
      ...e,
    } as DiagramElement);
  }
  m.drilldowns = new Map(drilldowns);
  return m;
}

describe('elementChanges', () => {
  test('added, removed and changed, each side marked with what it shows', () => {
    const head = model([{ id: 'api' }, { id: 'db' }, { id: 'old' }, { id: 'web', name: 'Web' }]);
    const work = model([
      { id: 'api' },
      { id: 'db', technology: 'Postgres' },
      { id: 'new' },
      {
        id: 'web',
        name: 'Web',
      },
    ]);
    const changes = elementChanges(head, work);
    expect([...changes.head]).toEqual([
      ['db', 'changed'],
      ['old', 'removed'],
    ]);
    expect([...changes.work]).toEqual([
      ['db', 'changed'],
      ['new', 'added'],
    ]);
  });

  test.each([
    ['its type', { type: 'database' }],
    ['its description', { description: 'Stores orders' }],
    ['its boundary', { parent: 'shop' }],
  ] as const)('a change of %s counts', (_what, change) => {
    const changes = elementChanges(model([{ id: 'x' }]), model([{ id: 'x', ...change }]));
    expect(changes.work.get('x')).toBe('changed');
  });

  test('a new drilldown target counts; a side without a diagram marks nothing', () => {
    const head = model([{ id: 'x' }]);
    expect(elementChanges(head, model([{ id: 'x' }], [['x', 'x.c4']])).work.get('x')).toBe(
      'changed',
    );
    expect(elementChanges(null, head)).toEqual({ head: new Map(), work: new Map() });
  });
});

test('markSvgElements adds the class to the marked nodes only, ids compared as written', () => {
  const svg =
    '<g class="node node-container" data-id="a&amp;b">\n<rect/></g>' +
    '<g class="node node-person drillable" data-id="u" data-drill="u.c4"></g>' +
    '<g class="node node-container" data-id="same"></g>';
  const marked = markSvgElements(
    svg,
    new Map([
      ['a&b', 'added'],
      ['u', 'changed'],
    ]),
  );
  expect(marked).toBe(
    '<g class="node node-container diff-added" data-id="a&amp;b">\n<rect/></g>' +
      '<g class="node node-person drillable diff-changed" data-id="u" data-drill="u.c4"></g>' +
      '<g class="node node-container" data-id="same"></g>',
  );
});

test('changeSummary counts in a fixed order', () => {
  expect(
    changeSummary(
      new Map([
        ['a', 'changed'],
        ['b', 'added'],
        ['c', 'added'],
      ]),
    ),
  ).toBe('2 added, 1 changed');
  expect(changeSummary(new Map())).toBe('');
});

test.each([
  // column width, drawing widths → scale
  [400, [800, 200], 0.5], // the wider drawing fits
  [400, [300, 200], 1], // never enlarged
  [0, [800], 1], // no width yet
  [400, [0, 0], 1], // nothing drawn
])('sharedFit(%f, %o) = %f', (column, widths, scale) => {
  expect(sharedFit(column, widths)).toBe(scale);
});
