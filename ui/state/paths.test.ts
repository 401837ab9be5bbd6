import { describe, expect, it } from 'vitest';
import {
  checkName,
  displayName,
  fileAndTabName,
  foldDotSegments,
  isPathInside,
  normalisePath,
  resolveDrillTarget,
  withC4Extension,
} from './paths';

describe('normalisePath', () => {
  it('only turns backslashes into slashes', () => {
    expect(normalisePath('C:\\Work\\.\\a\\..\\B.c4\\')).toBe('C:/Work/./a/../B.c4/');
  });
});

describe('displayName', () => {
  it.each([
    ['C:/ws/sub/api.c4', 'api'],
    ['C:\\ws\\sub\\api.c4', 'api'],
    ['C:/ws/Plan.C4', 'Plan.C4'],
    ['C:/ws/a.c4.c4', 'a.c4'],
    ['plain', 'plain'],
    ['C:/ws/notes.txt', 'notes.txt'],
  ])('%s shows as %s', (path, name) => {
    expect(displayName(path)).toBe(name);
  });
});

describe('checkName', () => {
  it.each([
    ['  Plan  ', 'file', { ok: true, name: 'Plan' }],
    ['.hidden', 'file', { ok: true, name: '.hidden' }],
    ['docs', 'folder', { ok: true, name: 'docs' }],
    ['  ', 'file', { ok: false, message: 'File name is empty.' }],
    ['', 'folder', { ok: false, message: 'Folder name is empty.' }],
    ['x..y', 'file', { ok: false, message: 'Invalid file name: x..y' }],
    [' a/b ', 'file', { ok: false, message: 'Invalid file name: a/b' }],
    ['a\\b', 'folder', { ok: false, message: 'Invalid folder name: a\\b' }],
    ['.git', 'folder', { ok: false, message: 'Invalid folder name: .git' }],
  ] as const)('%j as a %s', (typed, kind, expected) => {
    expect(checkName(typed, kind)).toEqual(expected);
  });
});

describe('extension rules', () => {
  it.each([
    ['Plan', 'Plan.c4', 'Plan'],
    ['Plan.C4', 'Plan.C4', 'Plan'],
    ['.hidden', '.hidden.c4', '.hidden'],
    ['v1.2', 'v1.2.c4', 'v1.2'],
  ])('%s is stored as %s and shown as %s', (name, fileName, tabName) => {
    expect(fileAndTabName(name)).toEqual({ fileName, tabName });
  });

  it('keeps an extension in any case for a copy target', () => {
    expect(withC4Extension('C:/ws/Plan.C4')).toBe('C:/ws/Plan.C4');
    expect(withC4Extension('C:/ws/Plan')).toBe('C:/ws/Plan.c4');
  });
});

describe('isPathInside', () => {
  it.each([
    ['C:\\Work', 'c:/work/Sub/A.c4', true],
    ['C:\\Work', 'C:/Workshop/A.c4', false],
    ['C:/Work', 'C:/Work', true],
    ['C:/Work/', 'C:/Work/a.c4', true],
    ['C:/', 'C:/a.c4', true],
    ['C:/Work', 'C:/Work/../Other/a.c4', true],
  ])('root %s holds %s: %s', (root, path, inside) => {
    expect(isPathInside(root, path)).toBe(inside);
  });
});

describe('drill targets', () => {
  it.each([
    ['C:/ws/sys/context.c4', 'api.c4', 'C:/ws/sys/api.c4'],
    ['C:/ws/sys/context.c4', '../shared/db.c4', 'C:/ws/sys/../shared/db.c4'],
    ['C:\\ws\\sys\\context.c4', 'api.c4', 'C:/ws/sys/api.c4'],
    ['context.c4', 'api.c4', 'api.c4'],
  ])('from %s, %s resolves to %s', (from, target, resolved) => {
    expect(resolveDrillTarget(from, target)).toBe(resolved);
  });

  it.each([
    ['C:/ws/sys/../shared/db.c4', 'C:/ws/shared/db.c4'],
    ['C:/ws/./a/./b.c4', 'C:/ws/a/b.c4'],
    ['C:/ws/../../outside.c4', 'outside.c4'],
    ['../x.c4', '../x.c4'],
    ['a/../../x.c4', '../x.c4'],
  ])('%s folds to %s', (path, folded) => {
    expect(foldDotSegments(path)).toBe(folded);
  });
});
