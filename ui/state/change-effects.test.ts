import { describe, expect, it } from 'vitest';
import { changeEffect, strongerEffect } from './change-effects';
import type { FsChangeKind } from './types';

const ROOT = 'C:/ws';
const IN_ROOT = { root: ROOT, gitFolders: [] };

describe('changeEffect', () => {
  it.each<[string, FsChangeKind, boolean, string]>([
    // relative path, kind, in the tree → effect
    ['a.c4', 'modify', true, 'git'],
    ['a.c4', 'modify', false, 'tree'],
    ['a.c4', 'remove', true, 'tree'],
    ['a.c4', 'rename', false, 'tree'],
    ['sub', 'modify', true, 'none'],
    ['sub', 'modify', false, 'tree'],
    ['sub', 'remove', true, 'tree'],
    ['README.md', 'modify', false, 'tree'],
    ['a.c4.tmp', 'modify', false, 'none'],
    ['sub/notes.c4.tmp', 'rename', false, 'none'],
    ['.git/HEAD', 'modify', false, 'git'],
    ['.git/index', 'rename', false, 'git'],
    ['.git/config', 'modify', false, 'git'],
    ['.git/packed-refs', 'modify', false, 'git'],
    ['.git/info/exclude', 'modify', false, 'git'],
    ['.git/refs/heads/main', 'rename', false, 'git'],
    ['.git/refs/remotes/origin/main', 'modify', false, 'git'],
    ['.git', 'remove', false, 'git'],
    ['.git/index.lock', 'modify', false, 'none'],
    ['.git/HEAD.lock', 'modify', false, 'none'],
    ['.git/objects/3f/a1b2c3', 'modify', false, 'none'],
    ['.git/logs/HEAD', 'modify', false, 'none'],
    ['.git/FETCH_HEAD', 'modify', false, 'none'],
    ['.gitignore', 'modify', false, 'git'],
    ['docs/.gitignore', 'modify', false, 'git'],
    ['.hidden.c4', 'modify', false, 'git'],
    ['.vscode/settings.json', 'modify', false, 'none'],
    ['sub/.git/index', 'modify', false, 'none'],
  ])('%s (%s, in tree %s) → %s', (rel, kind, inTree, effect) => {
    expect(changeEffect(IN_ROOT, `${ROOT}/${rel}`, kind, inTree)).toBe(effect);
  });

  it('ignores paths outside the root, and a root ending in "/"', () => {
    expect(changeEffect(IN_ROOT, 'C:/wsx/a.c4', 'modify', false)).toBe('none');
    expect(changeEffect(IN_ROOT, 'C:/other/a.c4', 'remove', false)).toBe('none');
    expect(changeEffect({ root: 'C:/', gitFolders: [] }, 'C:/a.c4', 'modify', true)).toBe('git');
  });

  // The workspace is C:/repo/docs, a sub-folder of its repository, or C:/wt, a linked
  // worktree whose own git folder lies inside the main one's.
  it.each<[string, string[], string, FsChangeKind, string]>([
    // workspace, its git folders outside it, changed path, kind → effect
    ['C:/repo/docs', ['C:/repo/.git'], 'C:/repo/.git/index', 'rename', 'git'],
    ['C:/repo/docs', ['C:/repo/.git'], 'C:/repo/.git/HEAD', 'modify', 'git'],
    ['C:/repo/docs', ['C:/repo/.git'], 'C:/repo/.git/refs/heads/main', 'rename', 'git'],
    ['C:/repo/docs', ['C:/repo/.git'], 'C:/repo/.git/config', 'modify', 'git'],
    ['C:/repo/docs', ['C:/repo/.git'], 'C:/repo/.git/packed-refs', 'modify', 'git'],
    ['C:/repo/docs', ['C:/repo/.git'], 'C:/repo/.git', 'remove', 'git'],
    ['C:/repo/docs', ['C:/repo/.git'], 'C:/repo/.git/index.lock', 'modify', 'none'],
    ['C:/repo/docs', ['C:/repo/.git'], 'C:/repo/.git/objects/3f/a1b2', 'modify', 'none'],
    ['C:/repo/docs', ['C:/repo/.git'], 'C:/repo/.gitx/index', 'modify', 'none'],
    ['C:/repo/docs', ['C:/repo/.git'], 'C:/repo/other/a.c4', 'modify', 'none'],
    ['C:/repo/docs', ['C:/repo/.git'], 'C:/repo/docs/a.c4', 'modify', 'tree'],
    ['C:/repo/docs', [], 'C:/repo/.git/index', 'rename', 'none'],
    [
      'C:/wt',
      ['C:/main/.git', 'C:/main/.git/worktrees/wt'],
      'C:/main/.git/worktrees/wt/HEAD',
      'modify',
      'git',
    ],
    [
      'C:/wt',
      ['C:/main/.git', 'C:/main/.git/worktrees/wt'],
      'C:/main/.git/worktrees/wt/index',
      'rename',
      'git',
    ],
    [
      'C:/wt',
      ['C:/main/.git', 'C:/main/.git/worktrees/wt'],
      'C:/main/.git/refs/heads/side',
      'rename',
      'git',
    ],
    [
      'C:/wt',
      ['C:/main/.git', 'C:/main/.git/worktrees/wt'],
      'C:/main/.git/worktrees/other/index',
      'rename',
      'none',
    ],
    [
      'C:/wt',
      ['C:/main/.git', 'C:/main/.git/worktrees/wt'],
      'C:/main/.git/worktrees/wt/logs/HEAD',
      'modify',
      'none',
    ],
  ])('%s with %j: %s (%s) → %s', (root, gitFolders, path, kind, effect) => {
    expect(changeEffect({ root, gitFolders }, path, kind, false)).toBe(effect);
  });

  it('a rescan covers fresh git data', () => {
    expect(strongerEffect('git', 'tree')).toBe('tree');
    expect(strongerEffect('tree', 'none')).toBe('tree');
    expect(strongerEffect('none', 'git')).toBe('git');
  });
});
