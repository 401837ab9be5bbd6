import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushSync } from 'svelte';
import { outsideChangeAction } from './conflicts';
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

/** Answers the shown question with a choice's id; null closes it (Esc). */
async function answer(h: Harness, choice: string | null): Promise<void> {
  await settle();
  const request = h.prompts.current;
  if (!request) throw new Error('no dialog is shown');
  request.answer(choice);
  await settle();
}

describe('outsideChangeAction', () => {
  it.each([
    // saved text, buffer, disk text → action
    ['A', 'A', 'theirs', 'reload'],
    ['A', 'A', 'A', 'adopt'],
    ['A', 'mine', 'A', 'adopt'],
    ['A', 'mine', 'mine', 'adopt'],
    ['A', 'mine', 'theirs', 'ask'],
    ['', 'mine', '', 'adopt'],
  ] as const)('saved %j, buffer %j, disk %j → %s', (savedSource, source, disk, action) => {
    expect(outsideChangeAction({ savedSource, source }, disk)).toBe(action);
  });
});

describe('an outside change of the active document', () => {
  it('without unsaved edits shows the new text at once, as an edit the editor can undo', async () => {
    const h = await setup();
    h.backend.writeOutside(A, 'theirs');
    h.backend.emitFsChange(A);
    await settle();
    expect(h.prompts.current).toBeNull();
    expect(h.workspace.active).toMatchObject({
      source: 'theirs',
      savedSource: 'theirs',
      mtime: h.backend.mtime(A),
      resetSignal: 0,
    });
    expect(h.workspace.conflicts.size).toBe(0);
  });

  it('with unsaved edits asks "File changed externally", saying what each way out does', async () => {
    const h = await setup();
    h.workspace.updateSource(A, 'mine');
    h.backend.writeOutside(A, 'theirs');
    h.backend.emitFsChange(A);
    await settle();
    expect(h.prompts.current).toMatchObject({
      title: 'File changed externally',
      message:
        '"a.c4" was changed on disk by something outside orvo while this tab had unsaved edits.\n\n' +
        'Reload from disk shows the file as it is now; Undo brings your edits back.\n' +
        "Overwrite with my edits writes this tab's text over the file.\n" +
        'Esc decides later: nothing is written, and the tab stays marked.',
      kind: 'warning',
    });
    expect(h.prompts.current?.choices.map((c) => c.label)).toEqual([
      'Overwrite with my edits',
      'Reload from disk',
    ]);
  });

  it.each([
    // answer → buffer, saved text, disk, conflict afterwards
    ['reload', 'theirs', 'theirs', 'theirs', undefined],
    ['overwrite', 'mine', 'mine', 'mine', undefined],
    [null, 'mine', 'A', 'theirs', 'modified'],
  ] as const)(
    'answered %s: buffer %j, saved %j, disk %j, conflict %s',
    async (choice, source, saved, disk, conflict) => {
      const h = await setup();
      h.workspace.updateSource(A, 'mine');
      h.backend.writeOutside(A, 'theirs');
      h.backend.emitFsChange(A);
      await answer(h, choice);
      await vi.advanceTimersByTimeAsync(1000);

      expect(h.workspace.active).toMatchObject({ source, savedSource: saved, resetSignal: 0 });
      expect(h.backend.read(A)).toBe(disk);
      expect(h.workspace.conflicts.get(A)).toBe(conflict);
      expect(h.prompts.current).toBeNull();
    },
  );

  it('a question put off comes back on Ctrl+S, on a click on the shown tab and on selecting it again', async () => {
    const h = await setup();
    h.workspace.updateSource(A, 'mine');
    h.backend.writeOutside(A, 'theirs');
    h.backend.emitFsChange(A);
    await answer(h, null);
    h.workspace.updateSource(A, 'mine, more');
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.backend.writesTo(A)).toEqual([]);
    expect(h.prompts.current).toBeNull();

    const again = [
      () => h.workspace.saveActive(),
      () => h.workspace.selectTab(A),
      () => {
        h.workspace.selectTab(B);
        flushSync();
        h.workspace.selectTab(A);
      },
    ];
    for (const ask of again) {
      void ask();
      flushSync();
      await settle();
      expect(h.prompts.current?.title).toBe('File changed externally');
      await answer(h, null);
    }
    expect(h.backend.read(A)).toBe('theirs');
  });

  it('a failed reload says "Reload failed: " and keeps the buffer and the mark', async () => {
    const h = await setup();
    h.workspace.updateSource(A, 'mine');
    h.backend.writeOutside(A, 'theirs');
    h.backend.emitFsChange(A);
    await settle();
    h.backend.failNext('file_read', 'io error reading C:/ws/a.c4: Access is denied. (os error 5)');
    await answer(h, 'reload');

    expect(h.workspace.error).toBe(
      'Reload failed: io error reading C:/ws/a.c4: Access is denied. (os error 5)',
    );
    expect(h.workspace.active?.source).toBe('mine');
    expect(h.workspace.conflicts.get(A)).toBe('modified');
    expect(h.prompts.current).toBeNull();
  });

  it('a change of the modification time alone asks nothing and keeps the unsaved edits', async () => {
    const h = await setup();
    h.workspace.updateSource(A, 'mine');
    h.backend.touchOutside(A);
    h.backend.emitFsChange(A);
    await settle();
    expect(h.prompts.current).toBeNull();
    expect(h.workspace.active).toMatchObject({ source: 'mine', mtime: h.backend.mtime(A) });
    await vi.advanceTimersByTimeAsync(500);
    expect(h.backend.read(A)).toBe('mine');
  });
});

describe('an outside deletion of the active document', () => {
  it.each([
    // answer → disk, tabs, conflict afterwards
    ['recreate', 'mine', [B, A], undefined],
    ['close', undefined, [B], undefined],
    [null, undefined, [B, A], 'deleted'],
  ] as const)(
    'answered %s: disk %j, tabs %j, conflict %s',
    async (choice, onDisk, tabs, conflict) => {
      const h = await setup();
      h.workspace.updateSource(A, 'mine');
      h.backend.deleteOutside(A);
      h.backend.emitFsChange(A);
      await settle();
      expect(h.prompts.current).toMatchObject({
        title: 'File deleted externally',
        message:
          '"a.c4" was deleted on disk.\n\n' +
          "Recreate file writes this tab's text to the file again.\n" +
          'Close tab discards this text; the file stays deleted.\n' +
          'Esc decides later: the text stays in the tab, unsaved.',
        kind: 'warning',
      });
      expect(h.prompts.current?.choices.map((c) => c.label)).toEqual([
        'Close tab',
        'Recreate file',
      ]);
      await answer(h, choice);
      await vi.advanceTimersByTimeAsync(1000);

      expect(h.backend.read(A)).toBe(onDisk);
      expect(h.workspace.tabs.map((t) => t.path)).toEqual(tabs);
      expect(h.workspace.conflicts.get(A)).toBe(conflict);
    },
  );

  it('"Recreate file" brings back an empty document too', async () => {
    const h = harness({ 'empty.c4': '' });
    await openWorkspace(h, 'empty.c4');
    stopWatching = h.workspace.watchConflicts();
    h.backend.deleteOutside(at('empty.c4'));
    await h.workspace.checkExternalChanges();
    await answer(h, 'recreate');
    expect(h.backend.read(at('empty.c4'))).toBe('');
  });

  it('the file coming back as the tab holds it settles the deletion without a word', async () => {
    const h = await setup();
    h.backend.deleteOutside(A);
    await h.workspace.checkExternalChanges();
    await answer(h, null);
    h.backend.writeOutside(A, 'A');
    await h.workspace.checkExternalChanges();
    await settle();
    expect(h.workspace.conflicts.size).toBe(0);
    expect(h.prompts.current).toBeNull();
    expect(h.workspace.active).toMatchObject({ source: 'A', mtime: h.backend.mtime(A) });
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
  it('take a new text silently; with unsaved edits they get the mark, and selecting the tab asks', async () => {
    const h = await setup();
    h.backend.writeOutside(B, 'theirs');
    h.backend.emitFsChange(B);
    await settle();
    expect(h.workspace.findTab(B)?.source).toBe('theirs');

    h.workspace.updateSource(B, 'mine');
    h.backend.writeOutside(B, 'theirs again');
    h.backend.emitFsChange(B);
    await settle();
    expect(h.workspace.conflicts.get(B)).toBe('modified');
    expect(h.prompts.current).toBeNull();

    h.workspace.selectTab(B);
    flushSync();
    await settle();
    expect(h.prompts.current?.message).toContain('"b.c4" was changed on disk');
    await answer(h, 'reload');
    expect(h.workspace.active?.source).toBe('theirs again');
  });

  it('conflicts of two tabs are asked one after the other as each becomes active', async () => {
    const h = await setup();
    h.workspace.updateSource(A, 'mine A');
    h.workspace.updateSource(B, 'mine B');
    h.backend.writeOutside(A, 'theirs A');
    h.backend.writeOutside(B, 'theirs B');
    h.backend.emitFsChange(A, B);
    await settle();
    expect(h.prompts.current?.message).toContain('"a.c4"');
    await answer(h, 'reload');
    expect(h.prompts.current).toBeNull();
    expect([...h.workspace.conflicts.keys()]).toEqual([B]);

    h.workspace.selectTab(B);
    flushSync();
    await settle();
    expect(h.prompts.current?.message).toContain('"b.c4"');
  });

  it('a conflict left by a closed tab does not follow the file into a fresh tab', async () => {
    const h = await setup();
    h.workspace.updateSource(B, 'mine');
    h.backend.writeOutside(B, 'theirs');
    await h.workspace.checkExternalChanges();
    const closed = h.workspace.closeTab(B);
    await answer(h, 'discard');
    await closed;
    await h.workspace.openFile(B, 'b');
    flushSync();
    await settle();
    expect(h.prompts.current).toBeNull();
    expect(h.workspace.conflicts.size).toBe(0);
    expect(h.workspace.active?.source).toBe('theirs');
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
    ['an outside edit of a file the tree shows', [{ path: at('other.c4'), kind: 'modify' }], 'git'],
    ['a created file', [{ path: at('new.c4'), kind: 'modify' }], 'tree'],
    ['a created folder', [{ path: at('docs'), kind: 'modify' }], 'tree'],
    ['a removed file', [{ path: at('other.c4'), kind: 'remove' }], 'tree'],
    [
      'a renamed file',
      [
        { path: at('other.c4'), kind: 'rename' },
        { path: at('next.c4'), kind: 'rename' },
      ],
      'tree',
    ],
    [
      'a temporary file of a write',
      [
        { path: at('other.c4.tmp'), kind: 'modify' },
        { path: at('other.c4.tmp'), kind: 'rename' },
        { path: at('x.1f3a.c4.tmp'), kind: 'remove' },
      ],
      'none',
    ],
    [
      'a commit or a git add in a terminal',
      [
        { path: at('.git/index.lock'), kind: 'modify' },
        { path: at('.git/index.lock'), kind: 'rename' },
        { path: at('.git/index'), kind: 'rename' },
        { path: at('.git/objects/3f/a1b2'), kind: 'modify' },
      ],
      'git',
    ],
    ['git remote add', [{ path: at('.git/config'), kind: 'modify' }], 'git'],
    [
      "git's objects and logs alone",
      [{ path: at('.git/objects/3f/a1b2'), kind: 'modify' }],
      'none',
    ],
    [
      'the same path first edited, then removed',
      [
        { path: at('other.c4'), kind: 'modify' },
        { path: at('other.c4'), kind: 'remove' },
      ],
      'tree',
    ],
  ] as const)('%s: reads again %s', async (_case, items, effect) => {
    const h = await setup();
    const count = () => [
      h.backend.callsOf('folder_scan').length,
      h.backend.callsOf('git_status').length,
      h.backend.callsOf('git_repo_info').length,
    ];
    const [scans, statuses, infos] = count();
    h.backend.emit('workspace:fs-change', items);
    await vi.advanceTimersByTimeAsync(1000);
    const git = effect === 'none' ? 0 : 1;
    expect(count()).toEqual([scans! + (effect === 'tree' ? 1 : 0), statuses! + git, infos! + git]);
  });

  it('reads git once a second during a burst of batches, and not again after it', async () => {
    const h = await setup();
    const statuses = () => h.backend.callsOf('git_status').length;
    const before = statuses();
    for (let i = 0; i < 20; i++) {
      h.backend.emit('workspace:fs-change', [
        { path: at('.git/objects/pack/p' + i), kind: 'modify' },
        { path: at('.git/index'), kind: 'rename' },
        { path: at('other.c4'), kind: 'modify' },
      ]);
      await vi.advanceTimersByTimeAsync(100);
      if (i === 8) expect(statuses()).toBe(before);
    }
    expect(statuses()).toBe(before + 2);
    await vi.advanceTimersByTimeAsync(1000);
    expect(statuses()).toBe(before + 2);
  });

  it("reads git again for a change of the repository's git folder outside the workspace", async () => {
    const h = harness({ 'a.c4': 'A' });
    h.backend.repoRoot = 'C:';
    await openWorkspace(h);
    const unlisten = await h.session.listenFsChanges();
    const statuses = () => h.backend.callsOf('git_status').length;
    const before = statuses();
    // What a commit in a terminal writes in C:/.git: objects alone change nothing reported.
    h.backend.emit('workspace:fs-change', [{ path: 'C:/.git/objects/3f/a1', kind: 'modify' }]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(statuses()).toBe(before);
    h.backend.emit('workspace:fs-change', [
      { path: 'C:/.git/index', kind: 'rename' },
      { path: 'C:/.git/refs/heads/main', kind: 'rename' },
    ]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(statuses()).toBe(before + 1);
    unlisten();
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
    h.workspace.updateSource(B, 'mine');
    h.backend.writeOutside(B, 'theirs');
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
    h.workspace.updateSource(A, 'mine');
    h.backend.writeOutside(A, 'edited elsewhere');

    h.win.focus(true);
    await settle();
    expect(h.prompts.current?.title).toBe('File changed externally');
    stop();
  });

  it('reads git again once when the window regains the focus, however often it does', async () => {
    const h = harness({ 'a.c4': 'A' });
    const stop = await h.session.start();
    const counts = () => [
      h.backend.callsOf('git_status').length,
      h.backend.callsOf('git_repo_info').length,
    ];
    h.win.focus(true);
    await vi.advanceTimersByTimeAsync(1000);
    expect(counts()).toEqual([0, 0]);
    await openWorkspace(h);
    const [statuses, infos] = counts();
    for (const focused of [false, true, false, true]) h.win.focus(focused);
    await vi.advanceTimersByTimeAsync(1000);
    expect(counts()).toEqual([statuses! + 1, infos! + 1]);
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
    h.workspace.updateSource(A, 'mine');
    h.backend.writeOutside(A, 'theirs');
    await h.workspace.checkExternalChanges();
    await settle();
    const first = h.prompts.current;
    await h.workspace.drainConflicts();
    await settle();
    expect(h.prompts.current).toBe(first);
    expect(h.workspace.promptInflight).toBe(true);
    await answer(h, 'reload');
    expect(h.workspace.promptInflight).toBe(false);
  });
});
