// @vitest-environment happy-dom
// The editor's side of the language help, in a real editor: what completion offers unasked and
// asked, where F12 leads, what F2 changes (and one undo takes back), and the lint's
// "did you mean" action. The analysis itself is the core's, tested with its own cases.
import { CompletionContext } from '@codemirror/autocomplete';
import { undo } from '@codemirror/commands';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { loadCore } from '../diagram/core';
import { setDiagramFiles } from './checks';
import { c4EditorExtensions, type EditorDocument } from './editor-setup';
import { completionSource, goToDefinition, hoverCard } from './language-features';
import { checkRanges } from './lint';
import { applyRename, idAt } from './rename';
import { hoverAt } from './analysis';
import { documentRef, toPosition } from './positions';

beforeAll(loadCore);
// Every editor is destroyed after its test, so no delayed lint runs once the page is gone.
const views: EditorView[] = [];
afterEach(() => {
  for (const view of views.splice(0)) view.destroy();
  setDiagramFiles(null);
});

const MODEL = [
  'person user "Customer" "" "Buys things"',
  'container api "Order API" "Go" "Takes orders"',
  'user -> api "orders"',
  'drilldown api -> api.c4',
];

/** An editor on the text, the cursor where "|" stands; `opened` collects followed files. */
function editorAt(marked: string, path: string | null = 'shop.c4') {
  const cursor = marked.indexOf('|');
  const doc = marked.replace('|', '');
  const opened: string[] = [];
  const document: EditorDocument = { path: () => path, openFile: (p) => void opened.push(p) };
  const view = new EditorView({
    state: EditorState.create({
      doc,
      selection: { anchor: cursor },
      extensions: c4EditorExtensions({
        document,
        findPanel: () => ({ dom: window.document.createElement('div') }),
        onUpdate: () => {},
      }),
    }),
  });
  views.push(view);
  return { view, opened, cursor };
}

function complete(marked: string, explicit: boolean) {
  const { view, cursor } = editorAt(marked);
  const result = completionSource(new CompletionContext(view.state, cursor, explicit));
  return result?.options.map((o) => `${o.type}:${o.label}${o.detail ? ` (${o.detail})` : ''}`);
}

describe('completion', () => {
  it.each<[string, string, boolean, string[] | undefined]>([
    [
      'ids after "-> ", unasked, each with its name',
      [...MODEL, 'api -> |'].join('\n'),
      false,
      ['element:user (Customer)', 'element:api (Order API)'],
    ],
    [
      'a word being typed narrows nothing here: the editor filters',
      [...MODEL, 'user -> a|'].join('\n'),
      false,
      ['element:user (Customer)', 'element:api (Order API)'],
    ],
    ['an empty line offers no keywords unasked', [...MODEL, '|'].join('\n'), false, undefined],
  ])('%s', (_case, text, explicit, expected) => {
    expect(complete(text, explicit)).toEqual(expected);
  });

  it('an empty line offers the statements when asked (Ctrl+Space)', () => {
    const offered = complete([...MODEL, '|'].join('\n'), true) ?? [];
    expect(offered).toEqual(
      expect.arrayContaining([
        'keyword:title (diagram title)',
        'type:container (element type)',
        'element:user (Customer)',
      ]),
    );
  });

  it('after "drilldown ID ->" offers the workspace diagrams relative to the file', () => {
    setDiagramFiles(['shop.c4', 'api.c4', 'docs/orders.c4']);
    const offered = complete([...MODEL.slice(0, 3), 'drilldown api -> |'].join('\n'), false);
    expect(offered?.map((o) => o.split(' ')[0])).toEqual(
      expect.arrayContaining(['file:api.c4', 'file:docs/orders.c4']),
    );
    expect(offered).not.toContain('file:shop.c4');
  });
});

describe('go to definition', () => {
  it.each<[string, string, string | null, string[]]>([
    ['an id in a relationship selects its declaration', 'user -> a|pi "orders"', 'api', []],
    ['an id on a drilldown line', 'drilldown ap|i -> api.c4', 'api', []],
    ['a drilldown target opens its file', 'drilldown api -> ap|i.c4', null, ['api.c4']],
    ['nothing on a label', 'user -> api "ord|ers"', null, []],
  ])('%s', (_case, line, selected, opened) => {
    const text = [...MODEL.slice(0, 3), line].join('\n');
    const { view, opened: followed, cursor } = editorAt(text);
    const found = goToDefinition(view, cursor);
    expect(found).toBe(selected !== null || opened.length > 0);
    const { from, to } = view.state.selection.main;
    if (selected !== null) {
      expect(view.state.sliceDoc(from, to)).toBe(selected);
      // The declaration's line, not the line of the click.
      expect(view.state.doc.lineAt(from).number).toBe(2);
    }
    expect(followed).toEqual(opened);
  });
});

describe('rename', () => {
  it('renames every place in one change that one undo takes back', () => {
    const text = [...MODEL, 'api -> us|er "notifies"'].join('\n');
    const { view, cursor } = editorAt(text);
    const request = idAt(view.state, cursor);
    expect(request && view.state.sliceDoc(request.from, request.to)).toBe('user');
    expect(applyRename(view, request!, 'buyer')).toBeNull();
    expect(view.state.doc.toString()).toBe(
      [
        'person buyer "Customer" "" "Buys things"',
        'container api "Order API" "Go" "Takes orders"',
        'buyer -> api "orders"',
        'drilldown api -> api.c4',
        'api -> buyer "notifies"',
      ].join('\n'),
    );
    undo(view);
    expect(view.state.doc.toString()).toBe(text.replace('|', ''));
  });

  it('refuses an id that is taken, and changes nothing', () => {
    const { view, cursor } = editorAt([...MODEL, 'api -> us|er "x"'].join('\n'));
    const before = view.state.doc.toString();
    expect(applyRename(view, idAt(view.state, cursor)!, 'api')).toMatch(/api/);
    expect(view.state.doc.toString()).toBe(before);
  });

  it('finds no id on a keyword', () => {
    const { view, cursor } = editorAt('per|son user "U"');
    expect(idAt(view.state, cursor)).toBeNull();
  });
});

describe('hover', () => {
  it('shows type, id, name, technology, description and the drilldown', () => {
    const { view, cursor } = editorAt(
      [...MODEL.slice(0, 2), 'user -> a|pi "x"', MODEL[3]].join('\n'),
    );
    const info = hoverAt(documentRef(view.state), toPosition(view.state.doc, cursor))!;
    const card = hoverCard(info);
    expect([...card.querySelectorAll('div')].map((d) => d.textContent)).toEqual([
      'containerapi',
      'container',
      'api',
      'Order API',
      '[Go]',
      'Takes orders',
      'drilldown → api.c4',
    ]);
  });
});

describe('lint of the checks', () => {
  it('flags a mistyped id and offers the id it probably meant', () => {
    const { view } = editorAt([...MODEL, '|usr -> api "x"'].join('\n'));
    const [finding] = checkRanges(view.state);
    expect(finding).toMatchObject({ severity: 'warning', message: expect.stringContaining('usr') });
    expect(view.state.sliceDoc(finding!.from, finding!.to)).toBe('usr');
    const action = finding!.actions![0]!;
    expect(action.name).toBe('Change to "user"');
    action.apply(view, finding!.from, finding!.to);
    expect(view.state.doc.line(5).text).toBe('user -> api "x"');
  });

  it('flags a drilldown to a diagram the workspace does not hold', () => {
    setDiagramFiles(['shop.c4']);
    const { view } = editorAt([...MODEL.slice(0, 3), '|drilldown api -> api.c4'].join('\n'));
    expect(checkRanges(view.state).map((f) => view.state.sliceDoc(f.from, f.to))).toEqual([
      'api.c4',
    ]);
  });
});
