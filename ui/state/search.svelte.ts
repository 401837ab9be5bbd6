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

/** Hits grouped by file, the files in the order of their first hits. */
export function groupHits(hits: readonly SearchHit[]): SearchGroup[] {
  const groups: SearchGroup[] = [];
  const byPath = new Map<string, SearchGroup>();
  for (const hit of hits) {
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

export class SearchStore {
  #active = $state(false);
  #query = $state('');
  #caseSensitive = $state(false);
  #results = $state.raw<SearchHit[]>([]);
  #loading = $state(false);
  #error = $state<string | null>(null);
  #timer: ReturnType<typeof setTimeout> | null = null;
  /** Number of the latest search started or cancelled; answers to older ones are dropped. */
  #ticket = 0;

  constructor(
    private readonly cmd: Commands,
    private readonly workspaceRoot: () => string | null,
  ) {}

  get active(): boolean {
    return this.#active;
  }
  get query(): string {
    return this.#query;
  }
  get caseSensitive(): boolean {
    return this.#caseSensitive;
  }
  get results(): SearchHit[] {
    return this.#results;
  }
  get loading(): boolean {
    return this.#loading;
  }
  get error(): string | null {
    return this.#error;
  }
  /** The number of the latest search started or cancelled. */
  get inflight(): number {
    return this.#ticket;
  }

  /** The search field changed: the search runs 250 ms after the last change. */
  setQuery(query: string): void {
    this.#query = query;
    this.schedule();
  }

  setCaseSensitive(caseSensitive: boolean): void {
    this.#caseSensitive = caseSensitive;
    this.schedule();
  }

  schedule(): void {
    this.#cancel();
    if (this.query.trim() === '') {
      // A search still under way must not bring its results back.
      this.#ticket++;
      this.#results = [];
      this.#loading = false;
      this.#error = null;
      return;
    }
    this.#loading = true;
    this.#timer = setTimeout(() => {
      this.#timer = null;
      void this.run();
    }, SEARCH_DELAY_MS);
  }

  async run(): Promise<void> {
    const root = this.workspaceRoot();
    if (root === null) {
      this.#results = [];
      this.#loading = false;
      return;
    }
    const ticket = ++this.#ticket;
    const query = this.query;
    const caseSensitive = this.caseSensitive;
    try {
      const hits = await this.cmd.filesSearch(root, query, caseSensitive);
      if (ticket !== this.#ticket) return;
      this.#results = hits;
      this.#error = null;
    } catch (e) {
      if (ticket !== this.#ticket) return;
      this.#error = failureText(e);
      this.#results = [];
    }
    this.#loading = false;
  }

  toggle(): void {
    this.#active = !this.#active;
    if (this.#active) return;
    this.#cancel();
    this.#ticket++;
    this.#query = '';
    this.#results = [];
    this.#loading = false;
    this.#error = null;
  }

  grouped(): SearchGroup[] {
    return groupHits(this.results);
  }

  #cancel(): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
  }
}
