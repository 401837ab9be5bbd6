import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { at, harness, openWorkspace, ROOT, settle, type Harness } from './testing/harness';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const files = { 'a.c4': 'A', 'b.c4': 'B', 'c.c4': 'C', 'd.c4': 'D' };

function shown(h: Harness) {
  return h.workspace.tabs.map((t) => `${t.name}${t.preview ? '*' : ''}`).join(' ');
}

describe('preview and pinned tabs', () => {
  it('a single click replaces the preview in place, a double click pins it, the next click adds a preview', async () => {
    const h = harness(files);
    await openWorkspace(h, 'd.c4');
    const ws = h.workspace;

    await ws.openFile(at('a.c4'), 'a');
    expect(shown(h)).toBe('d a*');
    await ws.openFile(at('b.c4'), 'b');
    expect(shown(h)).toBe('d b*');
    expect(ws.activeTabPath).toBe(at('b.c4'));
    ws.pinTab(at('b.c4'));
    await ws.openFile(at('c.c4'), 'c');
    expect(shown(h)).toBe('d b c*');
  });

  it.each([
    ['an open pinned tab with preview true is only selected', false, true, 'd a'],
    ["a preview tab's path opened pinned pins it in place", true, false, 'a d'],
    ['a preview tab opened as preview stays a preview', true, true, 'a* d'],
  ])('%s', async (_case, firstPreview, secondPreview, expected) => {
    const h = harness(files);
    await openWorkspace(h);
    const ws = h.workspace;
    await ws.openFile(at('a.c4'), 'a', { preview: firstPreview });
    await ws.openFile(at('d.c4'), 'd', { preview: false });
    if (!firstPreview) ws.moveTab(1, 0);

    await ws.openFile('C:\\ws\\a.c4', 'a', { preview: secondPreview });

    expect(shown(h)).toBe(expected);
    expect(ws.activeTabPath).toBe(at('a.c4'));
    expect(h.backend.callsOf('file_read')).toHaveLength(2);
  });

  it('two overlapping opens of one path end with one tab, pinned when either asked for it', async () => {
    const h = harness(files);
    await openWorkspace(h);
    const read = h.backend.hold('file_read');

    const click = h.workspace.openFile(at('a.c4'), 'a', { preview: true });
    const dblclick = h.workspace.openFile(at('a.c4'), 'a', { preview: false });
    read.release();
    await Promise.all([click, dblclick]);

    expect(shown(h)).toBe('a');
  });

  it('a failed read shows the failure and changes no tab', async () => {
    const h = harness(files);
    await openWorkspace(h, 'a.c4');
    await h.workspace.openFile(at('gone.c4'), 'gone');
    expect(h.workspace.error).toBe(
      `io error reading ${at('gone.c4')}: No such file or directory (os error 2)`,
    );
    expect(shown(h)).toBe('a');
    expect(h.workspace.activeTabPath).toBe(at('a.c4'));
  });
});

describe('closeTab', () => {
  it.each([
    ['the active middle tab activates its right neighbour', ['a', 'b', 'c'], 'b', 'b', 'c'],
    ['the active last tab activates its left neighbour', ['a', 'b', 'c'], 'c', 'c', 'b'],
    ['the only tab leaves no active tab', ['a'], 'a', 'a', null],
    ['an inactive tab keeps the active one', ['a', 'b', 'c'], 'c', 'a', 'c'],
  ])('%s', async (_case, names, active, close, expected) => {
    const h = harness(files);
    await openWorkspace(h, ...names.map((n) => `${n}.c4`));
    h.workspace.selectTab(at(`${active}.c4`));
    await h.workspace.closeTab(at(`${close}.c4`));
    expect(h.workspace.activeTabPath).toBe(expected === null ? null : at(`${expected}.c4`));
    expect(h.workspace.findTab(at(`${close}.c4`))).toBeUndefined();
  });

  it('writes the unsaved text before the tab goes', async () => {
    const h = harness(files);
    await openWorkspace(h, 'a.c4');
    h.workspace.updateSource(at('a.c4'), 'last words');
    await h.workspace.closeTab(at('a.c4'));
    expect(h.backend.read(at('a.c4'))).toBe('last words');
  });
});

describe('moveTab', () => {
  it.each([
    [0, 3, 'b c a'],
    [1, 1, 'a b c'],
    [1, 2, 'a b c'],
    [2, 0, 'c a b'],
    [0, 2, 'b a c'],
    [2, 1, 'a c b'],
    [0, 99, 'b c a'],
    [2, -5, 'c a b'],
    [3, 0, 'a b c'],
    [-1, 0, 'a b c'],
  ])('(%i, %i) gives %s', async (from, to, expected) => {
    const h = harness(files);
    await openWorkspace(h, 'a.c4', 'b.c4', 'c.c4');
    h.workspace.moveTab(from, to);
    expect(shown(h)).toBe(expected);
  });
});

describe('selectTab', () => {
  it('writes the tab left behind, but opening from the tree does not', async () => {
    const h = harness(files);
    await openWorkspace(h, 'a.c4', 'b.c4');
    h.workspace.updateSource(at('b.c4'), 'B edited');
    await h.workspace.openFile(at('a.c4'), 'a');
    await settle();
    expect(h.backend.read(at('b.c4'))).toBe('B');

    h.workspace.selectTab(at('b.c4'));
    h.workspace.updateSource(at('b.c4'), 'B edited again');
    h.workspace.selectTab(at('a.c4'));
    expect(h.workspace.activeTabPath).toBe(at('a.c4'));
    await settle();
    expect(h.backend.read(at('b.c4'))).toBe('B edited again');
  });
});

describe('diff tabs', () => {
  it('writes the file first, then shows its diff; a second open refreshes it in place', async () => {
    const h = harness(files);
    h.backend.repoRoot = ROOT;
    h.backend.head.set(at('a.c4'), 'A');
    await openWorkspace(h, 'a.c4', 'b.c4');
    h.workspace.updateSource(at('a.c4'), 'A2');

    await h.workspace.openDiff('C:\\ws\\a.c4', 'a');
    const diff = h.workspace.active!;
    expect(diff).toMatchObject({
      path: 'diff:' + at('a.c4'),
      name: 'a',
      source: '',
      savedSource: '',
      mtime: null,
      preview: false,
      diff: { head_source: 'A', working_source: 'A2', targetPath: at('a.c4') },
    });
    expect(h.workspace.isDirty(diff)).toBe(false);

    h.workspace.selectTab(at('a.c4'));
    h.workspace.moveTab(2, 0);
    h.workspace.updateSource(at('a.c4'), 'A3');
    await h.workspace.openDiff(at('a.c4'), 'a');
    expect(h.workspace.tabs.map((t) => t.path)).toEqual([
      'diff:' + at('a.c4'),
      at('a.c4'),
      at('b.c4'),
    ]);
    expect(h.workspace.active?.diff?.working_source).toBe('A3');
  });

  it('a failed diff changes no tab', async () => {
    const h = harness(files);
    await openWorkspace(h, 'a.c4');
    await h.workspace.openDiff(at('a.c4'), 'a');
    expect(h.workspace.error).toBe(`path is not in any git repository: ${at('a.c4')}`);
    expect(shown(h)).toBe('a');
  });
});

describe('single-tab mode', () => {
  it('enabling keeps only the active tab with an empty history', async () => {
    const h = harness(files);
    await openWorkspace(h, 'a.c4', 'b.c4', 'c.c4');
    h.workspace.selectTab(at('b.c4'));
    await settle();
    await h.workspace.enableSingleTabMode();
    expect(shown(h)).toBe('b');
    expect(h.workspace.activeTabPath).toBe(at('b.c4'));
    expect(h.workspace.active?.history).toEqual([]);
  });

  it('opening replaces the tab, the active file again does nothing, and a diff replaces it too', async () => {
    const h = harness(files);
    h.backend.repoRoot = ROOT;
    await openWorkspace(h, 'a.c4');
    await h.workspace.enableSingleTabMode();
    const ws = h.workspace;

    await ws.openFile(at('b.c4'), 'b', { preview: true });
    expect(shown(h)).toBe('b');
    const reads = h.backend.callsOf('file_read').length;
    await ws.openFile(at('b.c4'), 'b');
    expect(h.backend.callsOf('file_read').length).toBe(reads);

    await ws.openDiff(at('b.c4'), 'b');
    expect(ws.tabs.map((t) => t.path)).toEqual(['diff:' + at('b.c4')]);
  });

  it('opening a file clears a conflict left on its path', async () => {
    const h = harness(files);
    await openWorkspace(h, 'a.c4');
    await h.workspace.enableSingleTabMode();
    h.core.conflicts.set(at('b.c4'), 'modified');
    await h.workspace.openFile(at('b.c4'), 'b');
    expect(h.workspace.conflicts.size).toBe(0);
  });
});

describe('the single-tab toggle', () => {
  it.each([
    ['three tabs, confirmed', 3, true, true, 'c'],
    ['three tabs, cancelled', 3, false, false, 'a b c'],
  ])('with %s', async (_case, count, confirm, on, expected) => {
    const h = harness(files);
    await openWorkspace(h, ...['a.c4', 'b.c4', 'c.c4'].slice(0, count));
    const toggling = h.workspace.toggleSingleTabMode();
    await settle();
    expect(h.prompts.current).toMatchObject({
      title: 'Switch to single-tab mode',
      message: 'All inactive tabs will be closed. Continue?',
      okLabel: 'Continue',
      cancelLabel: 'Cancel',
      kind: 'warning',
    });
    h.prompts.current!.resolve(confirm);
    await toggling;
    expect(h.workspace.singleTabMode).toBe(on);
    expect(shown(h)).toBe(expected);
  });

  it('switches on without asking with one tab, and off without asking', async () => {
    const h = harness(files);
    await openWorkspace(h, 'a.c4');
    await h.workspace.toggleSingleTabMode();
    expect(h.workspace.singleTabMode).toBe(true);
    await h.workspace.toggleSingleTabMode();
    expect(h.workspace.singleTabMode).toBe(false);
    expect(h.prompts.current).toBeNull();
  });
});

describe('openFileAt', () => {
  it('of the active file only sets the jump request', async () => {
    const h = harness(files);
    await openWorkspace(h, 'a.c4');
    const reads = h.backend.callsOf('file_read').length;
    await h.workspace.openFileAt('C:\\ws\\a.c4', 7);
    expect(h.workspace.pendingGoto).toEqual({ path: at('a.c4'), line: 7 });
    expect(h.backend.callsOf('file_read').length).toBe(reads);
  });

  it('opens a preview named after the file, and keeps the request even when the open fails', async () => {
    const h = harness(files);
    await openWorkspace(h);
    await h.workspace.openFileAt(at('b.c4'), 3);
    expect(shown(h)).toBe('b*');
    await h.workspace.openFileAt(at('x.c4'), 9);
    expect(h.workspace.pendingGoto).toEqual({ path: at('x.c4'), line: 9 });
  });
});
