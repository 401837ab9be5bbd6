// Text search across the workspace's .c4 files, 250 ms after the last keystroke.

import { failureText } from './backend';
import type { Commands } from './commands';
import type { SearchHit } from './types';

export const SEARCH_DELAY_MS = 250;

export interface SearchGroup {
  path: string;
  relative_path: string;
  hits: SearchHit[];
}

export class SearchStore {
  active = $state(false);
  query = $state('');
  caseSensitive = $state(false);
  results = $state.raw<SearchHit[]>([]);
  loading = $state(false);
  error = $state<string | null>(null);
  timer: ReturnType<typeof setTimeout> | null = null;
  /** Number of the latest search started; answers to older ones are dropped. */
  inflight = 0;

  constructor(
    private readonly cmd: Commands,
    private readonly workspaceRoot: () => string | null,
  ) {}

  schedule(): void {
    this.#cancel();
    if (this.query.trim() === '') {
      this.results = [];
      this.loading = false;
      this.error = null;
      return;
    }
    this.loading = true;
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.run();
    }, SEARCH_DELAY_MS);
  }

  async run(): Promise<void> {
    const root = this.workspaceRoot();
    if (root === null) {
      this.results = [];
      this.loading = false;
      return;
    }
    const ticket = ++this.inflight;
    const query = this.query;
    const caseSensitive = this.caseSensitive;
    try {
      const hits = await this.cmd.filesSearch(root, query, caseSensitive);
      if (ticket !== this.inflight) return;
      this.results = hits;
      this.error = null;
    } catch (e) {
      if (ticket !== this.inflight) return;
      this.error = failureText(e);
      this.results = [];
    }
    this.loading = false;
  }

  toggle(): void {
    this.active = !this.active;
    if (this.active) return;
    this.query = '';
    this.results = [];
    this.error = null;
    this.#cancel();
  }

  grouped(): SearchGroup[] {
    const groups: SearchGroup[] = [];
    const byPath = new Map<string, SearchGroup>();
    for (const hit of this.results) {
      let group = byPath.get(hit.path);
      if (!group) {
        group = { path: hit.path, relative_path: hit.relative_path, hits: [] };
        byPath.set(hit.path, group);
        groups.push(group);
      }
      group.hits.push(hit);
    }
    return groups;
  }

  #cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}
