// What the workspace pane shows of a document tab.

import { ChangeFeed } from './change-feed';

export type ViewMode = 'code' | 'split' | 'diagram';

const MODES: readonly string[] = ['code', 'split', 'diagram'];

export class ViewModeStore {
  readonly changes = new ChangeFeed<'current'>();
  #current = $state<ViewMode>('split');

  get current(): ViewMode {
    return this.#current;
  }

  /** Unknown values (a damaged state file, an old version's mode) are ignored. */
  set(value: unknown): void {
    if (typeof value !== 'string' || !MODES.includes(value) || value === this.#current) return;
    this.#current = value as ViewMode;
    this.changes.notify('current');
  }
}
