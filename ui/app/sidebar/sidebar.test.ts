// @vitest-environment happy-dom
import { cleanup, fireEvent, screen, within } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, describe, expect, test } from 'vitest';
import { harness, ROOT, type Harness } from '../../state/testing/harness';
import type { GitStatusWord, RepoInfo } from '../../state/types';
import { FakeWindowShell, renderWithStores } from '../testing/render';
import Sidebar from './Sidebar.svelte';

afterEach(cleanup);

/** Lets the fake backend's answers and the component's updates land. */
async function flush() {
  for (let i = 0; i < 5; i++) {
    await new Promise((r) => setTimeout(r, 0));
    await tick();
  }
}

const IN_REPO: RepoInfo = {
  in_repo: true,
  has_remote: true,
  branch: 'main',
  ahead: 0,
  behind: 0,
  dirty: true,
};

const FILES = {
  'docs/api/a.c4': 'title A\n',
  'docs/b.c4': 'title B\n',
  'top.c4': 'title Top\n',
};

interface MountOptions {
  files?: Record<string, string>;
  open?: boolean;
  /** Git statuses by path relative to the root; the root becomes a repository. */
  status?: Record<string, GitStatusWord>;
  repo?: Partial<RepoInfo>;
}

/** The sidebar over the fake backend, the workspace open unless `open` is false. */
async function mount({ files = FILES, open = true, status, repo }: MountOptions = {}) {
  const h = harness(files);
  if (status || repo) {
    h.backend.repoRoot = ROOT;
    h.backend.gitStatus = Object.entries(status ?? {}).map(([rel, word]) => ({
      path: `${ROOT}/${rel}`,
      status: word,
    }));
    h.backend.repoInfo = { ...IN_REPO, ...repo };
  }
  const log = new FakeWindowShell();
  renderWithStores(Sidebar, h, { shell: log });
  if (open) await h.workspace.openFolder(ROOT);
  await flush();
  return { h, log };
}

const tree = () => screen.getByRole('tree', { name: 'Files' });
const rowNames = () =>
  within(tree())
    .queryAllByRole('treeitem')
    .map((r) => r.getAttribute('title'));
const row = (rel: string) =>
  within(tree())
    .getAllByRole('treeitem')
    .find((r) => r.getAttribute('title') === rel)!;

async function answerPrompt(answer: boolean, h: Harness) {
  await flush();
  const request = h.prompts.current;
  if (!request) throw new Error('no prompt is shown');
  request.resolve(answer);
  await flush();
  return request;
}

async function pickMenuItem(label: string) {
  await fireEvent.click(screen.getByRole('menuitem', { name: label }));
  await flush();
}

describe('without a workspace', () => {
  test('the tree invites to open a folder, the git buttons and New entries are disabled', async () => {
    await mount({ files: {}, open: false });
    expect(screen.getByText('Open a folder to get started.')).toBeTruthy();
    expect(screen.getByText('Workspace')).toBeTruthy();
    for (const label of ['Git pull', 'Git commit', 'Git push', 'Revert active file to git HEAD']) {
      expect((screen.getByRole('button', { name: label }) as HTMLButtonElement).disabled).toBe(
        true,
      );
    }
    expect(screen.getByRole('button', { name: 'Git pull' }).title).toBe('Pull (not a git repo)');
    await fireEvent.click(screen.getByRole('button', { name: 'More actions' }));
    const disabled = (label: string) =>
      (screen.getByRole('menuitem', { name: label }) as HTMLButtonElement).disabled;
    expect([
      disabled('New file…'),
      disabled('New folder…'),
      disabled('Open Workspace…'),
      disabled('Close Workspace'),
    ]).toEqual([true, true, false, true]);
  });
});

describe('the tree', () => {
  test('an empty workspace reads "no .c4 files found" until New file shows its row', async () => {
    const { h } = await mount({ files: { 'readme.txt': 'x' } });
    expect(screen.getByText('no .c4 files found')).toBeTruthy();
    await fireEvent.contextMenu(tree());
    await pickMenuItem('New file…');
    expect(screen.queryByText('no .c4 files found')).toBeNull();
    const field = screen.getByRole('textbox', { name: 'New file name' }) as HTMLInputElement;
    expect(field.placeholder).toBe('filename.c4');
    expect(document.activeElement).toBe(field);
    field.value = '  plan  ';
    await fireEvent.keyDown(field, { key: 'Enter' });
    await flush();
    expect(h.backend.read(`${ROOT}/plan.c4`)).toBe('title plan\n');
    expect(h.workspace.activeTabPath).toBe(`${ROOT}/plan.c4`);
  });

  test('folders expand on click; a rescan keeps them, another root collapses them', async () => {
    const { h } = await mount();
    expect(rowNames()).toEqual(['docs', 'top.c4']);
    await fireEvent.click(row('docs'));
    expect(rowNames()).toEqual(['docs', 'docs/api', 'docs/b.c4', 'top.c4']);
    expect(row('docs').getAttribute('aria-expanded')).toBe('true');

    await h.workspace.refreshFolder();
    await flush();
    expect(rowNames()).toEqual(['docs', 'docs/api', 'docs/b.c4', 'top.c4']);

    // The search panel takes the tree's place for a while.
    await fireEvent.click(screen.getByRole('button', { name: 'Search in workspace' }));
    await fireEvent.click(screen.getByRole('button', { name: 'Search in workspace' }));
    await flush();
    expect(rowNames()).toEqual(['docs', 'docs/api', 'docs/b.c4', 'top.c4']);

    h.backend.seed({ 'C:/other/docs/x.c4': 'title X\n' });
    await h.workspace.openFolder('C:/other');
    await h.workspace.openFolder(ROOT);
    await flush();
    expect(rowNames()).toEqual(['docs', 'top.c4']);
  });

  test('a file shows its status letter and opens as preview on click, pinned on double click', async () => {
    const { h: h0 } = await mount({ status: { 'top.c4': 'conflicted' } });
    const letter = within(row('top.c4')).getByLabelText('git status conflicted');
    expect([letter.textContent, letter.title]).toEqual(['C', 'git: conflicted']);

    await fireEvent.click(row('top.c4'));
    await flush();
    expect(h0.workspace.active?.preview).toBe(true);
    await fireEvent.dblClick(row('top.c4'));
    await flush();
    expect(h0.workspace.active?.preview).toBe(false);
    expect(row('top.c4').classList.contains('active')).toBe(true);
  });

  // Each case starts with the tree focused and nothing expanded; `then` reads the cursor's
  // row and the visible rows.
  test.each([
    ['Down moves to the first row', ['ArrowDown'], 'docs', ['docs', 'top.c4']],
    ['Down, Down, Up', ['ArrowDown', 'ArrowDown', 'ArrowUp'], 'docs', ['docs', 'top.c4']],
    ['Up from nothing goes to the last row', ['ArrowUp'], 'top.c4', ['docs', 'top.c4']],
    [
      'Right expands a folder',
      ['ArrowDown', 'ArrowRight'],
      'docs',
      ['docs', 'docs/api', 'docs/b.c4', 'top.c4'],
    ],
    [
      'Right on an open folder enters it',
      ['ArrowDown', 'ArrowRight', 'ArrowRight'],
      'docs/api',
      ['docs', 'docs/api', 'docs/b.c4', 'top.c4'],
    ],
    [
      'Left from a child goes to its folder',
      ['ArrowDown', 'ArrowRight', 'End', 'ArrowUp', 'ArrowLeft'],
      'docs',
      ['docs', 'docs/api', 'docs/b.c4', 'top.c4'],
    ],
    [
      'Left on an open folder collapses it',
      ['ArrowDown', 'ArrowRight', 'ArrowLeft'],
      'docs',
      ['docs', 'top.c4'],
    ],
    [
      'Enter toggles a folder',
      ['ArrowDown', 'Enter'],
      'docs',
      ['docs', 'docs/api', 'docs/b.c4', 'top.c4'],
    ],
    ['End goes to the last row', ['End'], 'top.c4', ['docs', 'top.c4']],
  ])('keys: %s', async (_name, keys, cursor, visible) => {
    await mount();
    tree().focus();
    for (const key of keys) {
      await fireEvent.keyDown(tree(), { key });
      await flush();
    }
    const id = tree().getAttribute('aria-activedescendant');
    expect(document.getElementById(id!)?.getAttribute('title')).toBe(cursor);
    expect(rowNames()).toEqual(visible);
  });

  test('keys: Enter opens a file pinned, Space as preview, F2 renames, Delete asks', async () => {
    const { h } = await mount();
    tree().focus();
    await fireEvent.keyDown(tree(), { key: 'End' });
    await fireEvent.keyDown(tree(), { key: ' ' });
    await flush();
    expect([h.workspace.activeTabPath, h.workspace.active?.preview]).toEqual([
      `${ROOT}/top.c4`,
      true,
    ]);
    await fireEvent.keyDown(tree(), { key: 'Enter' });
    await flush();
    expect(h.workspace.active?.preview).toBe(false);

    await fireEvent.keyDown(tree(), { key: 'F2' });
    await flush();
    const field = screen.getByRole('textbox', { name: 'Rename' }) as HTMLInputElement;
    expect(field.value).toBe('top.c4');
    await fireEvent.keyDown(field, { key: 'Escape' });
    await flush();
    expect(screen.queryByRole('textbox')).toBeNull();

    await fireEvent.keyDown(tree(), { key: 'Delete' });
    const asked = await answerPrompt(true, h);
    expect([asked.title, asked.message, asked.kind]).toEqual([
      'Delete',
      'Delete file "top"? This cannot be undone.',
      'danger',
    ]);
    expect(h.backend.exists(`${ROOT}/top.c4`)).toBe(false);
    expect(h.workspace.tabs).toEqual([]);
  });
});

describe('inline rows', () => {
  test('New file from the header goes to the folder of the active file, expanding the way there', async () => {
    const { h } = await mount();
    await h.workspace.openFile(`${ROOT}/docs/api/a.c4`, 'a');
    await flush();
    await fireEvent.click(screen.getByRole('button', { name: 'More actions' }));
    await pickMenuItem('New file…');
    expect(rowNames()).toEqual(['docs', 'docs/api', 'docs/api/a.c4', 'docs/b.c4', 'top.c4']);
    const input = screen.getByRole('textbox', { name: 'New file name' });
    // The input row is the first row inside docs/api, one level deeper.
    expect(input.closest('.row')!.getAttribute('style')).toMatch(/padding-left:\s*32px/);
    await fireEvent.blur(input);
    await flush();
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  test('New folder: blanks cancel, a name creates the folder', async () => {
    const { h } = await mount();
    await fireEvent.contextMenu(row('docs'));
    await pickMenuItem('New folder…');
    let field = screen.getByRole('textbox', { name: 'New folder name' }) as HTMLInputElement;
    expect(field.placeholder).toBe('folder name');
    field.value = '   ';
    await fireEvent.keyDown(field, { key: 'Enter' });
    await flush();
    expect(screen.queryByRole('textbox')).toBeNull();

    await fireEvent.contextMenu(row('docs'));
    await pickMenuItem('New folder…');
    field = screen.getByRole('textbox', { name: 'New folder name' }) as HTMLInputElement;
    field.value = 'specs';
    await fireEvent.keyDown(field, { key: 'Enter' });
    await flush();
    expect(h.backend.exists(`${ROOT}/docs/specs`)).toBe(true);
    expect(rowNames()).toContain('docs/specs');
  });

  test('Rename selects the name without ".c4"; no change does nothing; a new name renames', async () => {
    const { h } = await mount();
    await fireEvent.contextMenu(row('top.c4'));
    await pickMenuItem('Rename…');
    let field = screen.getByRole('textbox', { name: 'Rename' }) as HTMLInputElement;
    expect([field.value, field.selectionStart, field.selectionEnd]).toEqual(['top.c4', 0, 3]);
    await fireEvent.keyDown(field, { key: 'Enter' });
    await flush();
    expect(h.backend.calls.some((c) => c.command === 'path_rename')).toBe(false);

    await fireEvent.contextMenu(row('top.c4'));
    await pickMenuItem('Rename…');
    field = screen.getByRole('textbox', { name: 'Rename' }) as HTMLInputElement;
    field.value = 'main.c4';
    await fireEvent.keyDown(field, { key: 'Enter' });
    await flush();
    expect(h.backend.exists(`${ROOT}/main.c4`)).toBe(true);
    expect(rowNames()).toEqual(['docs', 'main.c4']);
  });

  test('Rename of a folder starts with its whole name selected', async () => {
    const { h } = await mount();
    await fireEvent.contextMenu(row('docs'));
    await pickMenuItem('Rename…');
    expect(h.workspace.folder?.root + '/docs').toBe(`${ROOT}/docs`);
    const field = screen.getByRole('textbox', { name: 'Rename' }) as HTMLInputElement;
    expect([field.value, field.selectionStart, field.selectionEnd]).toEqual(['docs', 0, 4]);
  });
});

describe('context menus', () => {
  test('"Show changes" is offered only for a file with a status letter, and opens the diff tab', async () => {
    const { h } = await mount({ status: { 'top.c4': 'modified' } });
    await fireEvent.click(row('docs'));
    await fireEvent.contextMenu(row('docs/b.c4'));
    expect(screen.queryByRole('menuitem', { name: 'Show changes' })).toBeNull();
    await fireEvent.click(document.querySelector('.closer')!);
    await fireEvent.contextMenu(row('top.c4'));
    expect(screen.getAllByRole('menuitem').map((m) => m.textContent?.trim())).toEqual([
      'New file…',
      'New folder…',
      'Show changes',
      'Copy name',
      'Rename…',
      'Move to…',
      'Save As…',
      'Delete',
    ]);
    await pickMenuItem('Show changes');
    expect(h.workspace.activeTabPath).toBe(`diff:${ROOT}/top.c4`);
  });

  test('Copy name writes the file name with ".c4"; a refused clipboard is reported', async () => {
    const { h, log } = await mount();
    await fireEvent.contextMenu(row('top.c4'));
    await pickMenuItem('Copy name');
    expect(log.clipboard).toEqual(['top.c4']);
    log.clipboardFails = 'not allowed';
    await fireEvent.contextMenu(row('top.c4'));
    await pickMenuItem('Copy name');
    expect(h.workspace.error).toBe('Copy failed: not allowed');
  });

  test('Delete of a folder names it with " and ALL its contents"; Cancel keeps it', async () => {
    const { h } = await mount();
    await fireEvent.contextMenu(row('docs'));
    await pickMenuItem('Delete');
    const asked = await answerPrompt(false, h);
    expect([asked.message, asked.okLabel, asked.kind]).toEqual([
      'Delete folder "docs" and ALL its contents? This cannot be undone.',
      'Delete',
      'danger',
    ]);
    expect(h.backend.exists(`${ROOT}/docs/b.c4`)).toBe(true);
  });

  test('Save As asks again while the pick is outside the workspace, then copies the open buffer', async () => {
    const { h, log } = await mount();
    await h.workspace.openFile(`${ROOT}/top.c4`, 'top', { preview: false });
    h.workspace.updateSource(`${ROOT}/top.c4`, 'title Edited\n');
    log.saveAnswers = ['/outside/x.c4', `${ROOT}/docs/copy.c4`];
    await fireEvent.contextMenu(row('top.c4'));
    await pickMenuItem('Save As…');
    const asked = await answerPrompt(true, h);
    expect([asked.title, asked.message, asked.okLabel, asked.kind]).toEqual([
      'Save As',
      '"/outside/x.c4" is outside the workspace.\n\nPick a path inside the workspace, or cancel.',
      'Pick again',
      'warning',
    ]);
    await flush();
    expect(log.saveCalls).toEqual([
      {
        title: 'Save As',
        defaultPath: `${ROOT}/top.c4`,
        filters: [{ name: 'C4 diagram', extensions: ['c4'] }],
      },
      {
        title: 'Save As',
        defaultPath: `${ROOT}/top.c4`,
        filters: [{ name: 'C4 diagram', extensions: ['c4'] }],
      },
    ]);
    expect(h.backend.read(`${ROOT}/docs/copy.c4`)).toBe('title Edited\n');
  });

  test('Save As stops when the user cancels the "Pick again" question', async () => {
    const { h, log } = await mount();
    log.saveAnswers = ['/outside/x.c4'];
    await fireEvent.contextMenu(row('top.c4'));
    await pickMenuItem('Save As…');
    await answerPrompt(false, h);
    expect(log.saveCalls).toHaveLength(1);
    expect(h.backend.calls.some((c) => c.command === 'file_write')).toBe(false);
  });

  test('Refresh on the empty area rescans the folder', async () => {
    const { h } = await mount();
    h.backend.seed({ [`${ROOT}/late.c4`]: 'title Late\n' });
    await fireEvent.contextMenu(tree());
    await pickMenuItem('Refresh');
    expect(rowNames()).toEqual(['docs', 'late.c4', 'top.c4'].filter((n) => rowNames().includes(n)));
    expect(rowNames()).toContain('late.c4');
  });
});

describe('git buttons', () => {
  test('revert asks with the file name, then restores HEAD', async () => {
    const { h } = await mount({ status: { 'top.c4': 'modified' }, repo: { has_remote: false } });
    h.backend.head.set(`${ROOT}/top.c4`, 'title Head\n');
    await h.workspace.openFile(`${ROOT}/top.c4`, 'top', { preview: false });
    await flush();
    const revert = screen.getByRole('button', {
      name: 'Revert active file to git HEAD',
    }) as HTMLButtonElement;
    expect(revert.disabled).toBe(false);
    expect((screen.getByRole('button', { name: 'Git pull' }) as HTMLButtonElement).disabled).toBe(
      true,
    );
    await fireEvent.click(revert);
    const asked = await answerPrompt(true, h);
    expect([asked.title, asked.message, asked.okLabel, asked.kind]).toEqual([
      'Revert file',
      'Discard all local changes to "top" and restore from git HEAD?',
      'Revert',
      'danger',
    ]);
    expect(h.workspace.active?.source).toBe('title Head\n');
  });

  test('the commit dialog lists the changes, needs a message, commits on Ctrl+Enter and closes', async () => {
    const { h } = await mount({
      status: { 'top.c4': 'modified', 'docs/b.c4': 'untracked' },
      repo: {},
    });
    await fireEvent.click(screen.getByRole('button', { name: 'Git commit' }));
    await flush();
    const dialog = screen.getByRole('dialog', { name: 'Commit changes' });
    expect(
      within(dialog)
        .getAllByRole('listitem')
        .map((l) => [l.textContent?.replace(/\s+/g, ''), l.title]),
    ).toEqual([
      ['Mtop.c4', `${ROOT}/top.c4`],
      ['Ub.c4', `${ROOT}/docs/b.c4`],
    ]);
    const field = within(dialog).getByRole('textbox', {
      name: 'Commit message',
    }) as HTMLTextAreaElement;
    expect(document.activeElement).toBe(field);
    const commit = within(dialog).getByRole('button', { name: 'Commit' }) as HTMLButtonElement;
    await fireEvent.input(field, { target: { value: '   ' } });
    expect(commit.disabled).toBe(true);
    await fireEvent.keyDown(field, { key: 'Enter', ctrlKey: true });
    await flush();
    expect(h.backend.calls.some((c) => c.command === 'git_commit')).toBe(false);

    await fireEvent.input(field, { target: { value: 'Add the API view' } });
    expect(commit.disabled).toBe(false);
    await fireEvent.keyDown(field, { key: 'Enter', metaKey: true });
    await flush();
    expect(h.backend.calls.find((c) => c.command === 'git_commit')?.args).toMatchObject({
      message: 'Add the API view',
    });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(h.workspace.lastGitOutput?.op).toBe('commit');
  });

  test('Escape closes the commit dialog; with nothing changed it reads "nothing to commit"', async () => {
    const { h } = await mount({ repo: {} });
    await fireEvent.click(screen.getByRole('button', { name: 'Git commit' }));
    await flush();
    expect(screen.getByText('nothing to commit')).toBeTruthy();
    await fireEvent.keyDown(window, { key: 'Escape' });
    await flush();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  test('while a push runs, pull, commit, push and revert are disabled', async () => {
    const { h } = await mount({ status: { 'top.c4': 'modified' }, repo: { ahead: 1 } });
    await h.workspace.openFile(`${ROOT}/top.c4`, 'top');
    await flush();
    const labels = ['Git pull', 'Git commit', 'Git push', 'Revert active file to git HEAD'];
    const states = () =>
      labels.map((l) => (screen.getByRole('button', { name: l }) as HTMLButtonElement).disabled);
    expect(states()).toEqual([false, false, false, false]);
    expect(screen.getByRole('button', { name: 'Git push' }).title).toBe('Push main (1 ahead)');
    const held = h.backend.hold('git_push');
    await fireEvent.click(screen.getByRole('button', { name: 'Git push' }));
    await flush();
    expect(states()).toEqual([true, true, true, true]);
    held.release();
    await flush();
    expect(states()).toEqual([false, false, false, false]);
  });
});

describe('moving by drag and drop, or Move to…', () => {
  /** Drags the row with `from` onto the row with `onto` (null: the tree's empty area). */
  async function drag(from: string, onto: string | null) {
    const dataTransfer = { setData: () => {}, effectAllowed: '', dropEffect: '' };
    const target = onto === null ? tree() : row(onto);
    await fireEvent.dragStart(row(from), { dataTransfer });
    await fireEvent.dragOver(target, { dataTransfer });
    await flush();
    const shown = (onto === null ? tree() : target).className;
    await fireEvent.drop(target, { dataTransfer });
    await flush();
    return shown;
  }

  test('a file dropped on a folder moves into it, and its open tab follows', async () => {
    const { h } = await mount();
    await h.workspace.openFile(`${ROOT}/top.c4`, 'top', { preview: false });
    await flush();
    expect(await drag('top.c4', 'docs')).toContain('drop-into');
    expect(h.backend.exists(`${ROOT}/docs/top.c4`)).toBe(true);
    expect(h.workspace.activeTabPath).toBe(`${ROOT}/docs/top.c4`);
    expect(rowNames()).toEqual(['docs']);
  });

  test('a folder dropped on the empty area or a root-level file moves to the root', async () => {
    const { h } = await mount();
    await fireEvent.click(row('docs'));
    expect(await drag('docs/api', null)).toContain('drop-into');
    expect(h.backend.exists(`${ROOT}/api/a.c4`)).toBe(true);
    await drag('docs/b.c4', 'top.c4');
    expect(h.backend.exists(`${ROOT}/b.c4`)).toBe(true);
    expect(h.workspace.error).toBeNull();
  });

  test('a folder dropped into a folder inside it is refused with the reason', async () => {
    const { h } = await mount();
    await fireEvent.click(row('docs'));
    expect(await drag('docs', 'docs/api')).toContain('drop-refused');
    expect(h.workspace.error).toBe(
      'Cannot move the folder "docs" into "docs/api", which lies inside it.',
    );
    expect(h.backend.exists(`${ROOT}/docs/api/a.c4`)).toBe(true);
  });

  test('a drop into the folder the file is in is not taken', async () => {
    const { h } = await mount();
    await fireEvent.click(row('docs'));
    expect(await drag('docs/b.c4', 'docs')).not.toContain('drop');
    expect(h.backend.exists(`${ROOT}/docs/b.c4`)).toBe(true);
    expect(h.workspace.error).toBeNull();
  });

  test('Move to… asks for the folder, starting from the one the entry is in', async () => {
    const { h } = await mount();
    await fireEvent.click(row('docs'));
    /** Move to… on the file: the field's starting text, then the typed folder submitted. */
    const moveTo = async (folder: string) => {
      await fireEvent.contextMenu(row('docs/b.c4'));
      await pickMenuItem('Move to…');
      const field = screen.getByRole('textbox', { name: 'Move to folder' }) as HTMLInputElement;
      const start = field.value;
      field.value = folder;
      await fireEvent.keyDown(field, { key: 'Enter' });
      await flush();
      return start;
    };
    expect(await moveTo('nowhere')).toBe('docs');
    expect(h.workspace.error).toBe('Cannot move "docs/b.c4": there is no folder "nowhere".');
    await moveTo('/');
    expect(h.backend.exists(`${ROOT}/b.c4`)).toBe(true);
    expect(h.workspace.error).toBeNull();
  });
});
