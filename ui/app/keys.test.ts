import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { harness, openWorkspace, ROOT, type Harness } from '../state/testing/harness';
import { globalKeyAction, handleGlobalKey, mouseButtonAction, type KeyPress } from './keys';

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

const press = (spec: string): KeyPress => {
  const [keys, handled] = spec.split(' ');
  const parts = keys!.split('+');
  const key = parts.pop()!;
  return {
    key: key === 'Esc' ? 'Escape' : key,
    ctrlKey: parts.includes('Ctrl'),
    metaKey: parts.includes('Meta'),
    shiftKey: parts.includes('Shift'),
    altKey: parts.includes('Alt'),
    defaultPrevented: handled === 'handled',
  };
};

type Setup =
  | 'none'
  | 'folder'
  | 'document'
  | 'diff'
  | 'single-with-history'
  | 'single-no-history'
  | 'drilled'
  | 'drilled-and-back';

async function setup(kind: Setup): Promise<Harness> {
  const h = harness({ 'a.c4': 'title A\n', 'b.c4': 'title B\n' });
  h.backend.repoRoot = ROOT;
  if (kind === 'none') return h;
  await openWorkspace(h, ...(kind === 'folder' ? [] : ['a.c4']));
  if (kind === 'diff') await h.workspace.openDiff(`${ROOT}/a.c4`, 'a');
  if (kind.startsWith('single')) {
    await h.workspace.enableSingleTabMode();
    if (kind === 'single-with-history') await h.workspace.drilldown(`${ROOT}/b.c4`, 'b');
  }
  if (kind.startsWith('drilled')) await h.workspace.followDrillLink(h.workspace.active!, 'b.c4');
  if (kind === 'drilled-and-back') await h.workspace.drillStep(-1);
  return h;
}

describe('globalKeyAction', () => {
  test.each<[string, Setup, string | null]>([
    ['Ctrl+s', 'document', 'save'],
    ['Meta+s', 'document', 'save'],
    ['Ctrl+S', 'document', 'save'],
    ['Ctrl+Shift+S', 'document', 'save'],
    ['s', 'document', null],
    ['Ctrl+s', 'diff', null],
    ['Ctrl+s', 'folder', null],
    ['Ctrl+Shift+F', 'folder', 'search'],
    ['Meta+Shift+f', 'folder', 'search'],
    ['Ctrl+f', 'folder', null],
    ['Ctrl+Shift+F', 'none', null],
    ['Esc', 'single-with-history', 'drill-up'],
    // Handled by the focused element (the editor collapsing its selection): not a shortcut.
    ['Esc handled', 'single-with-history', null],
    ['Ctrl+s handled', 'document', null],
    ['Esc', 'single-no-history', null],
    ['Esc', 'document', null],
    ['Ctrl+z', 'document', null],
    ['Alt+ArrowLeft', 'drilled', 'back'],
    ['Alt+ArrowRight', 'drilled', null],
    ['Alt+ArrowRight', 'drilled-and-back', 'forward'],
    ['Alt+ArrowLeft', 'drilled-and-back', null],
    ['Alt+ArrowLeft', 'single-with-history', 'back'],
    ['Alt+ArrowLeft', 'document', null],
    ['Ctrl+Alt+ArrowLeft', 'drilled', null],
    ['ArrowLeft', 'drilled', null],
  ])('%s with %s → %s', async (keys, kind, action) => {
    const h = await setup(kind);
    expect(globalKeyAction(press(keys), h)).toBe(action);
  });
});

function event(keys: string) {
  return {
    ...press(keys),
    preventDefault: vi.fn(),
    stopPropagation: vi.fn(),
  };
}

test('Ctrl+S writes the active document at once, and the key goes no further', async () => {
  const h = await setup('document');
  h.workspace.updateSource(`${ROOT}/a.c4`, 'title Edited\n');
  const e = event('Ctrl+s');
  expect(handleGlobalKey(e, h)).toBe(true);
  await vi.advanceTimersByTimeAsync(0);
  expect(h.backend.read(`${ROOT}/a.c4`)).toBe('title Edited\n');
  expect([e.preventDefault, e.stopPropagation].map((f) => f.mock.calls.length)).toEqual([1, 1]);
});

test('Ctrl+S on a diff tab is left alone', async () => {
  const h = await setup('diff');
  const e = event('Ctrl+s');
  expect(handleGlobalKey(e, h)).toBe(false);
  expect(e.preventDefault).not.toHaveBeenCalled();
});

test('Ctrl+Shift+F opens the search panel and keeps it open', async () => {
  const h = await setup('folder');
  handleGlobalKey(event('Ctrl+Shift+F'), h);
  expect(h.search.active).toBe(true);
  handleGlobalKey(event('Ctrl+Shift+F'), h);
  expect(h.search.active).toBe(true);
});

test('Esc in single-tab mode goes back once per drilldown, then does nothing', async () => {
  const h = await setup('single-with-history');
  await h.workspace.drilldown(`${ROOT}/a.c4`, 'a');
  expect(h.workspace.active?.history).toHaveLength(2);
  for (let i = 0; i < 2; i++) {
    expect(handleGlobalKey(event('Esc'), h)).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
  }
  expect(h.workspace.activeTabPath).toBe(`${ROOT}/a.c4`);
  expect(handleGlobalKey(event('Esc'), h)).toBe(false);
});

test('Alt+Left the editor already took (a move by syntax) does not go back', async () => {
  const h = await setup('drilled');
  expect(globalKeyAction({ ...press('Alt+ArrowLeft'), defaultPrevented: true }, h)).toBeNull();
});

test('the mouse’s back and forward buttons go along the drill path', async () => {
  const h = await setup('drilled');
  expect([3, 4, 0, 1].map((b) => mouseButtonAction(b, h))).toEqual(['back', null, null, null]);
  await h.workspace.drillStep(-1);
  expect([3, 4].map((b) => mouseButtonAction(b, h))).toEqual([null, 'forward']);
});
