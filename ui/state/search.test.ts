import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SearchHit } from './types';
import { groupHits } from './search.svelte';
import { harness, ROOT, settle, type Harness } from './testing/harness';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

async function open(): Promise<Harness> {
  const h = harness({
    'a.c4': 'person User\nsystem Api\nsystem Web "the api"\n',
    'docs/b.c4': 'container API\n',
  });
  await h.workspace.openFolder(ROOT);
  h.search.toggle();
  return h;
}

function type(h: Harness, query: string) {
  h.search.setQuery(query);
}

const searches = (h: Harness) => h.backend.callsOf('files_search').map((c) => c.args);

describe('SearchStore', () => {
  it('typing five letters quickly sends one search, 250 ms after the last letter', async () => {
    const h = await open();
    for (const q of ['a', 'ap', 'api', 'api ', 'api x']) {
      type(h, q);
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(h.search.loading).toBe(true);
    await vi.advanceTimersByTimeAsync(149);
    expect(searches(h)).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(searches(h)).toEqual([{ root: ROOT, query: 'api x', caseSensitive: false }]);
    expect(h.search.loading).toBe(false);
  });

  it('sends a query with its surrounding blanks, and one of blanks only not at all', async () => {
    const h = await open();
    type(h, '   ');
    await vi.advanceTimersByTimeAsync(1000);
    expect(searches(h)).toEqual([]);
    expect(h.search.loading).toBe(false);
    type(h, ' api ');
    await vi.advanceTimersByTimeAsync(250);
    expect(searches(h).map((s) => s.query)).toEqual([' api ']);
  });

  it('deleting the query clears the list at once and cancels the scheduled search', async () => {
    const h = await open();
    type(h, 'api');
    await vi.advanceTimersByTimeAsync(250);
    expect(h.search.results.length).toBeGreaterThan(0);
    type(h, 'apix');
    type(h, '');
    expect([h.search.results, h.search.loading, h.search.error]).toEqual([[], false, null]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(searches(h)).toHaveLength(1);
  });

  it.each([
    ['an answer', undefined],
    ['a failure', 'io error reading C:/ws/docs: denied'],
  ])(
    '%s to an older query arriving after a newer search started is dropped',
    async (_case, failure) => {
      const h = await open();
      if (failure) h.backend.failNext('files_search', failure);
      const older = h.backend.hold('files_search');
      type(h, 'user');
      await vi.advanceTimersByTimeAsync(250);
      type(h, 'container');
      const run = h.search.run();
      expect(h.search.inflight).toBe(2);
      older.release();
      await run;
      await settle();
      expect(h.search.results.map((r) => r.preview)).toEqual(['container API']);
      expect(h.search.error).toBeNull();
    },
  );

  it('a failure that counts shows its text in place of the results; the next search clears it', async () => {
    const h = await open();
    type(h, 'api');
    await vi.advanceTimersByTimeAsync(250);
    h.backend.failNext('files_search', 'path is not a directory: C:/ws');
    type(h, 'web');
    await vi.advanceTimersByTimeAsync(250);
    expect([h.search.error, h.search.results, h.search.loading]).toEqual([
      'path is not a directory: C:/ws',
      [],
      false,
    ]);
    type(h, 'user');
    await vi.advanceTimersByTimeAsync(250);
    expect(h.search.error).toBeNull();
  });

  it('flipping the case setting runs the same query again with the new setting', async () => {
    const h = await open();
    type(h, 'API');
    await vi.advanceTimersByTimeAsync(250);
    expect(h.search.results).toHaveLength(3);
    h.search.setCaseSensitive(true);
    await vi.advanceTimersByTimeAsync(250);
    expect(searches(h).at(-1)).toEqual({ root: ROOT, query: 'API', caseSensitive: true });
    expect(h.search.results.map((r) => r.relative_path)).toEqual(['docs/b.c4']);
  });

  it('without a workspace a search yields nothing and sends no request', async () => {
    const h = harness();
    h.search.toggle();
    type(h, 'api');
    await vi.advanceTimersByTimeAsync(250);
    expect(h.backend.calls).toEqual([]);
    expect([h.search.results, h.search.loading]).toEqual([[], false]);
  });

  it('closing and reopening shows an empty box; a search due when it closed never runs', async () => {
    const h = await open();
    type(h, 'api');
    await vi.advanceTimersByTimeAsync(250);
    type(h, 'web');
    h.search.toggle();
    expect([h.search.active, h.search.query, h.search.results, h.search.error]).toEqual([
      false,
      '',
      [],
      null,
    ]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(searches(h)).toHaveLength(1);
    h.search.toggle();
    expect(h.search.active).toBe(true);
  });

  it('groups hits by file in the order of their first hits', () => {
    const hit = (path: string, line: number): SearchHit => ({
      path: `${ROOT}/${path}`,
      relative_path: path,
      line,
      column: 1,
      preview: `line ${line}`,
    });
    const hits = [hit('a.c4', 1), hit('b.c4', 4), hit('a.c4', 2), hit('a.c4', 9)];
    expect(
      groupHits(hits).map((g) => [g.relative_path, g.path, g.hits.map((x) => x.line)]),
    ).toEqual([
      ['a.c4', `${ROOT}/a.c4`, [1, 2, 9]],
      ['b.c4', `${ROOT}/b.c4`, [4]],
    ]);
  });
});
