// What the workspace pane shows of a document tab.

import { ChoiceStore } from './choice.svelte';

export type ViewMode = 'code' | 'split' | 'diagram';

export class ViewModeStore extends ChoiceStore<ViewMode> {
  constructor() {
    super(['code', 'split', 'diagram'], 'split');
  }
}
