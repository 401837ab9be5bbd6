// The ways a user's typing could be lost, each closed.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { at, harness, openWorkspace, ROOT, settle, type Harness } from './testing/harness';

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const A = at('a.c4');
const TYPED = 'title A typed\n';

/** How a case opens its tabs (the typed text goes into a.c4) and then drops a.c4's tab. */
interface DropCase {
  open(h: Harness): Promise<void>;
  drop(h: Harness): Promise<void>;
}

const drops: Record<string, DropCase> = {
  'replacing the preview tab': {
    open: (h) => h.workspace.openFile(A, 'a'),
    drop: (h) => h.workspace.openFile(at('b.c4'), 'b'),
  },
  'replacing the tab in single-tab mode': {
    open: async (h) => {
      await h.workspace.openFile(A, 'a', { preview: false });
      await h.workspace.enableSingleTabMode();
    },
    drop: (h) => h.workspace.openFile(at('b.c4'), 'b'),
  },
  'enabling single-tab mode': {
    open: async (h) => {
      await openWorkspace(h, 'a.c4', 'b.c4');
    },
    drop: (h) => h.workspace.enableSingleTabMode(),
  },
  'a drilldown in single-tab mode': {
    open: async (h) => {
      await h.workspace.openFile(A, 'a', { preview: false });
      await h.workspace.enableSingleTabMode();
    },
    drop: (h) => h.workspace.drilldown(at('b.c4'), 'b'),
  },
  'going back up from a drilldown': {
    open: async (h) => {
      await h.workspace.openFile(at('b.c4'), 'b', { preview: false });
      await h.workspace.enableSingleTabMode();
      await h.workspace.drilldown(A, 'a');
    },
    drop: (h) => h.workspace.drillUp(),
  },
  'opening another folder': {
    open: (h) => h.workspace.openFile(A, 'a', { preview: false }),
    drop: (h) => h.workspace.openFolder('C:/other'),
  },
  'closing the workspace': {
    open: (h) => h.workspace.openFile(A, 'a', { preview: false }),
    drop: (h) => h.workspace.closeWorkspace(),
  },
  'closing the tab': {
    open: (h) => h.workspace.openFile(A, 'a', { preview: false }),
    drop: (h) => h.workspace.closeTab(A),
  },
};

/** Every drop asks before text that cannot be written goes. */
const asking = Object.entries(drops);

let unwatch: (() => void) | null = null;
afterEach(() => {
  unwatch?.();
  unwatch = null;
});

/** Opens the case's tabs, types into a.c4 and starts the drop 100 ms later; `before` runs just before it. */
async function typedThenDropping(
  c: DropCase,
  before?: (h: Harness) => void,
): Promise<{ h: Harness; dropped: Promise<void> }> {
  const h = harness({ 'a.c4': 'title A\n', 'b.c4': 'title B\n' });
  h.backend.seed({ 'C:/other/x.c4': 'x' });
  unwatch = h.workspace.watchConflicts();
  await h.workspace.openFolder(ROOT);
  await c.open(h);
  await settle();
  h.workspace.updateSource(A, TYPED);
  await vi.advanceTimersByTimeAsync(100);
  before?.(h);
  const dropped = c.drop(h);
  await settle();
  return { h, dropped };
}

async function typedThenDropped(c: DropCase, before?: (h: Harness) => void): Promise<Harness> {
  const { h, dropped } = await typedThenDropping(c, before);
  await dropped;
  await settle();
  return h;
}

/** Answers the shown question with a choice's id (null closes it); fails when another is shown. */
async function choose(h: Harness, title: string, choice: string | null): Promise<void> {
  await settle();
  expect(h.prompts.current?.title).toBe(title);
  h.prompts.current!.answer(choice);
  await settle();
}

const UNSAVED_CHOICES = ['Discard changes', 'Cancel', 'Save As…'];

describe('a tab closed or replaced within 500 ms of an edit', () => {
  it.each(Object.entries(drops))('%s writes the edit first', async (_case, c) => {
    const h = await typedThenDropped(c);
    expect(h.backend.read(A)).toBe(TYPED);
    expect(h.workspace.error).toBeNull();
  });

  it.each(asking)(
    '%s asks what to do when the write fails; Cancel keeps the tab and its text',
    async (_case, c) => {
      const { h, dropped } = await typedThenDropping(c, (h) =>
        h.backend.failNext('file_write', 'disk full'),
      );
      expect(h.prompts.current).toMatchObject({
        title: 'Unsaved changes',
        message:
          '"a.c4" has changes that could not be saved:\ndisk full\n\n' +
          'Discard changes closes it without them; the file on disk stays as it is.\n' +
          'Save As… writes them to a file you pick, then closes it.\n' +
          'Cancel keeps it open with your changes.',
      });
      expect(h.prompts.current?.choices.map((c) => c.label)).toEqual(UNSAVED_CHOICES);
      await choose(h, 'Unsaved changes', 'cancel');
      await dropped;
      expect(h.workspace.findTab(A)?.source).toBe(TYPED);
      expect(h.workspace.error).toBe('Save failed: disk full');
      expect(h.backend.read(A)).toBe('title A\n');
    },
  );

  it.each(asking)(
    '%s lets the tab go after "Discard changes", leaving the file as it was',
    async (_case, c) => {
      const { h, dropped } = await typedThenDropping(c, (h) =>
        h.backend.failNext('file_write', 'disk full'),
      );
      await choose(h, 'Unsaved changes', 'discard');
      await dropped;
      expect(h.workspace.findTab(A)).toBeUndefined();
      expect(h.backend.read(A)).toBe('title A\n');
    },
  );

  it.each(asking)(
    '%s keeps the outside text on disk and asks before the tab goes when the file changed on disk',
    async (_case, c) => {
      const { h, dropped } = await typedThenDropping(c, (h) =>
        h.backend.writeOutside(A, 'outside'),
      );
      // The shown tab's change is put to the user first; closing that dialog decides nothing.
      if (h.prompts.current?.title === 'File changed externally') {
        await choose(h, 'File changed externally', null);
      }
      expect(h.prompts.current?.message).toContain(
        'could not be saved:\nThe file was changed on disk by something outside orvo.',
      );
      await choose(h, 'Unsaved changes', 'cancel');
      await dropped;
      expect(h.workspace.findTab(A)?.source).toBe(TYPED);
      expect(h.workspace.conflicts.get(A)).toBe('modified');
      expect(h.backend.read(A)).toBe('outside');
    },
  );
});

describe('closing a tab whose text cannot be written', () => {
  const closing = drops['closing the tab']!;
  const failingWrite = (h: Harness) => h.backend.failNext('file_write', 'disk full');

  it.each<
    [string, Array<string | null>, Array<string | null>, string | undefined, string | undefined]
  >([
    // answers, save dialog answers → the tab's text afterwards (undefined: closed), the copy
    ['Esc', [null], [], TYPED, undefined],
    ['Save As… to a picked file', ['save-as'], ['C:/ws/rescued'], undefined, TYPED],
    ['Save As… cancelled, then Cancel', ['save-as', 'cancel'], [null], TYPED, undefined],
    ['Save As… cancelled, then Discard', ['save-as', 'discard'], [null], undefined, undefined],
  ])('%s', async (_case, answers, picks, tabText, copy) => {
    const { h, dropped } = await typedThenDropping(closing, failingWrite);
    h.win.saveAnswers.push(...picks);
    for (const answer of answers) await choose(h, 'Unsaved changes', answer);
    await dropped;
    expect(h.prompts.current).toBeNull();
    expect(h.workspace.findTab(A)?.source).toBe(tabText);
    expect(h.backend.read(at('rescued.c4'))).toBe(copy);
    expect(h.backend.read(A)).toBe('title A\n');
  });

  it('asks again, saying why, when the copy cannot be written either', async () => {
    const { h, dropped } = await typedThenDropping(closing, failingWrite);
    h.win.saveAnswers.push('C:/missing/rescued.c4');
    await choose(h, 'Unsaved changes', 'save-as');
    expect(h.prompts.current?.message).toContain(
      'could not be saved:\nSave As failed: io error reading C:/missing/rescued.c4.tmp',
    );
    await choose(h, 'Unsaved changes', 'cancel');
    await dropped;
    expect(h.workspace.findTab(A)?.source).toBe(TYPED);
  });

  it('goes without a question once the change on disk is settled by overwriting it', async () => {
    const { h, dropped } = await typedThenDropping(closing, (h) =>
      h.backend.writeOutside(A, 'outside'),
    );
    await choose(h, 'File changed externally', 'overwrite');
    await dropped;
    expect(h.prompts.current).toBeNull();
    expect(h.workspace.findTab(A)).toBeUndefined();
    expect(h.backend.read(A)).toBe(TYPED);
  });

  it('asks about a tab whose file was deleted outside even without unsaved edits', async () => {
    const h = harness({ 'a.c4': 'title A\n' });
    await openWorkspace(h, 'a.c4');
    h.backend.deleteOutside(A);
    await h.workspace.checkExternalChanges();
    await choose(h, 'File deleted externally', null);
    const closed = h.workspace.closeTab(A);
    await choose(h, 'Unsaved changes', null);
    await closed;
    expect(h.workspace.findTab(A)?.source).toBe('title A\n');
    expect(h.prompts.current).toBeNull();
  });
});

describe('revertActive', () => {
  async function failedRevert(): Promise<Harness> {
    const h = harness({ 'a.c4': 'title A\n' });
    h.backend.repoRoot = ROOT;
    h.backend.gitStatus = [{ path: A, status: 'modified' }];
    await openWorkspace(h, 'a.c4');
    h.workspace.updateSource(A, TYPED);
    h.backend.failNext('git_revert', 'git error: index locked');
    await h.workspace.revertActive();
    return h;
  }

  it('that fails leaves the edit due: it is written 500 ms after it was typed', async () => {
    const h = await failedRevert();
    expect(h.workspace.error).toBe('Revert failed: git error: index locked');
    expect(h.workspace.pendingWrites.has(A)).toBe(true);
    await vi.advanceTimersByTimeAsync(500);
    expect(h.backend.read(A)).toBe(TYPED);
  });

  it('that fails leaves the edit to be written when the window closes', async () => {
    const h = await failedRevert();
    const stop = await h.session.start();
    await h.win.requestClose();
    expect(h.backend.read(A)).toBe(TYPED);
    expect(h.win.destroyed).toBe(true);
    stop();
  });
});

describe('a folder scan answering for a workspace that is gone', () => {
  it('does not bring back a workspace that was replaced meanwhile', async () => {
    const h = harness({ 'a.c4': 'A' });
    h.backend.seed({ 'C:/other/x.c4': 'x' });
    await openWorkspace(h, 'a.c4');
    await h.workspace.applyFsChanges([{ path: at('new.c4'), kind: 'modify' }]);
    const other = h.backend.hold('folder_scan', (args) => args.path === 'C:/other');
    const opening = h.workspace.openFolder('C:/other');
    await vi.advanceTimersByTimeAsync(250); // the tree rescan of the old root goes out
    expect(h.backend.callsOf('folder_scan').at(-1)?.args.path).toBe(ROOT);
    other.release();
    await opening;
    await settle();
    expect(h.workspace.folder?.root).toBe('C:/other');
    expect(h.workspace.tabs).toEqual([]);
  });

  it('does not bring back a workspace that was closed meanwhile', async () => {
    const h = harness({ 'a.c4': 'A' });
    await openWorkspace(h, 'a.c4');
    const scan = h.backend.hold('folder_scan');
    const closing = h.workspace.closeWorkspace();
    const refreshing = h.workspace.refreshFolder();
    await closing;
    expect(h.workspace.folder).toBeNull();
    scan.release();
    await refreshing;
    await settle();
    expect(h.workspace.folder).toBeNull();
    expect(h.workspace.repoInfo).toBeNull();
  });
});

it('Save As onto the file of the open tab is not a change made outside', async () => {
  const h = harness({ 'a.c4': 'title A\n' });
  h.backend.simulateWatcher = true;
  const stop = await h.session.start();
  await openWorkspace(h, 'a.c4');
  h.workspace.updateSource(A, TYPED);
  await h.workspace.saveAsCopy(A, TYPED);
  await vi.advanceTimersByTimeAsync(2000);
  await h.workspace.checkExternalChanges();
  await settle();
  expect(h.workspace.conflicts.size).toBe(0);
  expect(h.prompts.current).toBeNull();
  expect(h.workspace.active).toMatchObject({ path: A, source: TYPED, savedSource: TYPED });
  stop();
});

it('clearing the search query while a search runs leaves the results empty', async () => {
  const h = harness({ 'a.c4': 'system Api\n' });
  await h.workspace.openFolder(ROOT);
  h.search.toggle();
  const search = h.backend.hold('files_search');
  h.search.setQuery('api');
  await vi.advanceTimersByTimeAsync(250);
  expect(search.reached).toBe(true);
  h.search.setQuery('');
  search.release();
  await settle();
  expect([h.search.results, h.search.loading]).toEqual([[], false]);
});

it('a state change in the last 250 ms before the window closes is saved at the close', async () => {
  const h = harness();
  const stop = await h.session.start();
  await vi.advanceTimersByTimeAsync(1000);
  h.theme.toggle();
  await vi.advanceTimersByTimeAsync(100);
  await h.win.requestClose();
  expect(h.backend.state?.theme).toBe('dark');
  const order = h.backend.calls.map((c) => c.command);
  expect(order.at(-1)).toBe('state_save');
  expect(h.win.destroyed).toBe(true);
  await vi.advanceTimersByTimeAsync(1000);
  expect(h.backend.callsOf('state_save').length).toBe(2);
  stop();
});

describe('a file name typed with an upper-case extension', () => {
  const inTree = (h: Harness, path: string) =>
    JSON.stringify(h.workspace.folder?.tree).includes(`"absolute_path":"${path}"`);

  it('is created in lower case, so the tree shows it', async () => {
    const h = harness();
    await openWorkspace(h);
    await h.workspace.createFile('', 'Plan.C4');
    expect(h.backend.read(at('Plan.c4'))).toBe('title Plan\n');
    expect(inTree(h, at('Plan.c4'))).toBe(true);
    expect(h.workspace.active).toMatchObject({ path: at('Plan.c4'), name: 'Plan' });
  });

  it('is renamed to in lower case, so the tree shows it', async () => {
    const h = harness({ 'a.c4': 'A' });
    await openWorkspace(h, 'a.c4');
    await h.workspace.renameFile(A, 'Next.C4');
    expect(h.backend.exists(at('Next.c4'))).toBe(true);
    expect(inTree(h, at('Next.c4'))).toBe(true);
    expect(h.workspace.active).toMatchObject({ path: at('Next.c4'), name: 'Next' });
  });
});
