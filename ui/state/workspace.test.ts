import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { at, harness, openWorkspace, ROOT, settle } from './testing/harness';

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('openFolder', () => {
  it('scans, starts the watcher and refreshes git data, writing the old tabs before dropping them', async () => {
    const h = harness({ 'a.c4': 'title A\n', 'docs/b.c4': 'title B\n' });
    h.backend.seed({ 'C:/other/x.c4': 'x' });
    h.backend.repoRoot = ROOT;
    h.backend.repoInfo = { ...h.backend.repoInfo, in_repo: true, branch: 'main' };
    h.backend.gitStatus = [{ path: 'C:\\ws\\a.c4', status: 'modified' }];
    await openWorkspace(h, 'a.c4');
    h.workspace.updateSource(at('a.c4'), 'unsaved');

    await h.workspace.openFolder('C:\\other');
    await vi.advanceTimersByTimeAsync(1000);

    const ws = h.workspace;
    expect(ws.folder?.root).toBe('C:/other');
    expect(ws.tabs).toEqual([]);
    expect(ws.activeTabPath).toBeNull();
    expect(ws.loadingFolder).toBe(false);
    expect(h.backend.watched).toBe('C:/other');
    expect(h.backend.writesTo(at('a.c4'))).toEqual(['unsaved']);
    expect(h.backend.read(at('a.c4'))).toBe('unsaved');
  });

  it('keeps the previous workspace when the scan fails and shows the failure as is', async () => {
    const h = harness({ 'a.c4': 'A' });
    await openWorkspace(h, 'a.c4');
    const before = h.workspace.folder;

    const opening = h.workspace.openFolder('C:/missing');
    expect(h.workspace.loadingFolder).toBe(true);
    await opening;

    expect(h.workspace.error).toBe('path is not a directory: C:/missing');
    expect(h.workspace.folder).toBe(before);
    expect(h.workspace.tabs.map((t) => t.path)).toEqual([at('a.c4')]);
    expect(h.workspace.loadingFolder).toBe(false);
  });

  it('opens even when the watcher cannot start, logging only to the console', async () => {
    const h = harness();
    h.backend.failNext('watcher_start', 'watcher init failed: out of handles');
    await h.workspace.openFolder(ROOT);
    expect(h.workspace.folder?.root).toBe(ROOT);
    expect(h.workspace.error).toBeNull();
    expect(console.error).toHaveBeenCalledWith(
      'watcher start failed:',
      'watcher init failed: out of handles',
    );
  });
});

describe('closeWorkspace', () => {
  it('stops the watcher, writes pending edits, then clears everything but the mode and git output', async () => {
    const h = harness({ 'a.c4': 'A' });
    h.backend.repoRoot = ROOT;
    h.backend.repoInfo = { ...h.backend.repoInfo, in_repo: true };
    h.backend.gitStatus = [{ path: at('a.c4'), status: 'modified' }];
    await openWorkspace(h, 'a.c4');
    await h.workspace.enableSingleTabMode();
    h.core.lastGitOutput = { op: 'push', output: { success: true, stdout: '', stderr: '' } };
    h.workspace.updateSource(at('a.c4'), 'typed');
    h.core.error = 'old';

    await h.workspace.closeWorkspace();
    await settle();

    expect(h.backend.read(at('a.c4'))).toBe('typed');
    expect(h.backend.watched).toBeNull();
    const ws = h.workspace;
    expect([ws.folder, ws.activeTabPath, ws.repoInfo, ws.error]).toEqual([null, null, null, null]);
    expect(ws.tabs).toEqual([]);
    expect(ws.statuses.size).toBe(0);
    expect(ws.singleTabMode).toBe(true);
    expect(ws.lastGitOutput?.op).toBe('push');
  });

  it('is not undone by a status refresh that the last write started', async () => {
    const h = harness({ 'a.c4': 'A' });
    h.backend.repoRoot = ROOT;
    h.backend.repoInfo = { ...h.backend.repoInfo, in_repo: true };
    await openWorkspace(h, 'a.c4');
    h.workspace.updateSource(at('a.c4'), 'typed');
    const info = h.backend.hold('git_repo_info');

    await h.workspace.closeWorkspace();
    info.release();
    await settle();

    expect(h.workspace.repoInfo).toBeNull();
    expect(h.workspace.folder).toBeNull();
  });
});

describe('refreshFolder', () => {
  it('reports a failed scan with its prefix and leaves the statuses alone', async () => {
    const h = harness({ 'a.c4': 'A' });
    await openWorkspace(h);
    h.backend.deleteOutside(ROOT);
    const statusCalls = h.backend.callsOf('git_status').length;

    await h.workspace.refreshFolder();
    await settle();

    expect(h.workspace.error).toBe('Folder scan failed: path is not a directory: C:/ws');
    expect(h.backend.callsOf('git_status').length).toBe(statusCalls);
  });
});

describe('createFile and createFolder', () => {
  it.each([
    ['', 'Plan', 'Plan.c4', 'Plan'],
    ['docs', 'Plan.C4', 'docs/Plan.c4', 'Plan'],
    ['', ' .hidden ', '.hidden.c4', '.hidden'],
  ])('parent %j and name %j create %s shown as %s', async (parent, name, rel, tabName) => {
    const h = harness({ 'docs/': '' });
    await openWorkspace(h);
    await h.workspace.createFile(parent, name);

    expect(h.backend.read(at(rel))).toBe(`title ${tabName}\n`);
    expect(h.workspace.tabs).toMatchObject([{ path: at(rel), name: tabName, preview: false }]);
    expect(h.workspace.activeTabPath).toBe(at(rel));
    expect(h.backend.callsOf('folder_scan')).toHaveLength(2);
  });

  it.each([
    ['no workspace', false, 'file', 'Plan', 'No workspace open.'],
    ['an empty name', true, 'file', '  ', 'File name is empty.'],
    ['a name with ..', true, 'file', 'x..y', 'Invalid file name: x..y'],
    ['a hidden folder', true, 'folder', '.git', 'Invalid folder name: .git'],
    ['an empty folder name', true, 'folder', '', 'Folder name is empty.'],
  ])('refuses %s', async (_case, open, kind, name, message) => {
    const h = harness();
    if (open) await openWorkspace(h);
    const before = h.backend.entries.size;
    if (kind === 'file') await h.workspace.createFile('', name);
    else await h.workspace.createFolder('', name);
    expect(h.workspace.error).toBe(message);
    expect(h.backend.entries.size).toBe(before);
  });

  it('shows the backend failure when the file exists, and opens nothing', async () => {
    const h = harness({ 'Plan.c4': 'mine' });
    await openWorkspace(h);
    await h.workspace.createFile('', 'Plan');
    expect(h.workspace.error).toBe(`file already exists: ${at('Plan.c4')}`);
    expect(h.backend.read(at('Plan.c4'))).toBe('mine');
    expect(h.workspace.tabs).toEqual([]);
  });

  it('creates a folder and rescans', async () => {
    const h = harness();
    await openWorkspace(h);
    await h.workspace.createFolder('', 'docs');
    expect(h.backend.entries.get(at('docs'))?.kind).toBe('dir');
    expect(h.workspace.folder?.tree).toMatchObject({ children: [{ name: 'docs' }] });
  });
});

describe('renameFile', () => {
  it('moves the open tab, keeps it active and drops its conflict entry', async () => {
    const h = harness({ 'a/Plan.c4': 'P', 'b.c4': 'B' });
    await openWorkspace(h, 'b.c4', 'a/Plan.c4');
    h.core.conflicts.set(at('a/Plan.c4'), 'modified');

    await h.workspace.renameFile('C:\\ws\\a\\Plan.c4', 'Next');

    const tab = h.workspace.findTab(at('a/Next.c4'));
    expect(tab).toMatchObject({ name: 'Next', mtime: h.backend.mtime(at('a/Next.c4')) });
    expect(h.workspace.activeTabPath).toBe(at('a/Next.c4'));
    expect(h.workspace.conflicts.size).toBe(0);
    expect(h.backend.exists(at('a/Plan.c4'))).toBe(false);
  });

  it('does nothing when the name is the same', async () => {
    const h = harness({ 'Plan.c4': 'P' });
    await openWorkspace(h, 'Plan.c4');
    await h.workspace.renameFile(at('Plan.c4'), ' Plan.c4 ');
    expect(h.backend.callsOf('path_rename')).toEqual([]);
    expect(h.workspace.error).toBeNull();
  });

  it('writes unsaved text under the old name first, and a later edit lands under the new name', async () => {
    const h = harness({ 'Plan.c4': 'P' });
    await openWorkspace(h, 'Plan.c4');
    h.workspace.updateSource(at('Plan.c4'), 'typed');
    const rename = h.backend.hold('path_rename');

    const renaming = h.workspace.renameFile(at('Plan.c4'), 'Next');
    await settle();
    expect(h.backend.read(at('Plan.c4'))).toBe('typed');
    h.workspace.updateSource(at('Plan.c4'), 'typed more');
    rename.release();
    await renaming;
    await vi.advanceTimersByTimeAsync(500);

    expect(h.backend.read(at('Next.c4'))).toBe('typed more');
    expect(h.backend.exists(at('Plan.c4'))).toBe(false);
    expect(h.workspace.conflicts.size).toBe(0);
  });

  it.each([
    ['a path without a slash', 'Plan.c4', 'Next', 'Invalid path: Plan.c4'],
    ['a taken name', 'C:/ws/Plan.c4', 'Other', 'file already exists: C:/ws/Other.c4'],
  ])('refuses %s', async (_case, from, name, message) => {
    const h = harness({ 'Plan.c4': 'P', 'Other.c4': 'O' });
    await openWorkspace(h, 'Plan.c4');
    await h.workspace.renameFile(from, name);
    expect(h.workspace.error).toBe(message);
    expect(h.workspace.activeTabPath).toBe(at('Plan.c4'));
  });
});

describe('renameFolder', () => {
  it('writes unsaved text first, then moves tabs, conflicts and pending autosaves under the new name', async () => {
    const h = harness({ 'old/a.c4': 'A', 'old/b.c4': 'B', 'older.c4': 'C' });
    await openWorkspace(h, 'older.c4', 'old/b.c4', 'old/a.c4');
    h.workspace.updateSource(at('old/a.c4'), 'A typed');
    h.core.conflicts.set(at('old/b.c4'), 'modified');
    const rename = h.backend.hold('path_rename');

    const renaming = h.workspace.renameFolder(at('old'), 'new');
    await settle();
    expect(h.backend.read(at('old/a.c4'))).toBe('A typed');
    h.workspace.updateSource(at('old/a.c4'), 'A later');
    rename.release();
    await renaming;

    expect(h.workspace.tabs.map((t) => t.path)).toEqual([
      at('older.c4'),
      at('new/b.c4'),
      at('new/a.c4'),
    ]);
    expect(h.workspace.activeTabPath).toBe(at('new/a.c4'));
    expect([...h.workspace.conflicts]).toEqual([[at('new/b.c4'), 'modified']]);
    await vi.advanceTimersByTimeAsync(500);
    expect(h.backend.read(at('new/a.c4'))).toBe('A later');
    expect(h.backend.exists(at('old'))).toBe(false);
  });
});

describe('saveAsCopy', () => {
  it.each([
    ['C:\\ws\\copy', at('copy.c4'), 'copy'],
    ['C:/ws/Copy.C4', at('Copy.c4'), 'Copy'],
  ])('%s is written as %s and opens pinned as %s', async (target, path, name) => {
    const h = harness({ 'a.c4': 'A' });
    await openWorkspace(h, 'a.c4');
    await h.workspace.saveAsCopy(target, 'copied');
    expect(h.backend.read(path)).toBe('copied');
    expect(h.workspace.active).toMatchObject({ path, name, preview: false, source: 'copied' });
    expect(h.workspace.findTab(at('a.c4'))?.source).toBe('A');
  });

  it('reports a failed write with its prefix', async () => {
    const h = harness();
    await openWorkspace(h);
    await h.workspace.saveAsCopy('C:/nowhere/x', 'text');
    expect(h.workspace.error).toBe(
      'Save As failed: io error reading C:/nowhere/x.c4.tmp: No such file or directory (os error 2)',
    );
  });
});

describe('deletePath', () => {
  it('closes every document below a folder without writing, leaves diff tabs and activates the first remaining tab', async () => {
    const h = harness({ 'keep.c4': 'K', 'sys/a.c4': 'A', 'sys/deep/b.c4': 'B', 'system.c4': 'S' });
    h.backend.repoRoot = ROOT;
    await openWorkspace(h, 'keep.c4', 'system.c4', 'sys/deep/b.c4');
    await h.workspace.openDiff(at('sys/a.c4'), 'a');
    await h.workspace.openFile(at('sys/a.c4'), 'a', { preview: false });
    h.workspace.updateSource(at('sys/a.c4'), 'never written');

    await h.workspace.deletePath('C:\\ws\\sys');
    await vi.advanceTimersByTimeAsync(1000);

    expect(h.workspace.tabs.map((t) => t.path)).toEqual([
      at('keep.c4'),
      at('system.c4'),
      'diff:' + at('sys/a.c4'),
    ]);
    expect(h.workspace.activeTabPath).toBe(at('keep.c4'));
    expect(h.backend.exists(at('sys'))).toBe(false);
    expect(h.backend.writesTo(at('sys/a.c4'))).toEqual([]);
  });

  it('still closes the tabs and rescans when the delete fails', async () => {
    const h = harness({ 'a.c4': 'A' });
    await openWorkspace(h, 'a.c4');
    h.backend.failNext(
      'path_delete',
      'io error reading C:/ws/a.c4: Access is denied. (os error 5)',
    );
    const scans = h.backend.callsOf('folder_scan').length;

    await h.workspace.deletePath(at('a.c4'));

    expect(h.workspace.error).toBe(
      'Delete failed: io error reading C:/ws/a.c4: Access is denied. (os error 5)',
    );
    expect(h.workspace.tabs).toEqual([]);
    expect(h.workspace.activeTabPath).toBeNull();
    expect(h.backend.callsOf('folder_scan').length).toBe(scans + 1);
  });
});

describe('refreshStatuses', () => {
  it('keys statuses by normalised path and replaces them whole', async () => {
    const h = harness({ 'a.c4': 'A', 'b.c4': 'B' });
    h.backend.repoRoot = ROOT;
    h.backend.gitStatus = [
      { path: 'C:\\ws\\a.c4', status: 'modified' },
      { path: 'C:/ws/b.c4', status: 'untracked' },
    ];
    await openWorkspace(h);
    expect([...h.workspace.statuses]).toEqual([
      [at('a.c4'), 'modified'],
      [at('b.c4'), 'untracked'],
    ]);

    h.backend.gitStatus = [{ path: at('b.c4'), status: 'added' }];
    await h.workspace.refreshStatuses();
    expect([...h.workspace.statuses]).toEqual([[at('b.c4'), 'added']]);
  });

  it('keeps the old statuses when git fails, and the second failure message wins', async () => {
    const h = harness();
    h.backend.gitStatus = [{ path: at('a.c4'), status: 'modified' }];
    h.backend.repoInfo = { ...h.backend.repoInfo, in_repo: true };
    await openWorkspace(h);
    h.backend.failNext('git_status', 'git error: index locked');
    h.backend.failNext('git_repo_info', 'boom');

    await h.workspace.refreshStatuses();

    expect(h.workspace.error).toBe('Git repo info failed: boom');
    expect(h.workspace.statuses.get(at('a.c4'))).toBe('modified');
    expect(h.workspace.repoInfo).toBeNull();
  });

  it('shows a status failure alone when the repo info succeeds', async () => {
    const h = harness();
    await openWorkspace(h);
    h.backend.failNext('git_status', 'git error: bad index');
    await h.workspace.refreshStatuses();
    expect(h.workspace.error).toBe('Git status failed: git error: bad index');
    expect(h.workspace.repoInfo).toEqual(h.backend.repoInfo);
  });
});

describe('isInsideWorkspace', () => {
  it('is false without a workspace and folds case and separators with one', async () => {
    const h = harness();
    expect(h.workspace.isInsideWorkspace(at('a.c4'))).toBe(false);
    await openWorkspace(h);
    expect(h.workspace.isInsideWorkspace('c:\\WS\\Sub\\A.c4')).toBe(true);
    expect(h.workspace.isInsideWorkspace('C:/wsx/A.c4')).toBe(false);
  });
});
