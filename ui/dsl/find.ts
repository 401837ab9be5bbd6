// Find and replace in the open document: CodeMirror's search, with a panel of our own (given
// by the page) and two ways in: Ctrl+F opens it for finding, Ctrl+H with the replace row.
import {
  findNext,
  findPrevious,
  openSearchPanel,
  search,
  searchPanelOpen,
  selectNextOccurrence,
  selectSelectionMatches,
  closeSearchPanel,
  type SearchQuery,
} from '@codemirror/search';
import { type EditorState, type Extension, StateEffect, StateField } from '@codemirror/state';
import type { Command, EditorView, KeyBinding, Panel } from '@codemirror/view';

/** Shows or hides the replace row of the find panel. */
export const showReplace = StateEffect.define<boolean>();

/** Whether the find panel shows its replace row. */
export const replaceShown = StateField.define<boolean>({
  create: () => false,
  update(value, tr) {
    for (const effect of tr.effects) if (effect.is(showReplace)) value = effect.value;
    return value;
  },
});

/**
 * Opens the panel (or focuses its find field). Opening for replace shows the replace row;
 * opening for finding hides it only when the panel was closed, so Ctrl+F in an open
 * find-and-replace panel keeps the row.
 */
function openFind(replace: boolean): Command {
  return (view) => {
    const open = searchPanelOpen(view.state);
    const next = replace || (open && view.state.field(replaceShown));
    if (next !== view.state.field(replaceShown)) view.dispatch({ effects: showReplace.of(next) });
    return openSearchPanel(view);
  };
}

export const openFindPanel = openFind(false);
export const openReplacePanel = openFind(true);

export const findKeymap: readonly KeyBinding[] = [
  { key: 'Mod-f', run: openFindPanel, scope: 'editor search-panel', preventDefault: true },
  { key: 'Mod-h', run: openReplacePanel, scope: 'editor search-panel', preventDefault: true },
  {
    key: 'F3',
    run: findNext,
    shift: findPrevious,
    scope: 'editor search-panel',
    preventDefault: true,
  },
  {
    key: 'Mod-g',
    run: findNext,
    shift: findPrevious,
    scope: 'editor search-panel',
    preventDefault: true,
  },
  { key: 'Escape', run: closeSearchPanel, scope: 'editor search-panel' },
  { key: 'Mod-Shift-l', run: selectSelectionMatches },
  { key: 'Mod-d', run: selectNextOccurrence, preventDefault: true },
];

/** Search with the page's panel, on top of the editor. */
export function findAndReplace(createPanel: (view: EditorView) => Panel): Extension {
  return [replaceShown, search({ top: true, createPanel })];
}

/** More matches than this are shown as "9999+". */
export const MATCH_COUNT_LIMIT = 9999;

export interface MatchCount {
  /** How many matches the document holds, at most the limit. */
  total: number;
  /** 1-based number of the match that the selection covers exactly, or 0. */
  current: number;
  /** The document holds more matches than the limit. */
  more: boolean;
}

/** Counts the query's matches and finds which of them is selected. */
export function countMatches(
  state: EditorState,
  query: SearchQuery,
  limit = MATCH_COUNT_LIMIT,
): MatchCount {
  if (!query.valid) return { total: 0, current: 0, more: false };
  const { from, to } = state.selection.main;
  const cursor = query.getCursor(state);
  let total = 0;
  let current = 0;
  for (let next = cursor.next(); !next.done; next = cursor.next()) {
    if (total === limit) return { total, current, more: true };
    total++;
    if (next.value.from === from && next.value.to === to) current = total;
  }
  return { total, current, more: false };
}

/** "3 of 12", "No results", "12 of 9999+". */
export function matchCountText(count: MatchCount): string {
  if (count.total === 0) return 'No results';
  const total = count.more ? `${count.total}+` : String(count.total);
  return count.current > 0 ? `${count.current} of ${total}` : `${total} found`;
}
