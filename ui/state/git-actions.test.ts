import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GitStatusWord } from './types';
import { at, harness, openWorkspace, ROOT, settle, type Harness } from './testing/harness';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const A = at('a.c4');
const B = at('b.c4');

async function repo(): Promise<Harness> {
  const h = harness({ 'a.c4': 'A', 'b.c4': 'B' });
  h.backend.repoRoot = ROOT;
  h.backend.head.set(A, 'A at HEAD');
  h.backend.repoInfo = { ...h.backend.repoInfo, in_repo: true, branch: 'main' };
  await openWorkspace(h, 'b.c4', 'a.c4');
  return h;
}

describe('pull, push and commit', () => {
  it.each([
    ['pull', 'push', (h: Harness) => h.workspace.pull(), (h: Harness) => h.workspace.push()],
    [
      'commit',
      'pull',
      (h: Harness) => h.workspace.commit('msg'),
      (h: Harness) => h.workspace.pull(),
    ],
    ['push', 'commit', (h: Harness) => h.workspace.push(), (h: Harness) => h.workspace.commit('m')],
  ])('while a %s runs, a %s does nothing', async (running, second, first, then) => {
    const h = await repo();
    const gate = h.backend.hold(`git_${running}`);
    const one = first(h);
    await settle();
    expect(h.workspace.gitInProgress).toBe(running);
    await then(h);
    expect(h.backend.callsOf(`git_${second}`)).toEqual([]);
    gate.release();
    await one;
    expect(h.workspace.gitInProgress).toBeNull();
  });

  it.each([
    ['pull', { success: false, stdout: '', stderr: '' }, 'git pull failed'],
    ['push', { success: false, stdout: '', stderr: '' }, 'git push failed'],
    ['commit', { success: false, stdout: '', stderr: '' }, 'git commit failed'],
    [
      'push',
      { success: false, stdout: '', stderr: 'rejected: non-fast-forward\n' },
      'rejected: non-fast-forward\n',
    ],
    ['pull', { success: true, stdout: 'Fast-forward\n', stderr: 'hint' }, null],
    // git commit says why on its standard output; the last line is the summary.
    [
      'commit',
      {
        success: false,
        stdout: 'On branch main\nnothing to commit, working tree clean\n',
        stderr: '',
      },
      'nothing to commit, working tree clean',
    ],
    [
      'commit',
      { success: false, stdout: 'On branch main\n', stderr: 'error: pre-commit hook failed\n' },
      'error: pre-commit hook failed\n',
    ],
  ] as const)('a %s answering %j shows %j and is recorded', async (op, result, error) => {
    const h = await repo();
    h.core.error = 'earlier';
    h.backend.gitOps[op] = () => ({ ...result });
    if (op === 'commit') await h.workspace.commit('msg');
    else await h.workspace[op]();
    expect(h.workspace.error).toBe(error);
    expect(h.workspace.lastGitOutput).toEqual({ op, output: result });
  });

  it.each([
    ['pull', 'Pull failed: '],
    ['push', 'Push failed: '],
    ['commit', 'Commit failed: '],
  ] as const)(
    'a %s that cannot start git shows "%s" and keeps the last output',
    async (op, prefix) => {
      const h = await repo();
      const last = { op: 'pull' as const, output: { success: true, stdout: 'x', stderr: '' } };
      h.core.lastGitOutput = last;
      h.backend.failNext(`git_${op}`, 'io error: program not found');
      if (op === 'commit') await h.workspace.commit('msg');
      else await h.workspace[op]();
      expect(h.workspace.error).toBe(prefix + 'io error: program not found');
      expect(h.workspace.lastGitOutput).toBe(last);
      expect(h.workspace.gitInProgress).toBeNull();
    },
  );

  it('does nothing without a workspace', async () => {
    const h = harness();
    await h.workspace.pull();
    await h.workspace.push();
    await h.workspace.commit('m');
    expect(h.backend.calls).toEqual([]);
    expect(h.workspace.error).toBeNull();
  });

  it('a pull rescans and then finds the files it changed under open tabs', async () => {
    const h = await repo();
    h.workspace.updateSource(A, 'typed');
    h.backend.gitOps.pull = () => {
      h.backend.writeOutside(A, 'pulled');
      h.backend.writeOutside(B, 'pulled too');
      return { success: true, stdout: 'Updating\n', stderr: '' };
    };
    const scans = h.backend.callsOf('folder_scan').length;
    await h.workspace.pull();
    expect(h.backend.callsOf('folder_scan').length).toBe(scans + 1);
    // Unsaved edits under a pulled file ask; a tab without them shows the pulled text.
    expect(h.workspace.conflicts.get(A)).toBe('modified');
    expect(h.workspace.findTab(B)?.source).toBe('pulled too');
  });

  it('a push refreshes the git data and writes no pending autosave first', async () => {
    const h = await repo();
    h.workspace.updateSource(A, 'typed');
    const infos = h.backend.callsOf('git_repo_info').length;
    await h.workspace.push();
    expect(h.backend.callsOf('git_repo_info').length).toBe(infos + 1);
    expect(h.backend.read(A)).toBe('A');
  });
});

describe('commit', () => {
  it('a message of blanks shows "Commit message is empty." and starts nothing', async () => {
    const h = await repo();
    await h.workspace.commit('  \n ');
    expect(h.workspace.error).toBe('Commit message is empty.');
    expect(h.workspace.gitInProgress).toBeNull();
    expect(h.backend.callsOf('git_commit')).toEqual([]);
  });

  it('writes every pending autosave first and sends the trimmed message', async () => {
    const h = await repo();
    let onDisk: string | undefined;
    h.backend.gitOps.commit = (args) => {
      onDisk = h.backend.read(A);
      return { success: true, stdout: `[main abc] ${args.message as string}\n`, stderr: '' };
    };
    h.workspace.updateSource(A, 'typed up to the click');
    await h.workspace.commit('  Add API  ');
    expect(onDisk).toBe('typed up to the click');
    expect(h.backend.callsOf('git_commit')[0]?.args).toEqual({ path: ROOT, message: 'Add API' });
  });
});

describe('revert', () => {
  it.each<[string, GitStatusWord | undefined, boolean, boolean]>([
    ['an untracked file with edits', 'untracked', true, false],
    ['an added file', 'added', false, false],
    ['a modified file', 'modified', false, true],
    ['a deleted file', 'deleted', false, true],
    ['a clean tracked file with edits', undefined, true, true],
    ['a clean tracked file without edits', undefined, false, false],
  ])('canRevertActive for %s', async (_case, status, edited, expected) => {
    const h = await repo();
    if (status) h.core.statuses = new Map([[A, status]]);
    if (edited) h.workspace.updateSource(A, 'edited');
    expect(h.workspace.canRevertActive()).toBe(expected);
  });

  it('works from the diff tab of a file, and the diff shows what is left afterwards', async () => {
    const h = await repo();
    h.backend.writeOutside(A, 'changed on disk');
    h.backend.gitStatus = [{ path: A, status: 'modified' }];
    await h.workspace.refreshStatuses();
    await h.workspace.openDiff(A, 'a');
    expect(h.workspace.active?.diff?.working_source).toBe('changed on disk');
    expect(h.workspace.canRevertActive()).toBe(true);

    await h.workspace.revertActive();
    expect(h.backend.read(A)).toBe('A at HEAD');
    expect(h.workspace.active?.diff).toMatchObject({
      working_source: 'A at HEAD',
      unified: '',
      targetPath: A,
    });
    expect(h.workspace.findTab(A)?.source).toBe('A at HEAD');
    expect(harness().workspace.canRevertActive()).toBe(false);
  });

  it('a changed file gets its HEAD text back, the conflict goes and the editor keeps its history', async () => {
    const h = await repo();
    h.backend.writeOutside(A, 'changed on disk');
    h.core.statuses = new Map([[A, 'modified']]);
    h.core.conflicts.set(A, 'modified');
    h.workspace.updateSource(A, 'edited');

    await h.workspace.revertActive();
    await vi.advanceTimersByTimeAsync(1000);

    expect(h.backend.read(A)).toBe('A at HEAD');
    expect(h.workspace.active).toMatchObject({
      source: 'A at HEAD',
      savedSource: 'A at HEAD',
      mtime: h.backend.mtime(A),
      resetSignal: 0,
    });
    expect(h.workspace.conflicts.size).toBe(0);
    expect(h.backend.writesTo(A)).toEqual([]);
  });

  it('a file without a status is only reloaded from disk', async () => {
    const h = await repo();
    h.workspace.updateSource(A, 'edited');
    await h.workspace.revertActive();
    expect(h.backend.callsOf('git_revert')).toEqual([]);
    expect(h.workspace.active?.source).toBe('A');
  });

  it('a write already waiting for the file time does not land on the reverted file', async () => {
    const h = await repo();
    h.backend.gitStatus = [{ path: A, status: 'modified' }];
    await h.workspace.refreshStatuses();
    const stat = h.backend.hold('file_stat');
    h.workspace.updateSource(A, 'edited');
    await vi.advanceTimersByTimeAsync(500);
    const reverting = h.workspace.revertActive();
    stat.release();
    await reverting;
    await settle();
    expect(h.backend.read(A)).toBe('A at HEAD');
    expect(h.workspace.active?.source).toBe('A at HEAD');
  });

  it('a failure shows "Revert failed: " and leaves the tab as it was', async () => {
    const h = await repo();
    h.core.statuses = new Map([[at('b.c4'), 'modified']]);
    h.workspace.selectTab(at('b.c4'));
    h.workspace.updateSource(at('b.c4'), 'edited');
    await h.workspace.revertActive();
    expect(h.workspace.error).toBe(
      "Revert failed: git error: the path 'b.c4' does not exist in the given tree; class=Tree (14); code=NotFound (-3)",
    );
    expect(h.workspace.active?.source).toBe('edited');
  });
});

describe('the git result notice', () => {
  const ok = (stdout: string) => ({ success: true, stdout, stderr: '' });

  it('a success is cleared 4000 ms later; a newer success gets its own 4000 ms', async () => {
    const h = await repo();
    h.backend.gitOps.push = () => ok('first\n');
    await h.workspace.push();
    await vi.advanceTimersByTimeAsync(3000);
    h.backend.gitOps.push = () => ok('second\n');
    await h.workspace.push();
    await vi.advanceTimersByTimeAsync(3999);
    expect(h.workspace.lastGitOutput?.output.stdout).toBe('second\n');
    await vi.advanceTimersByTimeAsync(1);
    expect(h.workspace.lastGitOutput).toBeNull();
  });

  it('a failure stays recorded; dismissing clears the notice and the error at once', async () => {
    const h = await repo();
    h.backend.gitOps.pull = () => ({ success: false, stdout: '', stderr: 'fatal: no remote' });
    await h.workspace.pull();
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.workspace.lastGitOutput?.output.success).toBe(false);
    expect(h.workspace.error).toBe('fatal: no remote');
    h.workspace.clearGitNotice();
    h.workspace.dismissError();
    expect([h.workspace.lastGitOutput, h.workspace.error]).toEqual([null, null]);
  });
});
