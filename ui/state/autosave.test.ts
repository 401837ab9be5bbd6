import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { at, harness, openWorkspace, settle } from './testing/harness';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const A = at('a.c4');

async function openA() {
  const h = harness({ 'a.c4': 'A', 'b.c4': 'B' });
  await openWorkspace(h, 'b.c4', 'a.c4');
  return h;
}

describe('autosave debounce', () => {
  it('three edits 200 ms apart give one write, 500 ms after the third', async () => {
    const h = await openA();
    for (const text of ['A1', 'A12', 'A123']) {
      h.workspace.updateSource(A, text);
      await vi.advanceTimersByTimeAsync(200);
    }
    await vi.advanceTimersByTimeAsync(299);
    expect(h.backend.writesTo(A)).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.backend.writesTo(A)).toEqual(['A123']);

    const tab = h.workspace.findTab(A)!;
    expect(tab.savedSource).toBe('A123');
    expect(tab.mtime).toBe(h.backend.mtime(A));
    expect(h.workspace.isDirty(tab)).toBe(false);
    expect(h.workspace.pendingWrites.size).toBe(0);
  });

  it('each successful write refreshes the git data', async () => {
    const h = await openA();
    const before = h.backend.callsOf('git_status').length;
    h.workspace.updateSource(A, 'A1');
    await vi.advanceTimersByTimeAsync(500);
    expect(h.backend.callsOf('git_status').length).toBe(before + 1);
    expect(h.backend.callsOf('git_repo_info').length).toBe(before + 1);
  });
});

describe('the modification-time guard', () => {
  type Opened = Awaited<ReturnType<typeof openA>>;
  // The buffer holds "mine" (unsaved) when the autosave falls due.
  it.each<[string, (h: Opened) => void, string[], string | undefined, string | undefined]>([
    ['changed', (h) => void h.backend.writeOutside(A, 'theirs'), [], 'theirs', 'modified'],
    ['deleted', (h) => h.backend.deleteOutside(A), [], undefined, 'deleted'],
    // Nothing differs but the time: the tab takes it, and the write goes ahead.
    ['only touched', (h) => void h.backend.touchOutside(A), ['mine'], 'mine', undefined],
    // The disk already holds the buffer: the tab takes it as saved, with nothing to write.
    ['given the same text', (h) => void h.backend.writeOutside(A, 'mine'), [], 'mine', undefined],
  ])(
    'a file %s on disk: writes %j, disk %j, conflict %s',
    async (_case, outside, writes, onDisk, kind) => {
      const h = await openA();
      outside(h);
      h.workspace.updateSource(A, 'mine');
      await vi.advanceTimersByTimeAsync(500);

      expect(h.backend.writesTo(A)).toEqual(writes);
      expect(h.backend.read(A)).toBe(onDisk);
      expect(h.workspace.conflicts.get(A)).toBe(kind);
      expect(h.workspace.findTab(A)?.source).toBe('mine');
    },
  );

  it('an autosave that falls due while a conflict is pending writes nothing', async () => {
    const h = await openA();
    h.core.conflicts.set(A, 'modified');
    h.workspace.updateSource(A, 'mine');
    await vi.advanceTimersByTimeAsync(500);
    await h.workspace.saveActive();
    expect(h.backend.callsOf('file_stat')).toEqual([]);
    expect(h.backend.writesTo(A)).toEqual([]);
  });
});

describe('edits racing a write', () => {
  it('typing while a write is under way leaves the tab dirty and writes again 500 ms after the last keystroke', async () => {
    const h = await openA();
    const write = h.backend.hold('file_write');
    h.workspace.updateSource(A, 'first');
    await vi.advanceTimersByTimeAsync(500);
    expect(write.reached).toBe(true);

    h.workspace.updateSource(A, 'first and more');
    write.release();
    await settle();
    const tab = h.workspace.findTab(A)!;
    expect(tab.savedSource).toBe('first');
    expect(h.workspace.isDirty(tab)).toBe(true);

    await vi.advanceTimersByTimeAsync(500);
    expect(h.backend.writesTo(A)).toEqual(['first', 'first and more']);
    expect(h.workspace.conflicts.size).toBe(0);
  });

  it('a flush that starts while another is writing the same path neither writes twice nor sees a conflict', async () => {
    const h = await openA();
    const write = h.backend.hold('file_write');
    h.workspace.updateSource(A, 'typed');
    await vi.advanceTimersByTimeAsync(500);
    h.workspace.selectTab(at('b.c4'));
    const explicit = h.workspace.flushPath(A);
    write.release();
    await explicit;
    await settle();

    expect(h.backend.writesTo(A)).toEqual(['typed']);
    expect(h.workspace.conflicts.size).toBe(0);
    expect(h.workspace.findTab(A)?.mtime).toBe(h.backend.mtime(A));
  });

  it('a second flush with newer text writes after the first and compares with the first write time', async () => {
    const h = await openA();
    const write = h.backend.hold('file_write');
    h.workspace.updateSource(A, 'one');
    const first = h.workspace.flushPath(A);
    await settle();
    expect(write.reached).toBe(true);
    h.workspace.updateSource(A, 'two');
    const second = h.workspace.flushPath(A);
    write.release();
    await Promise.all([first, second]);

    expect(h.backend.writesTo(A)).toEqual(['one', 'two']);
    expect(h.workspace.conflicts.size).toBe(0);
    expect(h.workspace.findTab(A)?.savedSource).toBe('two');
  });

  it('a delete that comes while the write waits for the file time does not bring the file back', async () => {
    const h = await openA();
    const stat = h.backend.hold('file_stat');
    h.workspace.updateSource(A, 'typed');
    await vi.advanceTimersByTimeAsync(500);
    const deleting = h.workspace.deletePath(A);
    stat.release();
    await deleting;
    await settle();

    expect(h.backend.exists(A)).toBe(false);
    expect(h.backend.writesTo(A)).toEqual([]);
  });
});

describe('explicit saves', () => {
  it('Ctrl+S on a dirty tab writes at once and cancels the timer; on a clean tab it writes nothing', async () => {
    const h = await openA();
    await h.workspace.saveActive();
    expect(h.backend.callsOf('file_write')).toEqual([]);

    h.workspace.updateSource(A, 'saved now');
    await h.workspace.saveActive();
    expect(h.backend.writesTo(A)).toEqual(['saved now']);
    expect(h.workspace.pendingWrites.has(A)).toBe(false);
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.backend.writesTo(A)).toEqual(['saved now']);
  });

  it('a failed write shows "Save failed: " and the tab stays dirty until the next edit writes it', async () => {
    const h = await openA();
    h.backend.failNext('file_write', 'io error reading C:/ws/a.c4.tmp: Disk full (os error 28)');
    h.workspace.updateSource(A, 'unlucky');
    await vi.advanceTimersByTimeAsync(500);
    expect(h.workspace.error).toBe(
      'Save failed: io error reading C:/ws/a.c4.tmp: Disk full (os error 28)',
    );
    expect(h.workspace.isDirty(h.workspace.findTab(A)!)).toBe(true);

    await h.workspace.flushAll();
    expect(h.backend.read(A)).toBe('A');

    h.workspace.updateSource(A, 'lucky');
    await vi.advanceTimersByTimeAsync(500);
    expect(h.backend.read(A)).toBe('lucky');
  });

  it('flushAll writes every pending document', async () => {
    const h = await openA();
    h.workspace.updateSource(A, 'A typed');
    h.workspace.updateSource(at('b.c4'), 'B typed');
    await h.workspace.flushAll();
    expect(h.backend.read(A)).toBe('A typed');
    expect(h.backend.read(at('b.c4'))).toBe('B typed');
  });

  it('flushAll also waits for a write already under way', async () => {
    const h = await openA();
    const write = h.backend.hold('file_write');
    h.workspace.updateSource(A, 'A typed');
    await vi.advanceTimersByTimeAsync(500);

    let done = false;
    const all = h.workspace.flushAll().then(() => (done = true));
    await settle();
    expect(done).toBe(false);
    write.release();
    await all;
    expect(h.backend.read(A)).toBe('A typed');
  });
});
