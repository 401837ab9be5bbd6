// @vitest-environment happy-dom
// The find bar's count of matches and the ways into it (Ctrl+F, Ctrl+H).
import { SearchQuery, searchPanelOpen } from '@codemirror/search';
import { EditorSelection, EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { describe, expect, it } from 'vitest';
import {
  countMatches,
  findAndReplace,
  matchCountText,
  openFindPanel,
  openReplacePanel,
  replaceShown,
} from './find';

/** A text whose selection is marked by [ and ] (or a cursor by |). */
function marked(text: string): EditorState {
  const from = text.search(/[[|]/);
  const plain = text.replace(/[[\]|]/g, '');
  const to = text.includes('[') ? text.indexOf(']') - 1 : from;
  return EditorState.create({ doc: plain, selection: EditorSelection.single(from, to) });
}

describe('countMatches', () => {
  it.each<[string, string, Partial<ConstructorParameters<typeof SearchQuery>[0]>, string]>([
    ['none', 'api -> db|', { search: 'web' }, 'No results'],
    ['none selected', 'api -> db\ndb -> api|', { search: 'api' }, '2 found'],
    ['the selected one', 'api -> db\ndb -> [api]', { search: 'api' }, '2 of 2'],
    ['case ignored by default', '[API] api Api', { search: 'api' }, '1 of 3'],
    ['case matched when asked', 'API [api] Api', { search: 'api', caseSensitive: true }, '1 of 1'],
    ['whole words only', 'api [api] apis', { search: 'api', wholeWord: true }, '2 of 2'],
    ['a regular expression', '[a1] b2 c', { search: '\\w\\d', regexp: true }, '1 of 2'],
    ['an invalid regular expression', 'a(b|', { search: '(', regexp: true }, 'No results'],
  ])('%s', (_case, text, spec, expected) => {
    const state = marked(text);
    expect(matchCountText(countMatches(state, new SearchQuery({ search: '', ...spec })))).toBe(
      expected,
    );
  });

  it('stops counting at the limit', () => {
    const count = countMatches(marked('|' + 'x '.repeat(20)), new SearchQuery({ search: 'x' }), 5);
    expect(count).toEqual({ total: 5, current: 0, more: true });
    expect(matchCountText({ total: 5, current: 2, more: true })).toBe('2 of 5+');
  });
});

describe('opening the find bar', () => {
  function view(): EditorView {
    const panel = () => ({ dom: document.createElement('div') });
    return new EditorView({
      state: EditorState.create({ doc: 'api -> db', extensions: findAndReplace(panel) }),
    });
  }

  it('Ctrl+F opens it without the replace row, Ctrl+H with it', () => {
    const v = view();
    openFindPanel(v);
    expect([searchPanelOpen(v.state), v.state.field(replaceShown)]).toEqual([true, false]);
    openReplacePanel(v);
    expect(v.state.field(replaceShown)).toBe(true);
  });

  it('Ctrl+F in an open find-and-replace bar keeps the replace row', () => {
    const v = view();
    openReplacePanel(v);
    openFindPanel(v);
    expect(v.state.field(replaceShown)).toBe(true);
  });
});
