import { describe, expect, test } from 'vitest';
import type { TreeEntry } from '../../state/types';
import {
  activeFolder,
  flattenTree,
  foldersDownTo,
  renameSelection,
  submitCreate,
  submitMove,
  submitRename,
  type TreeEditView,
} from './tree';

const R = '/ws';
const file = (rel: string): TreeEntry => ({
  kind: 'file',
  name: rel.slice(rel.lastIndexOf('/') + 1).replace(/\.c4$/, ''),
  relative_path: rel,
  absolute_path: `${R}/${rel}`,
});
const dir = (rel: string, children: TreeEntry[]): TreeEntry => ({
  kind: 'directory',
  name: rel.slice(rel.lastIndexOf('/') + 1),
  relative_path: rel,
  children,
});
const tree = dir('', [
  dir('docs', [dir('docs/api', [file('docs/api/a.c4')]), file('docs/b.c4')]),
  file('top.c4'),
]);
const noEdit: TreeEditView = { creatingFileIn: null, creatingFolderIn: null, renamingPath: null };
const show = (expanded: string[], edit: Partial<TreeEditView> = {}) =>
  flattenTree(R, tree, new Set(['', ...expanded]), { ...noEdit, ...edit }).map(
    (r) => `${'  '.repeat(r.depth)}${r.kind}:${r.relativePath}${r.renaming ? ' (renaming)' : ''}`,
  );

describe('flattenTree', () => {
  test.each([
    ['root only', [], {}, ['folder:docs', 'file:top.c4']],
    [
      'expanded docs',
      ['docs'],
      {},
      ['folder:docs', '  folder:docs/api', '  file:docs/b.c4', 'file:top.c4'],
    ],
    [
      'a collapsed parent hides an expanded child',
      ['docs/api'],
      {},
      ['folder:docs', 'file:top.c4'],
    ],
    [
      'input rows come first in their folder, file before folder',
      ['docs'],
      { creatingFileIn: 'docs', creatingFolderIn: 'docs' },
      [
        'folder:docs',
        '  new-file:docs',
        '  new-folder:docs',
        '  folder:docs/api',
        '  file:docs/b.c4',
        'file:top.c4',
      ],
    ],
    [
      'root input rows before every entry',
      [],
      { creatingFolderIn: '' },
      ['new-folder:', 'folder:docs', 'file:top.c4'],
    ],
    [
      'an input row in a collapsed folder is not shown',
      [],
      { creatingFileIn: 'docs' },
      ['folder:docs', 'file:top.c4'],
    ],
    [
      'rename marks the file by absolute path and the folder by root + "/" + relative path',
      ['docs'],
      { renamingPath: `${R}/docs/api` },
      ['folder:docs', '  folder:docs/api (renaming)', '  file:docs/b.c4', 'file:top.c4'],
    ],
    [
      'rename of a file',
      [],
      { renamingPath: `${R}/top.c4` },
      ['folder:docs', 'file:top.c4 (renaming)'],
    ],
  ])('%s', (_name, expanded, edit, rows) => {
    expect(show(expanded, edit)).toEqual(rows);
  });

  test('5,000 files in 200 folders: the collapsed tree is 200 rows, all expanded 5,200', () => {
    const folders = Array.from({ length: 200 }, (_, f) =>
      dir(
        `f${f}`,
        Array.from({ length: 25 }, (_, i) => file(`f${f}/d${i}.c4`)),
      ),
    );
    const big = dir('', folders);
    expect(flattenTree(R, big, new Set(['']), noEdit)).toHaveLength(200);
    const all = new Set(['', ...folders.map((f) => f.relative_path)]);
    expect(flattenTree(R, big, all, noEdit)).toHaveLength(5200);
  });
});

test.each([
  ['/ws/docs/api/a.c4', 'docs/api'],
  ['/ws/top.c4', ''],
  [null, ''],
  ['/elsewhere/x.c4', '/elsewhere'],
])('activeFolder(%s) = %j', (path, folder) => {
  expect(activeFolder(R, path)).toBe(folder);
});

test('foldersDownTo lists the root and every folder down to the given one', () => {
  expect(foldersDownTo('a/b/c')).toEqual(['', 'a', 'a/b', 'a/b/c']);
  expect(foldersDownTo('')).toEqual(['']);
});

describe('inline row answers', () => {
  test.each([
    ['  plan  ', { action: 'submit', name: 'plan' }],
    ['   ', { action: 'cancel' }],
    ['', { action: 'cancel' }],
  ])('new entry %j → %j', (text, answer) => {
    expect(submitCreate(text)).toEqual(answer);
  });
  test.each([
    ['a.c4', 'a.c4', { action: 'cancel' }],
    [' a.c4 ', 'a.c4', { action: 'cancel' }],
    ['', 'a.c4', { action: 'cancel' }],
    ['b.c4', 'a.c4', { action: 'submit', name: 'b.c4' }],
    [' b ', 'a.c4', { action: 'submit', name: 'b' }],
  ])('rename %j from %j → %j', (text, initial, answer) => {
    expect(submitRename(text, initial)).toEqual(answer);
  });
  test.each([
    [' docs/api/ ', 'docs', { action: 'submit', name: 'docs/api' }],
    ['/', 'docs', { action: 'submit', name: '' }],
    ['', 'docs', { action: 'submit', name: '' }],
    ['docs/', 'docs', { action: 'cancel' }],
    ['', '', { action: 'cancel' }],
  ])('move to %j from %j → %j', (text, initial, answer) => {
    expect(submitMove(text, initial)).toEqual(answer);
  });
  test.each([
    ['api.c4', true, [0, 3]],
    ['API.C4', true, [0, 3]],
    ['notes', true, [0, 5]],
    ['docs.c4', false, [0, 7]],
  ] as const)('rename selection of %j (file %s) is %j', (text, isFile, range) => {
    expect(renameSelection(text, isFile)).toEqual(range);
  });
});
