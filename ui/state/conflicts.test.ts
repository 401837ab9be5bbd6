import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushSync } from 'svelte';
import { at, harness, openWorkspace, settle, type Harness } from './testing/harness';

let stopWatching: (() => void) | null = null;

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  stopWatching?.();
  stopWatching = null;
  vi.useRealTimers();
});

const A = at('a.c4');
const B = at('b.c4');

/** A workspace with tabs b and a (a active), the page's event listener and conflict watcher running. */
async function setup(): Promise<Harness> {
  const h = harness({ 'a.c4': 'A', 'b.c4': 'B', 'other.c4': 'O' });
  await openWorkspace(h, 'b.c4', 'a.c4');
  const unlisten = await h.session.listenFsChanges();
  const unwatch = h.workspace.watchConflicts();
  stopWatching = () => {
    unlisten();
    unwatch();
  };
  flushSync();
  return h;
}

async function answer(h: Harness, confirm: boolean): Promise<void> {
  await settle();
  const request = h.prompts.current;
  if (!request) throw new Error('no dialog is shown');
  request.resolve(confirm);
  await settle();
}

describe('an outside change of the active document', () => {
  it('asks "File changed externally"; "Reload from disk" shows the new text and resets the editor', async () => {
    const h = await setup();
    h.backend.writeOutside(A, 'theirs');
    h.backend.emitFsChange(A);
    await settle();

    expect(h.prompts.current).toMatchObject({
      title: 'File changed externally',
      message:
        '"a.c4" was changed on disk by something outside orvo.\n\n' +
        'Reload from disk (your unsaved edits and undo history will be lost)?',
      okLabel: 'Reload from disk',
      cancelLabel: 'Keep my edits',
      kind: 'warning',
    });
    await answer(h, true);

    expect(h.workspace.active).toMatchObject({
      source: 'theirs',
      savedSource: 'theirs',
      mtime: h.backend.mtime(A),
      resetSignal: 1,
    });
    expect(h.workspace.conflicts.size).toBe(0);
    expect(h.prompts.current).toBeNull();
  });

  it('"Keep my edits" writes the buffer at once and clears the mark', async () => {
    const h = await setup();
    h.workspace.updateSource(A, 'mine');
    h.backend.writeOutside(A, 'theirs');
    h.backend.emitFsChange(A);
    await answer(h, false);

    expect(h.backend.read(A)).toBe('mine');
    expect(h.workspace.active).toMatchObject({ savedSource: 'mine', mtime: h.backend.mtime(A) });
    expect(h.workspace.conflicts.size).toBe(0);
  });

  it('"Keep my edits" on a clean buffer still overwrites the disk', async () => {
    const h = await setup();
    h.backend.writeOutside(A, 'theirs');
    await h.workspace.checkExternalChanges();
    await answer(h, false);
    expect(h.backend.read(A)).toBe('A');
  });

  it('a failed reload shows "Reload failed: ", keeps the buffer and still clears the conflict', async () => {
    const h = await setup();
    h.workspace.updateSource(A, 'mine');
    h.backend.touchOutside(A);
    h.backend.emitFsChange(A);
    h.backend.failNext('file_read', 'io error reading C:/ws/a.c4: Access is denied. (os error 5)');
    await answer(h, true);

    expect(h.workspace.error).toBe(
      'Reload failed: io error reading C:/ws/a.c4: Access is denied. (os error 5)',
    );
    expect(h.workspace.active?.source).toBe('mine');
    expect(h.workspace.conflicts.size).toBe(0);
  });

  it('a change of the modification time alone raises the dialog', async () => {
    const h = await setup();
    h.backend.touchOutside(A);
    h.backend.emitFsChange(A);
    await settle();
    expect(h.prompts.current?.title).toBe('File changed externally');
  });
});

describe('an outside deletion of the active document', () => {
  it.each([
    ['"Recreate file" writes the buffer back', true, 'mine', [B, A]],
    ['"Close tab" closes it and leaves the file deleted', false, undefined, [B]],
  ])('%s', async (_case, confirm, onDisk, tabs) => {
    const h = await setup();
    h.workspace.updateSource(A, 'mine');
    h.backend.deleteOutside(A);
    h.backend.emitFsChange(A);
    await settle();
    expect(h.prompts.current).toMatchObject({
      title: 'File deleted externally',
      message:
        '"a.c4" was deleted on disk.\n\nRecreate the file from your current buffer, or close the tab?',
      okLabel: 'Recreate file',
      cancelLabel: 'Close tab',
      kind: 'warning',
    });
    await answer(h, confirm);
    await vi.advanceTimersByTimeAsync(1000);

    expect(h.backend.read(A)).toBe(onDisk);
    expect(h.workspace.tabs.map((t) => t.path)).toEqual(tabs);
    expect(h.workspace.conflicts.size).toBe(0);
  });

  it('"Recreate file" brings back an empty document too', async () => {
    const h = harness({ 'empty.c4': '' });
    await openWorkspace(h, 'empty.c4');
    stopWatching = h.workspace.watchConflicts();
    h.backend.deleteOutside(at('empty.c4'));
    await h.workspace.checkExternalChanges();
    await answer(h, true);
    expect(h.backend.read(at('empty.c4'))).toBe('');
  });

  it('a deletion is not downgraded by a later modification, and replaces a pending modification', () => {
    const h = harness();
    h.workspace.markConflict(B, 'modified');
    h.workspace.markConflict(B, 'deleted');
    expect(h.workspace.conflicts.get(B)).toBe('deleted');
    h.workspace.markConflict(B, 'modified');
    expect(h.workspace.conflicts.get(B)).toBe('deleted');
  });
});

describe('background tabs', () => {
  it('get the mark without a dialog; selecting the tab shows the dialog', async () => {
    const h = await setup();
    h.backend.writeOutside(B, 'theirs');
    h.backend.emitFsChange(B);
    await settle();
    expect(h.workspace.conflicts.get(B)).toBe('modified');
    expect(h.prompts.current).toBeNull();

    h.workspace.selectTab(B);
    flushSync();
    await settle();
    expect(h.prompts.current?.message).toContain('"b.c4" was changed on disk');
    await answer(h, true);
    expect(h.workspace.active?.source).toBe('theirs');
  });

  it('conflicts of two tabs are asked one after the other as each becomes active', async () => {
    const h = await setup();
    h.backend.touchOutside(A);
    h.backend.touchOutside(B);
    h.backend.emitFsChange(A, B);
    await settle();
    expect(h.prompts.current?.message).toContain('"a.c4"');
    await answer(h, true);
    expect(h.prompts.current).toBeNull();
    expect([...h.workspace.conflicts.keys()]).toEqual([B]);

    h.workspace.selectTab(B);
    flushSync();
    await settle();
    expect(h.prompts.current?.message).toContain('"b.c4"');
  });

  it('a conflict left by a closed tab does not follow the file into a fresh tab', async () => {
    const h = await setup();
    h.backend.touchOutside(B);
    await h.workspace.checkExternalChanges();
    await h.workspace.closeTab(B);
    await h.workspace.openFile(B, 'b');
    flushSync();
    await settle();
    expect(h.prompts.current).toBeNull();
    expect(h.workspace.conflicts.size).toBe(0);
  });
});

describe('applyFsChanges', () => {
  it('tests each open path once per batch and ignores paths with no tab', async () => {
    const h = await setup();
    h.backend.emit('workspace:fs-change', [
      { path: A, kind: 'modify' },
      { path: 'C:\\ws\\a.c4', kind: 'modify' },
      { path: A, kind: 'rename' },
      { path: at('other.c4'), kind: 'modify' },
      { path: at('a.c4.tmp'), kind: 'remove' },
    ]);
    await settle();
    expect(h.backend.callsOf('file_stat').map((c) => c.args.path)).toEqual([A]);
  });

  it('rescans the tree once, 250 ms after the last batch', async () => {
    const h = await setup();
    const scans = () => h.backend.callsOf('folder_scan').length;
    const before = scans();
    h.backend.emitFsChange(at('new.c4'));
    await vi.advanceTimersByTimeAsync(200);
    h.backend.emitFsChange(at('new.c4'));
    await vi.advanceTimersByTimeAsync(249);
    expect(scans()).toBe(before);
    await vi.advanceTimersByTimeAsync(1);
    expect(scans()).toBe(before + 1);
    expect(h.conflicts.treeRefreshPending).toBe(false);
  });

  it.each([
    ['a change of a file the tree shows', [{ path: at('other.c4'), kind: 'modify' }], false],
    ['a created file', [{ path: at('new.c4'), kind: 'modify' }], true],
    ['a created folder', [{ path: at('docs'), kind: 'modify' }], true],
    ['a removed file', [{ path: at('other.c4'), kind: 'remove' }], true],
    [
      'a renamed file',
      [
        { path: at('other.c4'), kind: 'rename' },
        { path: at('next.c4'), kind: 'rename' },
      ],
      true,
    ],
    [
      'a temporary file of a write',
      [
        { path: at('other.c4.tmp'), kind: 'modify' },
        { path: at('other.c4.tmp'), kind: 'rename' },
        { path: at('x.1f3a.c4.tmp'), kind: 'remove' },
      ],
      false,
    ],
    [
      "git's own files",
      [
        { path: at('.git/index.lock'), kind: 'modify' },
        { path: at('.git/index.lock'), kind: 'rename' },
        { path: at('.git/index'), kind: 'rename' },
      ],
      false,
    ],
  ] as const)('%s: rescans the tree %s', async (_case, items, rescans) => {
    const h = await setup();
    const scans = () => h.backend.callsOf('folder_scan').length;
    const before = scans();
    h.backend.emit('workspace:fs-change', items);
    await vi.advanceTimersByTimeAsync(1000);
    expect(scans()).toBe(before + (rescans ? 1 : 0));
  });

  it('ignores events without a workspace', async () => {
    const h = harness({ 'a.c4': 'A' });
    await h.workspace.applyFsChanges([{ path: A, kind: 'modify' }]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.backend.calls).toEqual([]);
  });

  it("the program's own save reported by the watcher raises no conflict", async () => {
    const h = await setup();
    h.workspace.updateSource(A, 'mine');
    await vi.advanceTimersByTimeAsync(500);
    h.backend.emitFsChange(A, at('a.c4.tmp'));
    await vi.advanceTimersByTimeAsync(500);
    expect(h.workspace.conflicts.size).toBe(0);
    expect(h.prompts.current).toBeNull();
  });

  it('an event that arrives while the own write is under way raises no conflict', async () => {
    const h = await setup();
    const write = h.backend.hold('file_write');
    h.workspace.updateSource(A, 'mine');
    await vi.advanceTimersByTimeAsync(500);
    h.backend.emitFsChange(A);
    await settle();
    write.release();
    await settle();
    h.backend.emitFsChange(A);
    await settle();
    expect(h.workspace.conflicts.size).toBe(0);
  });

  it('goes on with the batch when the time of one path cannot be read', async () => {
    const h = await setup();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    h.backend.touchOutside(B);
    h.backend.failNext('file_stat', 'invalid args `path` for command `file_stat`: lost');
    h.backend.emitFsChange(A, B);
    await settle();
    expect([...h.workspace.conflicts.keys()]).toEqual([B]);
    vi.restoreAllMocks();
  });
});

describe('checkExternalChanges', () => {
  it('finds a change the watcher missed when the window regains the focus', async () => {
    const h = harness({ 'a.c4': 'A' });
    const stop = await h.session.start();
    await openWorkspace(h, 'a.c4');
    h.backend.writeOutside(A, 'edited elsewhere');

    h.win.focus(true);
    await settle();
    expect(h.prompts.current?.title).toBe('File changed externally');
    stop();
  });

  it('skips diff tabs and tabs without a disk time', async () => {
    const h = await setup();
    h.backend.repoRoot = 'C:/ws';
    await h.workspace.openDiff(B, 'b');
    h.core.tabs = h.workspace.tabs.map((t) => (t.path === A ? { ...t, mtime: null } : t));
    const before = h.backend.callsOf('file_stat').length;
    await h.workspace.checkExternalChanges();
    expect(
      h.backend
        .callsOf('file_stat')
        .slice(before)
        .map((c) => c.args.path),
    ).toEqual([B]);
  });
});

describe('drainConflicts', () => {
  it('runs one loop at a time and drops entries whose tab is gone', async () => {
    const h = await setup();
    h.core.conflicts.set(at('gone.c4'), 'modified');
    h.core.activeTabPath = at('gone.c4');
    await h.workspace.drainConflicts();
    expect(h.workspace.conflicts.size).toBe(0);

    h.workspace.selectTab(A);
    h.backend.touchOutside(A);
    await h.workspace.checkExternalChanges();
    await settle();
    const first = h.prompts.current;
    await h.workspace.drainConflicts();
    await settle();
    expect(h.prompts.current).toBe(first);
    expect(h.workspace.promptInflight).toBe(true);
    await answer(h, true);
    expect(h.workspace.promptInflight).toBe(false);
  });
});
