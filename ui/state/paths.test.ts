import { describe, expect, it } from 'vitest';
import table from '../../tests/cases/diagram-file-names.json';
import {
  checkName,
  diagramFileName,
  displayName,
  fileAndTabName,
  foldDotSegments,
  isDiagramFile,
  isPathInside,
  normalisePath,
  resolveDrillTarget,
} from './paths';

describe('the diagram-file rules shared with the backend', () => {
  it.each(table.is_diagram_file.map((c) => [c.name, c.diagram] as const))(
    '%j is a diagram file: %s',
    (name, diagram) => {
      expect(isDiagramFile(name)).toBe(diagram);
    },
  );
  it.each(table.typed_name_to_file_name.map((c) => [c.typed, c.file] as const))(
    'a file typed as %j is saved as %j, which counts as a diagram file',
    (typed, file) => {
      expect(diagramFileName(typed)).toBe(file);
      expect(isDiagramFile(diagramFileName(typed))).toBe(true);
    },
  );
});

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
    ['Plan.C4', 'Plan.c4', 'Plan'],
    ['.hidden', '.hidden.c4', '.hidden'],
    ['v1.2', 'v1.2.c4', 'v1.2'],
  ])('%s is stored as %s and shown as %s', (name, fileName, tabName) => {
    expect(fileAndTabName(name)).toEqual({ fileName, tabName });
  });

  it('writes the extension of a copy target in lower case', () => {
    expect(diagramFileName('C:/ws/Plan.C4')).toBe('C:/ws/Plan.c4');
    expect(diagramFileName('C:/ws/Plan')).toBe('C:/ws/Plan.c4');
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
