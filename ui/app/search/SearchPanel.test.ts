// @vitest-environment happy-dom
import { cleanup, fireEvent, screen, within } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, expect, test, vi } from 'vitest';
import { harness, ROOT } from '../../state/testing/harness';
import { renderWithStores } from '../testing/render';
import SearchPanel from './SearchPanel.svelte';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

async function mount() {
  vi.useFakeTimers();
  const h = harness({
    'a.c4': 'title Orders\ncontainer api "Order API"\napi -> db "reads orders"\n',
    'sub/b.c4': 'person customer "Orders desk"\n',
  });
  await h.workspace.openFolder(ROOT);
  h.search.toggle();
  renderWithStores(SearchPanel, h);
  await tick();
  return h;
}

const box = () => screen.getByRole('textbox', { name: 'Search in workspace' }) as HTMLInputElement;

async function type(text: string) {
  await fireEvent.input(box(), { target: { value: text } });
}

test('the box takes the focus and the list hints until something is typed', async () => {
  await mount();
  expect(document.activeElement).toBe(box());
  expect(box().placeholder).toBe('Search in workspace…');
  expect(screen.getByText('Type to search across .c4 files.')).toBeTruthy();
});

test('typing searches 250 ms later; hits are grouped with counts and the match highlighted', async () => {
  const h = await mount();
  await type('order');
  expect(screen.getByText('searching…')).toBeTruthy();
  await vi.advanceTimersByTimeAsync(249);
  expect(h.backend.calls.filter((c) => c.command === 'files_search')).toHaveLength(0);
  await vi.advanceTimersByTimeAsync(1);
  await tick();
  const list = screen.getByRole('region', { name: 'Search results' });
  const headings = within(list).getAllByRole('heading');
  expect(headings.map((g) => g.textContent!.replace(/\s+/g, ''))).toEqual([
    'a.c4(3)',
    'sub/b.c4(1)',
  ]);
  const hits = within(list).getAllByRole('button').slice(0, 3);
  expect(hits.map((b) => [b.title, b.querySelector('mark')!.textContent])).toEqual([
    ['Line 1, col 7', 'Order'],
    ['Line 2, col 16', 'Order'],
    ['Line 3, col 18', 'order'],
  ]);

  await fireEvent.click(hits[1]!);
  await vi.advanceTimersByTimeAsync(0);
  expect(h.workspace.activeTabPath).toBe(`${ROOT}/a.c4`);
  expect(h.workspace.pendingGoto).toEqual({ path: `${ROOT}/a.c4`, line: 2 });
});

test('the case button flips and searches again; no hits read "no matches"', async () => {
  const h = await mount();
  await type('ORDER');
  await vi.advanceTimersByTimeAsync(250);
  await tick();
  expect(screen.getAllByRole('heading')).toHaveLength(2);
  const button = screen.getByRole('button', { name: 'Case sensitive: OFF' });
  expect(button.title).toBe('Case sensitive: OFF');
  await fireEvent.click(button);
  expect(button.getAttribute('aria-pressed')).toBe('true');
  expect(button.title).toBe('Case sensitive: ON');
  await vi.advanceTimersByTimeAsync(250);
  await tick();
  expect(h.backend.calls.filter((c) => c.command === 'files_search').at(-1)?.args).toMatchObject({
    query: 'ORDER',
    caseSensitive: true,
  });
  expect(screen.getByText('no matches')).toBeTruthy();
});

test('a failed search shows its text; Esc in the box closes the panel', async () => {
  const h = await mount();
  h.backend.failNext('files_search', 'path is not a directory: C:/ws');
  await type('x');
  await vi.advanceTimersByTimeAsync(250);
  await tick();
  expect(screen.getByRole('alert').textContent).toBe('path is not a directory: C:/ws');
  await fireEvent.keyDown(box(), { key: 'Escape' });
  expect(h.search.active).toBe(false);
  expect(h.search.query).toBe('');
});

test('500 hits draw only the rows in view; scrolling brings the last one in', async () => {
  vi.useFakeTimers();
  const lines = Array.from({ length: 500 }, (_, i) => `person p${i} "Person ${i}"`).join('\n');
  const h = harness({ 'many.c4': lines + '\n' });
  await h.workspace.openFolder(ROOT);
  h.search.toggle();
  renderWithStores(SearchPanel, h);
  await tick();
  await type('Person');
  await vi.advanceTimersByTimeAsync(250);
  await tick();
  expect(h.search.results).toHaveLength(500);
  const drawn = () => screen.getAllByRole('button').filter((b) => b.classList.contains('hit'));
  expect(drawn().length).toBeLessThan(100);
  const list = screen.getByRole('region', { name: 'Search results' });
  list.scrollTop = 19.5 + 499 * 16.25;
  await fireEvent.scroll(list);
  expect(drawn().at(-1)!.title).toBe('Line 500, col 1');
});
