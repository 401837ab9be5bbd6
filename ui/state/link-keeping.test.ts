// Renames from the tree that keep drilldown links: which files are offered, what the
// question says, and where the rewritten lines land (open buffers, files on disk).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LinkRewriter, PathMove } from './link-keeping';
import { movedPath } from './link-keeping';
import { at, harness, openWorkspace, settle, type Harness } from './testing/harness';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

/**
 * A stand-in for the language: a line "-> PATH" links to the absolute PATH, and follows the
 * move when PATH is the moved file or lies in the moved folder.
 */
const rewriter: LinkRewriter & { asked: string[] } = {
  asked: [],
  relink(text: string, path: string, _newPath: string, move: PathMove) {
    rewriter.asked.push(path);
    const next = text.replace(
      /^-> (.*)$/gm,
      (_line, target: string) => `-> ${movedPath(target, move)}`,
    );
    return next === text ? null : next;
  },
};

beforeEach(() => (rewriter.asked = []));

async function answer(h: Harness, confirm: boolean): Promise<string> {
  await settle();
  const request = h.prompts.current;
  if (!request) throw new Error('no dialog is shown');
  request.resolve(confirm);
  await settle();
  return request.message;
}

const files = {
  'api.c4': 'title API\n',
  'shop.c4': `title Shop\n-> ${at('api.c4')}\n`,
  'sys/context.c4': `-> ${at('api.c4')}\n-> ${at('sys/x.c4')}\n`,
  'sys/x.c4': 'x\n',
  'unrelated.c4': 'title nothing about it\n',
};

describe('renaming a file that drilldown lines lead to', () => {
  it('lists the linking files, and on "Update links" rewrites the open buffer and the file on disk', async () => {
    const h = harness(files);
    await openWorkspace(h, 'shop.c4', 'api.c4');
    h.workspace.updateSource(at('shop.c4'), `title Shop typed\n-> ${at('api.c4')}\n`);

    const renaming = h.workspace.renameFileKeepingLinks(at('api.c4'), 'orders', rewriter);
    const message = await answer(h, true);
    await renaming;
    await vi.advanceTimersByTimeAsync(500);

    expect(message).toBe(
      '"api.c4" becomes "orders.c4". Drilldown lines in these 2 files lead to it:\n\n' +
        // In the tree's order: folders first.
        '  sys/context.c4\n  shop.c4\n\nUpdate them to the new path?',
    );
    expect(h.backend.exists(at('orders.c4'))).toBe(true);
    // The open document keeps its unsaved typing and gets the new link, then is saved.
    expect(h.workspace.findTab(at('shop.c4'))?.source).toBe(
      `title Shop typed\n-> ${at('orders.c4')}\n`,
    );
    expect(h.backend.read(at('shop.c4'))).toBe(`title Shop typed\n-> ${at('orders.c4')}\n`);
    expect(h.backend.read(at('sys/context.c4'))).toBe(
      `-> ${at('orders.c4')}\n-> ${at('sys/x.c4')}\n`,
    );
    // The search for the name spared reading files that never mention it.
    expect(rewriter.asked).not.toContain(at('unrelated.c4'));
    expect(h.workspace.error).toBeNull();
  });

  it('renames without touching the links on "Don\'t update"', async () => {
    const h = harness(files);
    await openWorkspace(h);
    const renaming = h.workspace.renameFileKeepingLinks(at('api.c4'), 'orders.c4', rewriter);
    await answer(h, false);
    await renaming;
    expect(h.backend.exists(at('orders.c4'))).toBe(true);
    expect(h.backend.read(at('shop.c4'))).toBe(files['shop.c4']);
  });

  it('asks nothing when no drilldown line leads to the file', async () => {
    const h = harness(files);
    await openWorkspace(h);
    await h.workspace.renameFileKeepingLinks(at('unrelated.c4'), 'other', rewriter);
    expect(h.prompts.current).toBeNull();
    expect(h.backend.exists(at('other.c4'))).toBe(true);
  });

  it('leaves the links alone when the rename fails', async () => {
    const h = harness({ ...files, 'orders.c4': 'taken' });
    await openWorkspace(h);
    const renaming = h.workspace.renameFileKeepingLinks(at('api.c4'), 'orders', rewriter);
    await answer(h, true);
    await renaming;
    expect(h.workspace.error).toBe(`file already exists: ${at('orders.c4')}`);
    expect(h.backend.read(at('shop.c4'))).toBe(files['shop.c4']);
  });

  it('reports a refused name without asking', async () => {
    const h = harness(files);
    await openWorkspace(h);
    await h.workspace.renameFileKeepingLinks(at('api.c4'), 'a/b', rewriter);
    expect(h.prompts.current).toBeNull();
    expect(h.workspace.error).toBe('Invalid file name: a/b');
  });
});

describe('renaming a folder', () => {
  it('updates the links that lead into it, files inside the folder included', async () => {
    const h = harness(files);
    await openWorkspace(h, 'sys/context.c4');
    const renaming = h.workspace.renameFolderKeepingLinks(at('sys'), 'system', rewriter);
    const message = await answer(h, true);
    await renaming;
    await vi.advanceTimersByTimeAsync(500);

    expect(message).toContain('lead to files in it:\n\n  sys/context.c4\n');
    // The document moved with its folder; its buffer follows both moves.
    expect(h.workspace.findTab(at('system/context.c4'))?.source).toBe(
      `-> ${at('api.c4')}\n-> ${at('system/x.c4')}\n`,
    );
    expect(h.backend.read(at('system/context.c4'))).toBe(
      `-> ${at('api.c4')}\n-> ${at('system/x.c4')}\n`,
    );
  });
});

describe('movedPath', () => {
  it.each([
    ['the moved file', '/w/a.c4', { from: '/w/a.c4', to: '/w/b.c4' }, '/w/b.c4'],
    ['inside the moved folder', '/w/s/a.c4', { from: '/w/s', to: '/w/t' }, '/w/t/a.c4'],
    ['a sibling that shares the prefix', '/w/sx/a.c4', { from: '/w/s', to: '/w/t' }, '/w/sx/a.c4'],
    ['elsewhere', '/w/c.c4', { from: '/w/a.c4', to: '/w/b.c4' }, '/w/c.c4'],
  ])('%s', (_case, path, move, expected) => {
    expect(movedPath(path, move)).toBe(expected);
  });
});

describe('moving from the tree', () => {
  it('moves a file into a folder: its tab follows, and the linking files follow after "Update links"', async () => {
    const h = harness(files);
    await openWorkspace(h, 'api.c4');
    const moving = h.workspace.moveKeepingLinks(
      { kind: 'file', from: 'api.c4', into: 'sys' },
      rewriter,
    );
    const message = await answer(h, true);
    await moving;
    await vi.advanceTimersByTimeAsync(500);

    expect(message).toContain('"api.c4" becomes "sys/api.c4"');
    expect(message).toContain('these 2 files lead to it:\n\n  sys/context.c4\n  shop.c4\n');
    expect(h.backend.exists(at('sys/api.c4'))).toBe(true);
    expect(h.backend.exists(at('api.c4'))).toBe(false);
    expect(h.workspace.activeTabPath).toBe(at('sys/api.c4'));
    expect(h.workspace.findTab(at('sys/api.c4'))?.name).toBe('api');
    expect(h.backend.read(at('shop.c4'))).toBe(`title Shop\n-> ${at('sys/api.c4')}\n`);
    expect(h.workspace.error).toBeNull();
  });

  it('moves a folder into the root of another one, the files in it moving along', async () => {
    const h = harness({ ...files, 'box/keep.c4': '' });
    await openWorkspace(h, 'sys/x.c4');
    const moving = h.workspace.moveKeepingLinks(
      { kind: 'folder', from: 'sys', into: 'box' },
      rewriter,
    );
    await answer(h, true);
    await moving;
    expect(h.backend.read(at('box/sys/context.c4'))).toBe(
      `-> ${at('api.c4')}\n-> ${at('box/sys/x.c4')}\n`,
    );
    expect(h.workspace.activeTabPath).toBe(at('box/sys/x.c4'));
  });

  it.each([
    [
      'a folder into itself',
      { kind: 'folder' as const, from: 'sys', into: 'sys' },
      'Cannot move the folder "sys" into itself.',
    ],
    [
      'a folder into a folder inside it',
      { kind: 'folder' as const, from: 'sys', into: 'sys/deep' },
      'Cannot move the folder "sys" into "sys/deep", which lies inside it.',
    ],
    [
      'onto a name the folder already holds',
      { kind: 'file' as const, from: 'sys/x.c4', into: '' },
      'Cannot move "sys/x.c4" into the workspace root: "x.c4" already exists.',
    ],
    [
      'into a folder that is gone',
      { kind: 'file' as const, from: 'api.c4', into: 'gone' },
      'Cannot move "api.c4": there is no folder "gone".',
    ],
  ])('refuses %s, saying why, and asks nothing', async (_case, request, error) => {
    const h = harness({ ...files, 'x.c4': 'top', 'sys/deep/y.c4': '' });
    await openWorkspace(h);
    await h.workspace.moveKeepingLinks(request, rewriter);
    expect(h.prompts.current).toBeNull();
    expect(h.workspace.error).toBe(error);
    expect(h.backend.read(at('x.c4'))).toBe('top');
    expect(h.backend.exists(at('sys/x.c4'))).toBe(true);
  });

  it('does nothing for a move into the folder it is in', async () => {
    const h = harness(files);
    await openWorkspace(h);
    await h.workspace.moveKeepingLinks({ kind: 'file', from: 'sys/x.c4', into: 'sys' }, rewriter);
    expect(h.prompts.current).toBeNull();
    expect(h.workspace.error).toBeNull();
    expect(h.backend.exists(at('sys/x.c4'))).toBe(true);
  });
});
