// The find bar as a CodeMirror panel: a Svelte component mounted into the panel's element,
// fed with the query, the match count and the replace switch after each editor update.
import { getSearchQuery, type SearchQuery } from '@codemirror/search';
import type { EditorView, Panel, ViewUpdate } from '@codemirror/view';
import { mount, unmount } from 'svelte';
import { countMatches, replaceShown, type MatchCount } from '../../dsl/find';
import FindPanel from './FindPanel.svelte';

export class FindPanelState {
  query = $state.raw<SearchQuery>(null!);
  count = $state.raw<MatchCount>({ total: 0, current: 0, more: false });
  replace = $state(false);

  constructor(view: EditorView) {
    this.read(view);
  }

  read(view: EditorView): void {
    const state = view.state;
    const query = getSearchQuery(state);
    if (!this.query || !query.eq(this.query)) this.query = query;
    const count = countMatches(state, query);
    const last = this.count;
    if (count.total !== last.total || count.current !== last.current || count.more !== last.more)
      this.count = count;
    this.replace = state.field(replaceShown, false) ?? false;
  }
}

export function createFindPanel(view: EditorView): Panel {
  const dom = document.createElement('div');
  const panel = new FindPanelState(view);
  let component: ReturnType<typeof mount> | null = null;
  return {
    dom,
    top: false,
    mount() {
      component = mount(FindPanel, { target: dom, props: { view, panel } });
    },
    update(update: ViewUpdate) {
      panel.read(update.view);
    },
    destroy() {
      if (component) void unmount(component);
      component = null;
    },
  };
}
